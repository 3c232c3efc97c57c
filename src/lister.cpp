#include "lister.h"

#include <cstdint>
#include <cstring>
#include <limits>

#include "code_page_437.h"
#include "platform.h"

namespace {

constexpr std::size_t SCORE_WIDTH = 5;
constexpr unsigned DECIMAL_BASE = 10;
static_assert(SCORE_MAX_CHARS == std::numeric_limits<std::int32_t>::digits10 + 2,
              "every digit of a score and its sign");

constexpr char TERMINAL_STAND_IN = '?';
constexpr unsigned char FIRST_PRINTABLE = 0x20;
constexpr unsigned char DELETE = 0x7F;
constexpr unsigned char FIRST_NON_ASCII = 0x80;

char *put_text(char *out, const char *text, std::size_t length)
{
    std::memcpy(out, text, length);
    return out + length;
}

// As "%5ld": right-aligned in at least SCORE_WIDTH columns, the sign inside.
// Rendered from the right, so the digits come out in the order they are made.
char *put_score(char *out, std::int32_t value)
{
    char field[SCORE_MAX_CHARS];
    char *const field_end = field + SCORE_MAX_CHARS;
    char *start = field_end;
    // Unsigned, so that the most negative value has a magnitude too.
    auto magnitude = static_cast<std::uint32_t>(value);
    if (value < 0) {
        magnitude = 0U - magnitude;
    }
    do {
        *--start = static_cast<char>('0' + magnitude % DECIMAL_BASE);
        magnitude /= DECIMAL_BASE;
    } while (magnitude != 0);
    if (value < 0) {
        *--start = '-';
    }
    while (field_end - start < static_cast<std::ptrdiff_t>(SCORE_WIDTH)) {
        *--start = ' ';
    }
    return put_text(out, start, static_cast<std::size_t>(field_end - start));
}

// The name's bytes up to its zero byte, and never more than its slot.
std::size_t name_length(const char (&name)[NAME_SIZE + 1])
{
    const void *end = std::memchr(name, '\0', NAME_SIZE);
    return end == nullptr ? NAME_SIZE
                          : static_cast<std::size_t>(static_cast<const char *>(end) - name);
}

bool is_control(unsigned char byte)
{
    return byte < FIRST_PRINTABLE || byte == DELETE;
}

char *put_name(char *out, const char (&name)[NAME_SIZE + 1], terminal shown_on)
{
    const std::size_t length = name_length(name);
    if (shown_on == terminal::none) {
        return put_text(out, name, length);
    }
    for (std::size_t i = 0; i < length; ++i) {
        const auto byte = static_cast<unsigned char>(name[i]);
        if (shown_on == terminal::utf8) {
            out = put_pc_character_utf8(out, byte);
            continue;
        }
        const bool is_text =
            !is_control(byte) && (shown_on == terminal::pc_screen || byte < FIRST_NON_ASCII);
        *out++ = is_text ? name[i] : TERMINAL_STAND_IN;
    }
    return out;
}

char *put_line(char *out, std::int32_t best, std::int32_t average,
               const char (&name)[NAME_SIZE + 1], terminal shown_on)
{
    out = put_text(out, BEST_LABEL, length_of(BEST_LABEL));
    out = put_score(out, best);
    out = put_text(out, AVERAGE_LABEL, length_of(AVERAGE_LABEL));
    out = put_score(out, average);
    out = put_text(out, NAME_LABEL, length_of(NAME_LABEL));
    out = put_name(out, name, shown_on);
    return put_text(out, LINE_END, length_of(LINE_END));
}

[[noreturn]] void fail(const char *message, std::size_t length)
{
    write_error(message, length);
    exit_program(FAILURE_STATUS);
}

// Opens, reads one record and closes before anything is printed; a file
// shorter than a record is an empty table, a failing read is reported.
void read_table(score_table *table)
{
    if (!open_score_file()) {
        note_outcome({run_step::open, nullptr, 0});
        fail(OPEN_FAILURE_MESSAGE, length_of(OPEN_FAILURE_MESSAGE));
    }
    unsigned char raw[SCORE_TABLE_SIZE];
    std::size_t arrived = 0;
    const bool read_ok = read_score_file(raw, sizeof raw, &arrived);
    close_score_file();
    if (!read_ok) {
        note_outcome({run_step::read, nullptr, 0});
        fail(READ_FAILURE_MESSAGE, length_of(READ_FAILURE_MESSAGE));
    }
    decode_score_table(raw, arrived, table);
    note_outcome({run_step::none, table, arrived});
}

void print_table(const score_table *table)
{
    static char listing[LISTING_CAPACITY];
    write_output(listing, format_listing(table, output_terminal(), listing));
}

// The whole listing was handed to the edge at once (which may write it in
// pieces: DOS writes each line and its CR LF apart); a loss shows when
// standard output is closed.
void check_output()
{
    if (!close_output()) {
        note_outcome({run_step::write, nullptr, 0});
        fail(WRITE_FAILURE_MESSAGE, length_of(WRITE_FAILURE_MESSAGE));
    }
}

} // namespace

std::size_t format_listing(const score_table *table, terminal shown_on,
                           char (&listing)[LISTING_CAPACITY])
{
    char *end = listing;
    const std::int16_t entries = listed_entries(table);
    for (std::int16_t i = 0; i < entries; ++i) {
        end = put_line(end, table->best[i], table->average[i], table->name[i], shown_on);
    }
    return static_cast<std::size_t>(end - listing);
}

void list_scores()
{
    static score_table table;
    begin_run();
    read_table(&table);
    print_table(&table);
    check_output();
}
