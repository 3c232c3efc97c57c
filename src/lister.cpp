#include "lister.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <limits>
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

// The line is LINE_FORMAT rendered by hand: printf's parsing of the format
// cost more than all the rest of a run after start-up. The pieces below are
// checked against LINE_FORMAT when compiling, and the tests compare every
// kind of value with what printf makes of it.
constexpr const char BEST_LABEL[] = " Top ";
constexpr const char AVERAGE_LABEL[] = ", gem. ";
constexpr const char NAME_LABEL[] = " pnt. van ";
constexpr const char LINE_END[] = "\n";
constexpr std::size_t SCORE_WIDTH = 5;
constexpr std::size_t SCORE_MAX_CHARS = 11; // "-2147483648"
constexpr unsigned DECIMAL_BASE = 10;
static_assert(SCORE_MAX_CHARS == std::numeric_limits<std::int32_t>::digits10 + 2,
              "every digit of a score and its sign");

template <std::size_t SIZE>
constexpr std::size_t length_of(const char (&/*text*/)[SIZE])
{
    return SIZE - 1;
}

// Where `text` goes on after `prefix`, or nullptr when it does not begin so.
constexpr const char *after(const char *text, const char *prefix)
{
    if (text == nullptr) {
        return nullptr;
    }
    for (; *prefix != '\0'; ++text, ++prefix) {
        if (*text != *prefix) {
            return nullptr;
        }
    }
    return text;
}

constexpr const char *after_score_conversion(const char *text)
{
    static_assert(SCORE_WIDTH < DECIMAL_BASE, "one digit of field width");
    text = after(text, "%");
    if (text == nullptr || *text != static_cast<char>('0' + SCORE_WIDTH)) {
        return nullptr;
    }
    return after(text + 1, "ld");
}

constexpr bool spells_line_format(const char *format)
{
    const char *rest = after(format, BEST_LABEL);
    rest = after(after_score_conversion(rest), AVERAGE_LABEL);
    rest = after(after(after_score_conversion(rest), NAME_LABEL), "%s");
    rest = after(rest, LINE_END);
    return rest != nullptr && *rest == '\0';
}
static_assert(spells_line_format(LINE_FORMAT), "the pieces spell the line format");

constexpr std::size_t LINE_CAPACITY = length_of(BEST_LABEL) + SCORE_MAX_CHARS +
                                      length_of(AVERAGE_LABEL) + SCORE_MAX_CHARS +
                                      length_of(NAME_LABEL) + NAME_SIZE + length_of(LINE_END);

char *put_text(char *out, const char *text, std::size_t length)
{
    std::memcpy(out, text, length);
    return out + length;
}

// As "%5ld": right-aligned in at least SCORE_WIDTH columns, the sign inside.
char *put_score(char *out, std::int32_t value)
{
    char digits[SCORE_MAX_CHARS];
    // Unsigned, so that the most negative value has a magnitude too.
    auto magnitude = static_cast<std::uint32_t>(value);
    if (value < 0) {
        magnitude = 0U - magnitude;
    }
    std::size_t count = 0;
    do {
        digits[count++] = static_cast<char>('0' + magnitude % DECIMAL_BASE);
        magnitude /= DECIMAL_BASE;
    } while (magnitude != 0);
    if (value < 0) {
        digits[count++] = '-';
    }
    for (std::size_t column = count; column < SCORE_WIDTH; ++column) {
        *out++ = ' ';
    }
    while (count > 0) {
        *out++ = digits[--count];
    }
    return out;
}

// The name's bytes up to its zero byte, and never more than its slot.
std::size_t name_length(const char (&name)[NAME_SIZE + 1])
{
    const void *end = std::memchr(name, '\0', NAME_SIZE);
    return end == nullptr ? NAME_SIZE
                          : static_cast<std::size_t>(static_cast<const char *>(end) - name);
}

std::size_t format_line(char (&line)[LINE_CAPACITY], std::int32_t best, std::int32_t average,
                        const char (&name)[NAME_SIZE + 1])
{
    char *end = put_text(line, BEST_LABEL, length_of(BEST_LABEL));
    end = put_score(end, best);
    end = put_text(end, AVERAGE_LABEL, length_of(AVERAGE_LABEL));
    end = put_score(end, average);
    end = put_text(end, NAME_LABEL, length_of(NAME_LABEL));
    end = put_text(end, name, name_length(name));
    end = put_text(end, LINE_END, length_of(LINE_END));
    return static_cast<std::size_t>(end - line);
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
        char line[LINE_CAPACITY];
        const std::size_t length =
            format_line(line, table->best[i], table->average[i], table->name[i]);
        // A failed line is not retried or reported here: the stream's error
        // flag keeps it, and close_output reports it once.
        (void)std::fwrite(line, 1, length, out);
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
