#include <cerrno>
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

std::FILE *open_table_stream(const char *name)
{
    std::FILE *stream = std::fopen(name, "rb");
    if (stream != nullptr && is_directory(stream)) {
        (void)std::fclose(stream);
        return nullptr;
    }
    return stream;
}

bool open_score_file()
{
    score_stream = open_score_stream();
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

void write_output(const char *text, std::size_t length)
{
    // A failed write is not retried or reported here: the stream's error
    // flag keeps it, and finish_output reports it once.
    (void)std::fwrite(text, 1, length, stdout);
}

bool finish_output()
{
    const bool lost = std::fflush(stdout) != 0 || std::ferror(stdout) != 0;
    errno = 0;
    // Like coreutils' close_stdout: a descriptor that was never open makes
    // the close fail with EBADF, which loses nothing when nothing was written.
    const bool close_failed = std::fclose(stdout) != 0 && errno != EBADF;
    return !lost && !close_failed;
}

void write_error(const char *text, std::size_t length)
{
    (void)std::fwrite(text, 1, length, stderr);
}

void end_run(int status)
{
    std::exit(status);
}
