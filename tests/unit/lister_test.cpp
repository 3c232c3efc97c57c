#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <iconv.h>

#include "decoded_table.h"
#include "layout_reading.h"
#include "lister.h"
#include "table_fixture.h"

namespace {

// The line format as the listing's readers know it, written here rather
// than taken from the program.
constexpr const char EXPECTED_LINE[] = " Top %5ld, gem. %5ld pnt. van %s\n";

std::string print(const score_table &table, terminal shown_on = terminal::none)
{
    static char listing[LISTING_CAPACITY];
    const std::size_t length = format_listing(&table, shown_on, listing);
    return {listing, length};
}

TEST(PrintScoreTable, LinesFollowTheFormatColumnForColumn)
{
    fixture_table fixture;
    fixture.count = 6;
    fixture.entries = {{678, 9, "abc"},         {123456, -5, "Zes cijfers"},
                       {-99999, INT32_MIN, ""}, {INT32_MAX, 0, std::string(22, 'w')},
                       {0, 12345, "a\nb"},      {1, -1, std::string("\x1a\r\n\xe9", 4)}};
    EXPECT_EQ(print(decoded(build_table(fixture))),
              " Top   678, gem.     9 pnt. van abc\n"
              " Top 123456, gem.    -5 pnt. van Zes cijfers\n"
              " Top -99999, gem. -2147483648 pnt. van \n"
              " Top 2147483647, gem.     0 pnt. van wwwwwwwwwwwwwwwwwwwwww\n"
              " Top     0, gem. 12345 pnt. van a\nb\n"
              " Top     1, gem.    -1 pnt. van \x1a\r\n\xe9\n");
}

// The listing is the line format as printf renders it, for every kind of
// number: each width from one to eleven characters, both signs, the limits.
TEST(PrintScoreTable, MatchesPrintfOfTheLineFormat)
{
    const std::int32_t values[] = {0,      1,      -1,      9,         -9,        10,
                                   -10,    9999,   -9999,   10000,     -10000,    99999,
                                   -99999, 100000, -100000, INT32_MAX, INT32_MIN, INT32_MIN + 1};
    const std::size_t n = sizeof values / sizeof values[0];
    score_table table{};
    table.count = MAX_ENTRIES;
    std::string expected;
    for (std::size_t slot = 0; slot < std::size_t{MAX_ENTRIES}; ++slot) {
        // Every value as a best score, and beside a different average.
        table.best[slot] = values[slot % n];
        table.average[slot] = values[(slot * 7 + 3) % n];
        (void)std::snprintf(table.name[slot], sizeof table.name[slot], "n%zu", slot);
        char line[128];
        (void)std::snprintf(line, sizeof line, EXPECTED_LINE, static_cast<long>(table.best[slot]),
                            static_cast<long>(table.average[slot]), table.name[slot]);
        expected += line;
    }
    EXPECT_EQ(print(table), expected);
}

// Every count a file can hold, on one record: the listing is the first
// `count` slots, none for a negative count and never more than the record has.
TEST(PrintScoreTable, EveryCountListsThePrefixOfTheSlotsInUse)
{
    const fixture_table fixture = full_table(0);
    std::string bytes = build_table(fixture);
    std::vector<std::string> listing_of{""};
    for (const fixture_entry &entry : fixture.entries) {
        listing_of.push_back(listing_of.back() + listing_line(entry));
    }
    for (int count = INT16_MIN; count <= INT16_MAX; ++count) {
        const auto raw = static_cast<unsigned>(count) & 0xFFFFU;
        bytes[0] = static_cast<char>(raw & 0xFFU);
        bytes[1] = static_cast<char>(raw >> 8U);
        const std::size_t listed = static_cast<std::size_t>(std::clamp(count, 0, 20));
        const std::string printed = print(decoded(bytes));
        if (printed != listing_of[listed]) {
            ADD_FAILURE() << "count " << count << " printed\n"
                          << printed << "not the first " << listed << " slots";
            break;
        }
    }
}

// Whatever bytes the file holds, the listing is what those bytes say, and
// nothing past the record counts.
TEST(ReadAndPrint, RandomBytesOfEveryLength)
{
    // A fixed seed on purpose: a failure must repeat.
    std::mt19937 random(20261222); // NOLINT(cert-msc32-c,cert-msc51-cpp)
    std::uniform_int_distribution<int> byte(0, 255);
    std::uniform_int_distribution<int> count(-3, 23);
    for (std::size_t length = 0; length <= 2000; ++length) {
        std::string bytes(length, '\0');
        for (char &b : bytes) {
            b = static_cast<char>(byte(random));
        }
        // Counts across the edges as often as random ones.
        if (length >= 2 && length % 2 == 0) {
            const auto edge = static_cast<unsigned>(count(random)) & 0xFFFFU;
            bytes[0] = static_cast<char>(edge & 0xFFU);
            bytes[1] = static_cast<char>(edge >> 8U);
        }
        ASSERT_EQ(print(decoded(bytes)), list_by_layout(bytes).text) << length << " bytes";
    }
}

// iconv_open's documented failure value.
const iconv_t NO_CONVERTER = reinterpret_cast<iconv_t>(-1); // NOLINT(performance-no-int-to-ptr)

// What the C library's own converter makes of one byte of code page 437: an
// oracle apart from the program's table, which uses no iconv.
std::string iconv_from_pc(char byte)
{
    const iconv_t converter = iconv_open("UTF-8", "IBM437");
    if (converter == NO_CONVERTER) {
        return "(no IBM437 converter)";
    }
    char in[] = {byte};
    char out[8];
    char *in_at = in;
    char *out_at = out;
    std::size_t in_left = sizeof in;
    std::size_t out_left = sizeof out;
    const std::size_t converted = iconv(converter, &in_at, &in_left, &out_at, &out_left);
    (void)iconv_close(converter);
    if (converted == static_cast<std::size_t>(-1)) {
        return "(not converted)";
    }
    return {out, static_cast<std::size_t>(out_at - out)};
}

std::string name_line(const std::string &shown_name)
{
    return " Top    -7, gem. 123456 pnt. van <" + shown_name + ">\n";
}

score_table table_with_name_byte(int value)
{
    return decoded(
        build_table({1, {{-7, 123456, std::string("<") + static_cast<char>(value) + ">"}}}));
}

const terminal KINDS[] = {terminal::none, terminal::pc_screen, terminal::ascii, terminal::utf8};

// What each kind of output shows for a byte of a name, written out by hand:
// through a pipe the byte as stored; on the PC's own screen, which draws
// its character set, a control as '?'; on a terminal of another code set
// all but printable ASCII as '?'; on a UTF-8 terminal the character that
// the PC's screen drew.
struct byte_shown {
    int value;
    std::string on[std::size(KINDS)];
};
const byte_shown BYTES_SHOWN[] = {
    {0x01, {"\x01", "?", "?", "\u263A"}},
    {0x07, {"\x07", "?", "?", "\u2022"}},
    {0x0A, {"\n", "?", "?", "\u25D9"}},
    {0x0D, {"\r", "?", "?", "\u266A"}},
    {0x1A, {"\x1a", "?", "?", "\u2192"}},
    {0x1B, {"\x1b", "?", "?", "\u2190"}},
    {0x1F, {"\x1f", "?", "?", "\u25BC"}},
    {0x20, {" ", " ", " ", " "}},
    {0x41, {"A", "A", "A", "A"}},
    {0x7E, {"~", "~", "~", "~"}},
    {0x7F, {"\x7f", "?", "?", "\u2302"}},
    {0x80, {"\x80", "\x80", "?", "\u00C7"}},
    {0x89, {"\x89", "\x89", "?", "\u00EB"}},
    {0x9B, {"\x9b", "\x9b", "?", "\u00A2"}},
    {0xDB, {"\xdb", "\xdb", "?", "\u2588"}},
    {0xFF, {"\xff", "\xff", "?", "\u00A0"}},
};

TEST(PrintScoreTable, EachOutputShowsANamesByteItsOwnWay)
{
    for (const byte_shown &expected : BYTES_SHOWN) {
        const score_table table = table_with_name_byte(expected.value);
        for (std::size_t kind = 0; kind < std::size(KINDS); ++kind) {
            EXPECT_EQ(print(table, KINDS[kind]), name_line(expected.on[kind]))
                << "byte " << expected.value << " on kind " << kind;
        }
    }
}

// The characters the PC's screen draws for its control bytes, 0x01 to 0x1F,
// and for 0x7F, in UTF-8, written out by hand.
const char *const PC_CONTROL_GLYPHS[] = {
    "\u263A", "\u263B", "\u2665", "\u2666", "\u2663", "\u2660", "\u2022", "\u25D8",
    "\u25CB", "\u25D9", "\u2642", "\u2640", "\u266A", "\u266B", "\u263C", "\u25BA",
    "\u25C4", "\u2195", "\u203C", "\u00B6", "\u00A7", "\u25AC", "\u21A8", "\u2191",
    "\u2193", "\u2192", "\u2190", "\u221F", "\u2194", "\u25B2", "\u25BC"};
const char PC_DELETE_GLYPH[] = "\u2302";

// What each kind of output shows for one byte of a name, by the rules each
// follows: a pipe the byte as stored; the PC's own screen, which draws its
// character set, a control as '?'; a terminal of another code set all but
// printable ASCII as '?'; a UTF-8 terminal what the PC's screen drew, the
// controls from the table above. The PC's characters for 0x80 to 0xFF on a
// UTF-8 terminal are the C library's IBM437 (a test below).
std::string shown(int value, terminal shown_on)
{
    const char c = static_cast<char>(value);
    const bool control = value < 0x20 || value == 0x7F;
    switch (shown_on) {
    case terminal::none:
        return {c};
    case terminal::pc_screen:
        return {control ? '?' : c};
    case terminal::ascii:
        return {control || value >= 0x80 ? '?' : c};
    case terminal::utf8:
        if (value < 0x20) {
            return PC_CONTROL_GLYPHS[value - 1];
        }
        return value == 0x7F ? PC_DELETE_GLYPH : std::string{c};
    }
    return "";
}

// Every byte a name can hold, alone in its name, on each kind of output:
// only the name's byte changes, and the rest of the line is never touched.
TEST(PrintScoreTable, EachOutputShowsEveryByteOfANameItsOwnWay)
{
    for (int value = 1; value <= 255; ++value) {
        const score_table table = table_with_name_byte(value);
        for (const terminal kind : KINDS) {
            if (kind == terminal::utf8 && value >= 0x80) {
                continue;
            }
            EXPECT_EQ(print(table, kind), name_line(shown(value, kind)))
                << "byte " << value << " on kind " << static_cast<int>(kind);
        }
    }
}

// The one code point that `text` holds in UTF-8, when it is no control; 0
// otherwise.
char32_t single_code_point(const std::string &text)
{
    const auto lead = static_cast<unsigned char>(text.empty() ? 0 : text[0]);
    std::size_t length = 0;
    if (lead < 0x80) {
        length = 1;
    } else if (lead >= 0xE0) {
        length = 3;
    } else if (lead >= 0xC0) {
        length = 2;
    }
    if (length == 0 || text.size() != length) {
        return 0;
    }
    // The lead byte's own bits: all of one byte's, five of two's, four of three's.
    char32_t code = lead;
    if (length == 2) {
        code &= 0x1FU;
    } else if (length == 3) {
        code &= 0x0FU;
    }
    for (std::size_t i = 1; i < length; ++i) {
        code = code << 6U | (static_cast<unsigned char>(text[i]) & 0x3FU);
    }
    return code < 0x20 || code == 0x7F || (code >= 0x80 && code < 0xA0) ? 0 : code;
}

// Every byte a name can hold, alone in its name, on each kind of output:
// only the name's byte changes, the rest of the line is never touched, and
// no kind of terminal gets a control.
TEST(PrintScoreTable, NoByteOfANameReachesATerminalAsAControl)
{
    const std::string before = name_line("").substr(0, name_line("").size() - 2);
    for (int value = 1; value <= 255; ++value) {
        const char c = static_cast<char>(value);
        const bool printable_ascii = value >= 0x20 && value < 0x7F;
        const score_table table = table_with_name_byte(value);
        for (const terminal kind : KINDS) {
            const std::string line = print(table, kind);
            ASSERT_EQ(line.substr(0, before.size()), before) << value;
            ASSERT_EQ(line.substr(line.size() - 2), ">\n") << value;
            const std::string name = line.substr(before.size(), line.size() - before.size() - 2);
            if (kind == terminal::none) {
                EXPECT_EQ(name, std::string{c}) << value;
            } else if (kind == terminal::utf8) {
                EXPECT_NE(single_code_point(name), 0U) << value;
            } else if (kind == terminal::ascii || value < 0x80) {
                EXPECT_EQ(name, printable_ascii ? std::string{c} : "?") << value;
            } else {
                EXPECT_EQ(name, std::string{c}) << value; // the PC's screen draws its own
            }
        }
    }
}

TEST(PrintScoreTable, OnAUtf8TerminalHighBytesShowAsTheCLibrarysIbm437)
{
    const iconv_t converter = iconv_open("UTF-8", "IBM437");
    if (converter == NO_CONVERTER) {
        GTEST_SKIP() << "no IBM437 converter in this C library (Debian's cross libraries ship "
                        "none); the table is the same code on every machine";
    }
    (void)iconv_close(converter);
    for (int value = 0x80; value <= 0xFF; ++value) {
        EXPECT_EQ(print(table_with_name_byte(value), terminal::utf8),
                  name_line(iconv_from_pc(static_cast<char>(value))))
            << "byte " << value;
    }
}

// A name that fills its slot with the widest characters fits the line.
TEST(PrintScoreTable, AFullNameOfWideCharactersFitsTheListing)
{
    fixture_table fixture = full_table(20);
    for (fixture_entry &entry : fixture.entries) {
        entry.best = INT32_MIN;
        entry.average = INT32_MIN;
        entry.name = std::string(22, '\xdb');
    }
    std::string block;
    for (int i = 0; i < 22; ++i) {
        block += "\u2588";
    }
    const std::string line = " Top -2147483648, gem. -2147483648 pnt. van " + block + "\n";
    std::string expected;
    for (int i = 0; i < 20; ++i) {
        expected += line;
    }
    EXPECT_EQ(print(decoded(build_table(fixture)), terminal::utf8), expected);
    EXPECT_EQ(expected.size(), LISTING_CAPACITY);
}

} // namespace
