#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <sys/stat.h>

#include "os_stdio.h"
#include "platform.h"

namespace {

std::FILE *score_stream;

// A directory opens as a stream on some systems and only its read fails; on
// the system the tables come from such an open is refused, so refuse it here.
bool is_directory(std::FILE *stream)
{
    struct stat info {};
    return fstat(fileno(stream), &info) == 0 && S_ISDIR(info.st_mode);
}

} // namespace

bool open_score_file_named(const char *name)
{
    score_stream = std::fopen(name, "rb");
    if (score_stream != nullptr && is_directory(score_stream)) {
        close_score_file();
    }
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
