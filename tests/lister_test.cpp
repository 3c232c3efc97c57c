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
#include "lister.h"
#include "table_fixture.h"

namespace {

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
        (void)std::snprintf(line, sizeof line, LINE_FORMAT, static_cast<long>(table.best[slot]),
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

// Whatever bytes the file holds, the run lists at most the record's slots,
// one line each plus the line feeds inside names, and reads nothing else.
TEST(ReadAndPrint, RandomBytesOfEveryLength)
{
    // A fixed seed on purpose: a failure must repeat.
    std::mt19937 random(20261222); // NOLINT(cert-msc32-c,cert-msc51-cpp)
    std::uniform_int_distribution<int> byte(0, 255);
    for (std::size_t length = 0; length <= 2000; ++length) {
        std::string bytes(length, '\0');
        for (char &b : bytes) {
            b = static_cast<char>(byte(random));
        }
        const score_table table = decoded(bytes);
        const std::string listing = print(table);
        if (length < 682) {
            ASSERT_EQ(listing, "") << length;
            continue;
        }
        const int listed = listed_entries(&table);
        ASSERT_LE(listed, 20);
        std::size_t line_feeds = static_cast<std::size_t>(listed);
        for (int i = 0; i < listed; ++i) {
            const std::string name = table.name[i];
            line_feeds += static_cast<std::size_t>(std::count(name.begin(), name.end(), '\n'));
        }
        ASSERT_EQ(static_cast<std::size_t>(std::count(listing.begin(), listing.end(), '\n')),
                  line_feeds)
            << length;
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

std::string utf8_of(char32_t code)
{
    std::string text;
    if (code < 0x80) {
        text += static_cast<char>(code);
    } else if (code < 0x800) {
        text += static_cast<char>(0xC0 | code >> 6);
        text += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        text += static_cast<char>(0xE0 | code >> 12);
        text += static_cast<char>(0x80 | (code >> 6 & 0x3F));
        text += static_cast<char>(0x80 | (code & 0x3F));
    }
    return text;
}

// The glyphs the PC's screen draws for its control bytes, 0x01 to 0x1F, and
// for 0x7F.
const char32_t PC_CONTROL_GLYPHS[] = {
    U'\u263A', U'\u263B', U'\u2665', U'\u2666', U'\u2663', U'\u2660', U'\u2022', U'\u25D8',
    U'\u25CB', U'\u25D9', U'\u2642', U'\u2640', U'\u266A', U'\u266B', U'\u263C', U'\u25BA',
    U'\u25C4', U'\u2195', U'\u203C', U'\u00B6', U'\u00A7', U'\u25AC', U'\u21A8', U'\u2191',
    U'\u2193', U'\u2192', U'\u2190', U'\u221F', U'\u2194', U'\u25B2', U'\u25BC'};
const char32_t PC_DELETE_GLYPH = U'\u2302';

// What each kind of output shows for one byte of a name.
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
            return utf8_of(PC_CONTROL_GLYPHS[value - 1]);
        }
        if (value == 0x7F) {
            return utf8_of(PC_DELETE_GLYPH);
        }
        return value < 0x80 ? std::string{c} : iconv_from_pc(c);
    }
    return "";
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

// Every byte a name can hold, alone in its name, on each kind of output:
// only the name's byte changes, and the rest of the line is never touched.
// The PC's characters for 0x80 to 0xFF are the next test's.
TEST(PrintScoreTable, EachOutputShowsEveryByteOfANameItsOwnWay)
{
    const terminal kinds[] = {terminal::none, terminal::pc_screen, terminal::ascii, terminal::utf8};
    for (int value = 1; value <= 255; ++value) {
        const score_table table = table_with_name_byte(value);
        for (const terminal kind : kinds) {
            if (kind == terminal::utf8 && value >= 0x80) {
                continue;
            }
            EXPECT_EQ(print(table, kind), name_line(shown(value, kind)))
                << "byte " << value << " on kind " << static_cast<int>(kind);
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
                  name_line(shown(value, terminal::utf8)))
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
