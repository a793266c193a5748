// map_time COMMAND [ARG...]: starts COMMAND and prints the milliseconds until
// it maps its first top-level window on the X display of $DISPLAY, then ends
// it. Exits 1 when no window appears within 10 seconds.
#define _GNU_SOURCE
#include <X11/Xlib.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

// The monotonic clock does not jump when the system time is set, so the difference of two readings
// is a true elapsed time.
static double now_ms(void) {
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (double)t.tv_sec * 1e3 + (double)t.tv_nsec / 1e6;
}

int main(int argc, char** argv) {
    if (argc < 2) {
        fprintf(stderr, "usage: map_time COMMAND [ARG...]\n");
        return 2;
    }
    Display* display = XOpenDisplay(NULL);
    if (!display) {
        fprintf(stderr, "map_time: cannot open the display\n");
        return 2;
    }
    const Window root = DefaultRootWindow(display);
    XSelectInput(display, root, SubstructureNotifyMask);
    // The selection has reached the server before the command starts; without the round trip a
    // quick window could be mapped unseen.
    XSync(display, False);

    const double start = now_ms();
    const pid_t pid = fork();
    if (pid == 0) {
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, 1);
        dup2(null, 2);
        execvp(argv[1], argv + 1);
        // Reached when the exec fails. _exit skips the exit handlers that the child shares with
        // its parent.
        _exit(127);
    }
    double mapped = -1;
    struct pollfd pfd = {ConnectionNumber(display), POLLIN, 0};
    while (mapped < 0 && now_ms() - start < 10000) {
        while (XPending(display)) {
            XEvent ev;
            XNextEvent(display, &ev);
            // Top-level windows are children of the root. Menus, tooltips and the like set
            // override_redirect and do not count.
            if (ev.type == MapNotify && ev.xmap.event == root && !ev.xmap.override_redirect) {
                mapped = now_ms() - start;
                break;
            }
        }
        // Sleeps only after the queue is drained. The 100 ms limit wakes it without events too, so
        // that the 10 seconds are still checked.
        if (mapped < 0) poll(&pfd, 1, 100);
    }
    kill(pid, SIGTERM);
    waitpid(pid, NULL, 0);
    XCloseDisplay(display);
    if (mapped < 0) {
        fprintf(stderr, "map_time: %s mapped no window\n", argv[1]);
        return 1;
    }
    printf("%.2f\n", mapped);
    return 0;
}
