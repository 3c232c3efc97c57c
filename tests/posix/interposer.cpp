// Preloaded into the program under test on POSIX (LD_PRELOAD) by the
// end-to-end cases, it watches the C library calls that the run's order
// rests on and makes faults that only some file systems make:
//
// - a write to standard output while the score file's stream is open is
//   reported on standard error, which fails the case: the file is closed
//   before any line is written;
// - GREMSEL_TEST_HOLD_BLOCKING_OPEN, when set, holds back an open of the
//   score file that may wait (one without O_NONBLOCK) until a FIFO stands
//   under its name, for ten seconds at most: so that a FIFO that a lease's
//   holder puts there while the program waits on the lease is what such an
//   open finds;
// - GREMSEL_TEST_PAUSES, when set, names a file into which each of the
//   program's pauses (nanosleep) is added up, "TOTAL LONGEST" in
//   milliseconds, instead of being waited: so that a case sees how long the
//   program would have waited, in no time;
// - GREMSEL_TEST_FAULT=lease-kept refuses each open of the score file that
//   may not wait with EWOULDBLOCK, as a lease that is never let go does;
//   lease-kept-3s does so until the program's pauses add up to 3 s.
//
// A GREMSEL_TEST_FAULT that the posix column of tests/fixture/faults.txt
// does not give this tool is refused, with status 125, before the program
// runs: a misspelt fault would otherwise pass as a run with none.
//
// Only calls into the C library pass through here, not the library's calls
// of its own, which is all these checks need.
#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>

#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include "next_definition.h"
#include "posix_faults.h"

