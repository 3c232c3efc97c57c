#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "os_stdio.h"
#include "platform.h"

namespace {

std::FILE *score_stream;

} // namespace

bool use_score_stream(std::FILE *stream)
{
    score_stream = stream;
    return score_stream != nullptr;
}

bool read_score_file(unsigned char *buffer, std::size_t size, std::size_t *arrived)
{
    *arrived = std::fread(buffer, 1, size, score_stream);
    return std::ferror(score_stream) == 0;
}

void close_score_file()
{
    (void)std::fclose(score_stream);
    score_stream = nullptr;
}

void write_standard_output(const char *text, std::size_t length)
{
    // Not retried or reported here: the error flag keeps a failure.
    (void)std::fwrite(text, 1, length, stdout);
}

bool close_standard_output()
{
    const bool lost = std::fflush(stdout) != 0 || std::ferror(stdout) != 0;
    errno = 0;
    // A descriptor that was never open makes the close fail with EBADF,
    // which loses nothing when nothing was written.
    const bool close_failed = std::fclose(stdout) != 0 && errno != EBADF;
    return !lost && !close_failed;
}

void write_standard_error(const char *text, std::size_t length)
{
    (void)std::fwrite(text, 1, length, stderr);
}

void exit_program(int status)
{
    std::exit(status);
}
