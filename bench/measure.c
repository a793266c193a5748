// measure [-o FILE] COMMAND [ARG...]: runs COMMAND with its output thrown
// away (or written to FILE: grep stops at its first match when it writes to
// /dev/null) and prints its elapsed milliseconds and the peak of its private memory in KiB
// (anonymous pages: heap and stack; the pages of mapped files are not
// private to it). The peak is sampled while it runs and read once more as it
// exits, its memory still in place. Exits with COMMAND's status.
#define _GNU_SOURCE
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/ptrace.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

static double now_ms(void) {
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (double)t.tv_sec * 1e3 + (double)t.tv_nsec / 1e6;
}

// RssAnon of pid in KiB, or -1 once it is gone.
static long private_kib(pid_t pid) {
    char path[64], line[256];
    snprintf(path, sizeof path, "/proc/%d/status", (int)pid);
    FILE* f = fopen(path, "r");
    if (!f) return -1;
    long kib = -1;
    while (fgets(line, sizeof line, f))
        if (strncmp(line, "RssAnon:", 8) == 0) kib = strtol(line + 8, NULL, 10);
    fclose(f);
    return kib;
}

int main(int argc, char** argv) {
    const char* out = "/dev/null";
    if (argc > 2 && strcmp(argv[1], "-o") == 0) {
        out = argv[2];
        argv += 2;
        argc -= 2;
    }
    if (argc < 2) {
        fprintf(stderr, "usage: measure [-o FILE] COMMAND [ARG...]\n");
        return 2;
    }
    const double start = now_ms();
    const pid_t pid = fork();
    if (pid == 0) {
        const int fd = open(out, O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(fd, 1);
        ptrace(PTRACE_TRACEME, 0, NULL, NULL);
        execvp(argv[1], argv + 1);
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);  // stopped at the exec
    ptrace(PTRACE_SETOPTIONS, pid, NULL,
           (void*)(long)(PTRACE_O_TRACEEXIT | PTRACE_O_TRACEEXEC | PTRACE_O_EXITKILL));
    ptrace(PTRACE_CONT, pid, NULL, NULL);
    long peak = 0;
    double elapsed = 0;
    const struct timespec pause = {0, 200000};
    for (;;) {
        const pid_t got = waitpid(pid, &status, WNOHANG);
        if (got == 0) {
            const long kib = private_kib(pid);
            if (kib > peak) peak = kib;
            nanosleep(&pause, NULL);
            continue;
        }
        if (got < 0 || WIFEXITED(status) || WIFSIGNALED(status)) break;
        if (WIFSTOPPED(status) && (status >> 8) == (SIGTRAP | (PTRACE_EVENT_EXIT << 8))) {
            elapsed = now_ms() - start;
            const long kib = private_kib(pid);
            if (kib > peak) peak = kib;
            ptrace(PTRACE_CONT, pid, NULL, NULL);
        } else if (WIFSTOPPED(status) && (status >> 16) != 0) {
            ptrace(PTRACE_CONT, pid, NULL, NULL);  // another exec, as env makes
        } else if (WIFSTOPPED(status)) {
            ptrace(PTRACE_CONT, pid, NULL, (void*)(long)WSTOPSIG(status));  // pass signals on
        }
    }
    if (elapsed == 0) elapsed = now_ms() - start;
    printf("%.3f %ld\n", elapsed, peak);
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    return 128 + (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
}
