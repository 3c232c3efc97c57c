#include "lister.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>

#ifndef _WIN32
#include <dirent.h>
#endif

namespace {

// A directory opens as a stream on some systems and only its read fails; on
// the system the tables come from such an open is refused, so refuse it here.
bool is_directory(std::FILE *stream)
{
    struct stat info {};
    return fstat(fileno(stream), &info) == 0 && S_ISDIR(info.st_mode);
}

#ifndef _WIN32
constexpr char ASCII_CASE_OFFSET = 'a' - 'A';

char to_ascii_upper(char c)
{
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - ASCII_CASE_OFFSET) : c;
}

// Folds ASCII letters only: names are bytes, and no locale may widen a match.
bool equal_ignoring_case(const char *a, const char *b)
{
    for (; *a != '\0' && *b != '\0'; ++a, ++b) {
        if (to_ascii_upper(*a) != to_ascii_upper(*b)) {
            return false;
        }
    }
    return *a == *b;
}

bool is_regular_file(const char *name)
{
    struct stat info {};
    return stat(name, &info) == 0 && S_ISREG(info.st_mode);
}

// Tables copied from DOS media often arrive as morvax.top or Morvax.Top. When
// no entry bears the exact name, take the regular file whose name matches it
// ignoring case, the first in byte order when there are several, so the
// choice does not depend on the order the directory happens to list them in.
bool find_score_file_variant(char (&variant)[sizeof SCORE_FILE])
{
    DIR *dir = opendir(".");
    if (dir == nullptr) {
        return false;
    }
    bool exact_entry = false;
    variant[0] = '\0';
    for (const dirent *entry = readdir(dir); entry != nullptr; entry = readdir(dir)) {
        const char *name = entry->d_name;
        if (std::strcmp(name, SCORE_FILE) == 0) {
            exact_entry = true;
            break;
        }
        if (!equal_ignoring_case(name, SCORE_FILE) ||
            (variant[0] != '\0' && std::strcmp(name, variant) >= 0) || !is_regular_file(name)) {
            continue;
        }
        std::memcpy(variant, name, sizeof variant);
    }
    (void)closedir(dir);
    return !exact_entry && variant[0] != '\0';
}
#endif

std::FILE *open_table_stream(const char *name)
{
    std::FILE *stream = std::fopen(name, "rb");
    if (stream != nullptr && is_directory(stream)) {
        (void)std::fclose(stream);
        return nullptr;
    }
    return stream;
}

[[noreturn]] void fail_on_score_file(const char *format)
{
    (void)std::fprintf(stderr, format, SCORE_FILE);
    std::exit(EXIT_FAILURE);
}

[[noreturn]] void fail_on_output()
{
    (void)std::fputs(WRITE_FAILURE_MESSAGE, stderr);
    std::exit(EXIT_FAILURE);
}

} // namespace

std::FILE *open_score_file()
{
    std::FILE *stream = open_table_stream(SCORE_FILE);
#ifndef _WIN32
    char variant[sizeof SCORE_FILE];
    if (stream == nullptr && find_score_file_variant(variant)) {
        stream = open_table_stream(variant);
    }
#endif
    return stream;
}

read_result read_score_table(std::FILE *stream, score_table *table)
{
    unsigned char raw[SCORE_TABLE_SIZE];
    if (std::fread(raw, SCORE_TABLE_SIZE, 1, stream) == 1) {
        decode_score_table(raw, table);
        return read_result::table_read;
    }
    table->count = 0;
    return std::ferror(stream) != 0 ? read_result::read_failed : read_result::table_short;
}

void print_score_table(std::FILE *out, const score_table *table)
{
    const int entries = listed_entries(table);
    for (std::int16_t i = 0; i < entries; ++i) {
        // A failed line is not retried or reported here: the stream's error
        // flag keeps it, and close_output reports it once.
        (void)std::fprintf(out, LINE_FORMAT, static_cast<long>(table->best[i]),
                           static_cast<long>(table->average[i]), table->name[i]);
    }
}

bool close_output(std::FILE *out)
{
    const bool lost = std::fflush(out) != 0 || std::ferror(out) != 0;
    errno = 0;
    // Like coreutils' close_stdout: a descriptor that was never open makes
    // the close fail with EBADF, which loses nothing when nothing was written.
    const bool close_failed = std::fclose(out) != 0 && errno != EBADF;
    return !lost && !close_failed;
}

void list_scores()
{
    static score_table table;
    std::FILE *stream = open_score_file();
    if (stream == nullptr) {
        fail_on_score_file(OPEN_FAILURE_FORMAT);
    }
    const read_result result = read_score_table(stream, &table);
    (void)std::fclose(stream);
    if (result == read_result::read_failed) {
        fail_on_score_file(READ_FAILURE_FORMAT);
    }
    print_score_table(stdout, &table);
    if (!close_output(stdout)) {
        fail_on_output();
    }
}
