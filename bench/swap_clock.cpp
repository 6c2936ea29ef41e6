// A library to load with LD_PRELOAD into a GLX program: after every glXSwapBuffers it appends the
// CLOCK_MONOTONIC time of the swap, in seconds, as one line to the file that NIM_SWAP_CLOCK_FILE names
// (bench/ui_install_bench reads the frame rate from it). Without that variable it only passes the swap on.
#include <GL/glx.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace
{
using swap_fn = void (*)(Display*, GLXDrawable);

swap_fn real_swap()
{
    static swap_fn real = reinterpret_cast<swap_fn>(dlsym(RTLD_NEXT, "glXSwapBuffers"));
    return real;
}

int clock_file()
{
    static const int fd = []
    {
        const char* path = std::getenv("NIM_SWAP_CLOCK_FILE");
        return path != nullptr && *path != '\0' ? open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644)
                                                : -1;
    }();
    return fd;
}
} // namespace

extern "C" void glXSwapBuffers(Display* display, GLXDrawable drawable)
{
    swap_fn real = real_swap();
    if (real != nullptr)
        real(display, drawable);
    const int fd = clock_file();
    if (fd < 0)
        return;
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    char line[40];
    const int n =
        std::snprintf(line, sizeof(line), "%lld.%09ld\n", static_cast<long long>(now.tv_sec), now.tv_nsec);
    // One write per line, so that a reader never sees half a line.
    if (n > 0 && write(fd, line, static_cast<size_t>(n)) < 0)
        return;
}
