/* Preloaded into a program under test (LD_PRELOAD) to count the frames it shows on Wayland, where an
 * outside client cannot see another client's swaps. Each eglSwapBuffers that succeeds adds one to a
 * 64-bit counter at the start of the file NEMBRA_SWAP_COUNT names, which the test maps and reads.
 * Without that variable, or if the file cannot be mapped, swaps are passed on and not counted. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <fcntl.h>
#include <stdint.h>
#include <stdlib.h>
#include <sys/mman.h>
#include <unistd.h>

typedef unsigned int (*SwapFunction)(void* display, void* surface);

static uint64_t* counter;

__attribute__((constructor)) static void MapCounter(void) {
    const char* path = getenv("NEMBRA_SWAP_COUNT");
    if (!path)
        return;
    const int fd = open(path, O_RDWR | O_CLOEXEC);
    if (fd < 0)
        return;
    void* mapped = mmap(NULL, sizeof *counter, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    close(fd);
    if (mapped != MAP_FAILED)
        counter = mapped;
}

unsigned int eglSwapBuffers(void* display, void* surface) {
    static SwapFunction next;
    if (!next)
        next = (SwapFunction)dlsym(RTLD_NEXT, "eglSwapBuffers");
    const unsigned int swapped = next ? next(display, surface) : 0;
    if (swapped && counter)
        __atomic_add_fetch(counter, 1, __ATOMIC_RELAXED);
    return swapped;
}
