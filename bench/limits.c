// limits touch|read FILE: what a scan of FILE through a read-only mapping
// costs at the least, as corvatel's scans cut it: pieces of 4 MiB taken in
// turn by as many threads as the process may use (no more than 8).
//   touch  one byte of every 4 KiB page (the archive scan's floor: every
//          page mapped, little of it read);
//   read   every byte, summed 8 at a time (the name search's floor).
// The mapping is left to the process's end, the cheapest way to drop it.
// Prints the sum, so that no read is left out.
#define _GNU_SOURCE
#include <fcntl.h>
#include <pthread.h>
#include <sched.h>
#include <stdatomic.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#define PIECE ((size_t)4 << 20)

static const unsigned char* bytes;
static size_t length;
static int reading;
static atomic_size_t next_piece;
static atomic_uint_fast64_t total;

static void* work(void* unused) {
    (void)unused;
    uint64_t sum = 0;
    for (;;) {
        size_t begin = atomic_fetch_add(&next_piece, PIECE);
        if (begin >= length) break;
        size_t end = length - begin > PIECE ? begin + PIECE : length;
        if (reading) {
            size_t a = begin;
            for (; a + 8 <= end; a += 8) {
                uint64_t w;
                memcpy(&w, bytes + a, 8);
                sum += w;
            }
            for (; a < end; ++a) sum += bytes[a];
        } else {
            for (size_t a = begin; a < end; a += 4096) sum += bytes[a];
        }
    }
    atomic_fetch_add(&total, sum);
    return NULL;
}

int main(int argc, char** argv) {
    if (argc != 3 || (strcmp(argv[1], "touch") != 0 && strcmp(argv[1], "read") != 0)) {
        fprintf(stderr, "usage: limits touch|read FILE\n");
        return 2;
    }
    reading = strcmp(argv[1], "read") == 0;
    int fd = open(argv[2], O_RDONLY);
    struct stat st;
    if (fd < 0 || fstat(fd, &st) != 0) return perror(argv[2]), 1;
    length = (size_t)st.st_size;
    if (length == 0) return 0;
    bytes = mmap(NULL, length, PROT_READ, MAP_PRIVATE, fd, 0);
    if (bytes == MAP_FAILED) return perror("mmap"), 1;
    cpu_set_t set;
    int threads = sched_getaffinity(0, sizeof set, &set) == 0 ? CPU_COUNT(&set) : 1;
    if (threads > 8) threads = 8;
    size_t pieces = (length + PIECE - 1) / PIECE;
    if ((size_t)threads > pieces) threads = (int)pieces;
    pthread_t helpers[8];
    int started = 0;
    for (; started < threads - 1; ++started)
        if (pthread_create(&helpers[started], NULL, work, NULL) != 0) break;
    work(NULL);
    for (int i = 0; i < started; ++i) pthread_join(helpers[i], NULL);
    printf("%llu\n", (unsigned long long)atomic_load(&total));
    return 0;
}
