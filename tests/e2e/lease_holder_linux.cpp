/*
 * The constructor forks a child that takes the lease and answers with one byte through a pipe, so
 * the outcome is known when the constructor returns. The child then sleeps until the lease is
 * broken, and its exit status carries the result to broken().
 */
#include "lease_holder.h"

#include <csignal>
#include <cstdio>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace e2e {

namespace {

constexpr char HELD = 'y';
constexpr int BROKEN = 0;
constexpr int NOT_BROKEN = 2;

[[noreturn]] void hold(const std::filesystem::path &path, const std::filesystem::path &replacement,
                       int ready)
{
    sigset_t signals;
    sigemptyset(&signals);
    // Blocked before the lease is taken: a break that comes before sigtimedwait stays pending,
    // where SIGIO's default action would end the holder.
    sigaddset(&signals, SIGIO);
    (void)sigprocmask(SIG_BLOCK, &signals, nullptr);
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    const char answer = fd >= 0 && fcntl(fd, F_SETLEASE, F_WRLCK) == 0 ? HELD : 'n';
    // A holder that cannot say whether it holds the lease holds none.
    if (write(ready, &answer, 1) != 1) {
        _exit(NOT_BROKEN);
    }
    close(ready);
    const struct timespec limit = {60, 0};
    const bool broken = answer == HELD && sigtimedwait(&signals, nullptr, &limit) == SIGIO;
    const bool swapped =
        replacement.empty() || (broken && std::rename(replacement.c_str(), path.c_str()) == 0);
    (void)fcntl(fd, F_SETLEASE, F_UNLCK);
    _exit(broken && swapped ? BROKEN : NOT_BROKEN);
}

} // namespace

lease_holder::lease_holder(const std::filesystem::path &path,
                           const std::filesystem::path &replacement)
{
    int ready[2];
    if (pipe(ready) != 0) {
        return;
    }
    pid = fork();
    if (pid == 0) {
        close(ready[0]);
        hold(path, replacement, ready[1]);
    }
    // With this copy of the write end closed, the read below ends at once if the child dies
    // without answering.
    close(ready[1]);
    char answer = 0;
    held = pid > 0 && read(ready[0], &answer, 1) == 1 && answer == HELD;
    close(ready[0]);
}

lease_holder::~lease_holder()
{
    if (pid > 0) {
        (void)kill(pid, SIGKILL);
        (void)waitpid(pid, nullptr, 0);
    }
}

bool lease_holder::broken()
{
    int status = 0;
    const bool ended = waitpid(pid, &status, 0) == pid;
    // The child is reaped, so the destructor must not signal a number that may since belong to
    // another process.
    pid = -1;
    return ended && WIFEXITED(status) && WEXITSTATUS(status) == BROKEN;
}

} // namespace e2e
