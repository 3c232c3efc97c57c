// Preloaded into the program under test on POSIX (LD_PRELOAD) by the
// end-to-end cases, it watches the C library calls that the run's order
// rests on and makes faults that only some file systems make:
//
// - a write to standard output while the score file's stream is open is
//   reported on standard error, which fails the case: the file is closed
//   before any line is written;
// - GREMSEL_TEST_FAULT=close-io-error or close-no-space fails the close of
//   standard output, once it is closed, with EIO or ENOSPC, as NFS or a full
//   quota does when the data goes out only then.
//
// Only calls into the C library pass through here, not the library's calls
// of its own, which is all these checks need.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>

namespace {

constexpr char OUT_OF_ORDER[] =
    "posix_interposer: standard output written while the score file is open\n";

// The stream fdopen gave: the score file's, the only one the program opens.
std::FILE *score_stream;

template <typename Function>
Function next_definition(const char *name)
{
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

using fwrite_function = std::size_t (*)(const void *, std::size_t, std::size_t, std::FILE *);

fwrite_function real_fwrite()
{
    static const auto real = next_definition<fwrite_function>("fwrite");
    return real;
}

int close_fault()
{
    const char *fault = std::getenv("GREMSEL_TEST_FAULT");
    if (fault == nullptr) {
        return 0;
    }
    if (std::strcmp(fault, "close-io-error") == 0) {
        return EIO;
    }
    return std::strcmp(fault, "close-no-space") == 0 ? ENOSPC : 0;
}

} // namespace

// The C library's headers name these functions' parameters with reserved
// names, which are not to be taken here.
extern "C" {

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
    const bool is_stdout = stream == stdout;
    const int closed = real(stream);
    const int fault = is_stdout ? close_fault() : 0;
    if (fault != 0) {
        errno = fault;
        return EOF;
    }
    return closed;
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
