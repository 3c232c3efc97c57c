#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "os_stdio.h"
#include "platform.h"

namespace {

std::FILE *score_stream;
bool output_lost;

} // namespace

void use_score_stream(std::FILE *stream)
{
    score_stream = stream;
}

void mark_output_lost()
{
    output_lost = true;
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

// As coreutils' close_stdout does: what the stream still holds is delivered
// before the close, and a failure of either counts.
bool close_output()
{
    const bool lost = std::fflush(stdout) != 0 || std::ferror(stdout) != 0;
    errno = 0;
    // A descriptor that was never open makes the close fail with EBADF,
    // which loses nothing when nothing was written.
    const bool close_failed = std::fclose(stdout) != 0 && errno != EBADF;
    return !lost && !close_failed && !output_lost;
}

void exit_program(int status)
{
    std::exit(status);
}
