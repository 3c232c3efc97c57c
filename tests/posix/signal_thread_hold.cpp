// Preloaded (LD_PRELOAD) by tests/windows/launcher into newcons.exe's wine
// process for the cases that meet signal-thread-late. It gives the order
// that a loaded machine may give once newcons has sent a console signal:
// the thread wine starts in newcons to run newcons's own handler is held
// back at its start, until the main thread has closed the process's socket
// to the wine server on its way out; and the main thread, having closed it,
// is held for a moment there, as a preempted thread would be.
//
// A newcons that ended without waiting for that handler then lost the
// thread, and wine said so on the case's standard error ("wine client
// error:...: sendmsg: Socket operation on non-socket"): the thread's new
// pipe took the socket's number.
//
// Only newcons.exe's process is held; the program's own, and wine's, which
// inherit the preload, are let alone.
#include <atomic>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "next_definition.h"

namespace {

constexpr char HELD_PROCESS[] = "newcons.exe";
// Past it the thread goes on: a newcons that waits for its handler waits
// for this thread, and the socket stays open meanwhile.
constexpr int START_HOLD_MS = 500;
constexpr long EXIT_HOLD_NS = 100L * 1000 * 1000;
constexpr int HIGHEST_DESCRIPTOR = 1023;

bool in_held_process()
{
    static const bool held = [] {
        char line[4096] = {};
        const int fd = ::open("/proc/self/cmdline", O_RDONLY | O_CLOEXEC);
        if (fd < 0) {
            return false;
        }
        const ssize_t got = read(fd, line, sizeof line - 1);
        (void)syscall(SYS_close, fd);
        const std::size_t length = sizeof HELD_PROCESS - 1;
        for (ssize_t at = 0; at + static_cast<ssize_t>(length) <= got; ++at) {
            if (std::memcmp(line + at, HELD_PROCESS, length) == 0) {
                return true;
            }
        }
        return false;
    }();
    return held;
}

bool on_main_thread()
{
    return syscall(SYS_gettid) == getpid();
}

bool is_socket(int fd)
{
    struct stat info = {};
    return fstat(fd, &info) == 0 && S_ISSOCK(info.st_mode);
}

// The wine server's socket: a wine process holds no other.
int server_socket()
{
    for (int fd = 0; fd <= HIGHEST_DESCRIPTOR; ++fd) {
        if (is_socket(fd)) {
            return fd;
        }
    }
    return -1;
}

// Waits on the socket, not on a time.
void hold_first_thread_start()
{
    static std::atomic<bool> held{false};
    if (on_main_thread() || !in_held_process() || held.exchange(true)) {
        return;
    }
    const int socket = server_socket();
    const struct timespec pause = {0, 1000000};
    for (int waited = 0; socket >= 0 && waited < START_HOLD_MS && is_socket(socket); ++waited) {
        (void)nanosleep(&pause, nullptr);
    }
}

} // namespace

// The C library's headers name these functions' parameters with reserved
// names, which are not to be taken here.
extern "C" {

// Wine's first call in a thread it starts makes the thread's pipes.
// NOLINTNEXTLINE(readability-inconsistent-declaration-parameter-name)
int pipe2(int fds[2], int flags)
{
    static const auto real = next_definition<int (*)(int *, int)>("pipe2");
    hold_first_thread_start();
    return real(fds, flags);
}

// NOLINTNEXTLINE(readability-inconsistent-declaration-parameter-name)
int close(int fd)
{
    static const auto real = next_definition<int (*)(int)>("close");
    const bool hold = on_main_thread() && in_held_process() && is_socket(fd);
    const int result = real(fd);
    if (hold) {
        const struct timespec pause = {0, EXIT_HOLD_NS};
        (void)nanosleep(&pause, nullptr);
    }
    return result;
}

} // extern "C"