namespace {

constexpr char OUT_OF_ORDER[] =
    "posix_interposer: standard output written while the score file is open\n";

// The stream fdopen gave: the score file's, the only one the program opens.
std::FILE *score_stream;

using fwrite_function = std::size_t (*)(const void *, std::size_t, std::size_t, std::FILE *);

fwrite_function real_fwrite()
{
    static const auto real = next_definition<fwrite_function>("fwrite");
    return real;
}

// The faults made here, each by its name in the table.
constexpr const char LEASE_KEPT[] = "lease-kept";
constexpr const char LEASE_KEPT_3S[] = "lease-kept-3s";
constexpr const char *MADE_HERE[] = {LEASE_KEPT, LEASE_KEPT_3S};

constexpr bool same_name(const char *one, const char *other)
{
    for (; *one != '\0' && *one == *other; ++one, ++other) {
    }
    return *one == *other;
}

// A loop that std::any_of cannot be in C++17, where it is not constexpr.
constexpr bool made_here(const char *name)
{
    bool found = false;
    for (const char *each : MADE_HERE) {
        found = found || same_name(each, name);
    }
    return found;
}

// The table's column and this file's faults are one list, so that neither
// gains a name the other lacks.
constexpr bool table_lists_made_here()
{
    for (const char *name : POSIX_TOOL_FAULTS) {
        if (!made_here(name)) {
            return false;
        }
    }
    return std::size(POSIX_TOOL_FAULTS) == std::size(MADE_HERE);
}
static_assert(table_lists_made_here(),
              "the posix column of tests/fixture/faults.txt and MADE_HERE differ");

bool fault_is(const char *name)
{
    const char *fault = std::getenv("GREMSEL_TEST_FAULT");
    return fault != nullptr && std::strcmp(fault, name) == 0;
}

// Before the program's own code runs: a fault asked of this tool that it
// does not make ends the run as a launcher's refusal.
[[gnu::constructor]] void refuse_unknown_fault()
{
    constexpr int REFUSED = 125;
    const char *fault = std::getenv("GREMSEL_TEST_FAULT");
    if (fault == nullptr || *fault == '\0' || made_here(fault)) {
        return;
    }
    (void)std::fprintf(stderr, "posix_interposer: no such fault here: %s\n", fault);
    _exit(REFUSED);
}

bool names_score_file(const char *path)
{
    static const char NAME[] = "MORVAX.TOP";
    const std::size_t length = std::strlen(path);
    return length >= sizeof NAME - 1 && std::strcmp(path + length - (sizeof NAME - 1), NAME) == 0;
}

using nanosleep_function = int (*)(const struct timespec *, struct timespec *);

nanosleep_function real_nanosleep()
{
    static const auto real = next_definition<nanosleep_function>("nanosleep");
    return real;
}

using open_function = int (*)(const char *, int, ...);

// The program's pauses so far, in milliseconds.
long paused_total;
long paused_longest;

void note_pause(const char *record, const struct timespec *interval)
{
    constexpr long MS_PER_S = 1000;
    constexpr long NS_PER_MS = 1000000;
    const long pause = interval->tv_sec * MS_PER_S + interval->tv_nsec / NS_PER_MS;
    paused_total += pause;
    paused_longest = std::max(paused_longest, pause);
    static const auto real_open = next_definition<open_function>("open");
    const int descriptor = real_open(record, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (descriptor < 0) {
        return;
    }
    char line[64];
    const int length = std::snprintf(line, sizeof line, "%ld %ld\n", paused_total, paused_longest);
    // A record cut short is no record: the case that reads it then says
    // that it found none, rather than read a wrong count.
    const bool written =
        length > 0 && write(descriptor, line, static_cast<std::size_t>(length)) == length;
    (void)close(descriptor);
    if (!written) {
        (void)unlink(record);
    }
}

// A lease that another holds refuses an open that may not wait.
bool lease_refuses(const char *path, int flags)
{
    constexpr long LEASE_KEPT_MS = 3000;
    if ((flags & O_NONBLOCK) == 0 || !names_score_file(path)) {
        return false;
    }
    return fault_is(LEASE_KEPT) || (fault_is(LEASE_KEPT_3S) && paused_total < LEASE_KEPT_MS);
}

bool is_fifo(const char *path)
{
    struct stat info = {};
    return lstat(path, &info) == 0 && S_ISFIFO(info.st_mode);
}

// Waits on what is under the name, not on a time.
void hold_back_blocking_open(const char *path, int flags)
{
    if ((flags & O_NONBLOCK) != 0 || std::getenv("GREMSEL_TEST_HOLD_BLOCKING_OPEN") == nullptr ||
        !names_score_file(path)) {
        return;
    }
    constexpr int LOOKS = 10000;
    const struct timespec pause = {0, 1000000};
    for (int look = 0; look < LOOKS && !is_fifo(path); ++look) {
        (void)real_nanosleep()(&pause, nullptr);
    }
}

int open_as(const char *symbol, const char *path, int flags, mode_t mode)
{
    const auto real = next_definition<open_function>(symbol);
    if (lease_refuses(path, flags)) {
        errno = EWOULDBLOCK;
        return -1;
    }
    hold_back_blocking_open(path, flags);
    return real(path, flags, mode);
}

mode_t mode_argument(int flags, std::va_list arguments)
{
    return (flags & (O_CREAT | O_TMPFILE)) != 0 ? static_cast<mode_t>(va_arg(arguments, int)) : 0;
}

} // namespace

// The C library's headers name these functions' parameters with reserved
// names, which are not to be taken here.
extern "C" {

// NOLINTNEXTLINE(readability-inconsistent-declaration-parameter-name,cert-dcl50-cpp)
int open(const char *path, int flags, ...)
{
    std::va_list arguments;
    va_start(arguments, flags);
    const mode_t mode = mode_argument(flags, arguments);
    va_end(arguments);
    return open_as("open", path, flags, mode);
}

// NOLINTNEXTLINE(readability-inconsistent-declaration-parameter-name,cert-dcl50-cpp)
int open64(const char *path, int flags, ...)
{
    std::va_list arguments;
    va_start(arguments, flags);
    const mode_t mode = mode_argument(flags, arguments);
    va_end(arguments);
    return open_as("open64", path, flags, mode);
}

// NOLINTNEXTLINE(readability-inconsistent-declaration-parameter-name)
int nanosleep(const struct timespec *interval, struct timespec *left)
{
    const char *record = std::getenv("GREMSEL_TEST_PAUSES");
    if (record == nullptr) {
        return real_nanosleep()(interval, left);
    }
    note_pause(record, interval);
    return 0;
}

// NOLINTNEXTLINE(readability-inconsistent-declaration-parameter-name)
std::FILE *fdopen(int descriptor, const char *mode)
{
    static const auto real = next_definition<std::FILE *(*)(int, const char *)>("fdopen");
    std::FILE *stream = real(descriptor, mode);
    if (stream != nullptr) {
        score_stream = stream;
    }
    return stream;
}

int fclose(std::FILE *stream)
{
    static const auto real = next_definition<int (*)(std::FILE *)>("fclose");
    if (stream == score_stream) {
        score_stream = nullptr;
    }
    return real(stream);
}

// NOLINTNEXTLINE(readability-inconsistent-declaration-parameter-name)
std::size_t fwrite(const void *data, std::size_t size, std::size_t count, std::FILE *stream)
{
    if (stream == stdout && score_stream != nullptr) {
        (void)real_fwrite()(OUT_OF_ORDER, 1, sizeof OUT_OF_ORDER - 1, stderr);
    }
    return real_fwrite()(data, size, count, stream);
}

} // extern "C"
