#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "decoded_table.h"
#include "lister.h"
#include "table_fixture.h"

namespace {

std::string print(const score_table &table, bool terminal = false)
{
    static char listing[LISTING_CAPACITY];
    const std::size_t length = format_listing(&table, terminal, listing);
    return {listing, length};
}

TEST(PrintScoreTable, LinesFollowTheFormatColumnForColumn)
{
    fixture_table spec;
    spec.count = 6;
    spec.entries = {{678, 9, "abc"},         {123456, -5, "Zes cijfers"},
                    {-99999, INT32_MIN, ""}, {INT32_MAX, 0, std::string(22, 'w')},
                    {0, 12345, "a\nb"},      {1, -1, std::string("\x1a\r\n\xe9", 4)}};
    EXPECT_EQ(print(decoded(build_table(spec))),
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
    const fixture_table spec = full_table(0);
    std::string bytes = build_table(spec);
    std::vector<std::string> listing_of{""};
    for (const fixture_entry &entry : spec.entries) {
        listing_of.push_back(listing_of.back() + listing_line(entry));
    }
    for (int count = INT16_MIN; count <= INT16_MAX; ++count) {
        const auto raw = static_cast<unsigned>(count) & 0xFFFFU;
        bytes[0] = static_cast<char>(raw & 0xFFU);
        bytes[1] = static_cast<char>(raw >> 8U);
        const std::size_t listed = count <= 0   ? 0
                                   : count < 20 ? static_cast<std::size_t>(count)
                                                : 20;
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

// Every byte a name can hold, alone in its name, on a terminal and off it:
// only the control bytes change, only on a terminal, and the rest of the
// line is never touched.
TEST(PrintScoreTable, OnATerminalControlBytesOfNamesShowAsQuestionMarks)
{
    for (int value = 1; value <= 255; ++value) {
        const char c = static_cast<char>(value);
        const score_table table =
            decoded(build_table({1, {{-7, 123456, std::string("<") + c + ">"}}}));
        const std::string line_start = " Top    -7, gem. 123456 pnt. van <";
        const bool control = value < 0x20 || value == 0x7F;
        EXPECT_EQ(print(table, false), line_start + c + ">\n") << value;
        EXPECT_EQ(print(table, true), line_start + (control ? '?' : c) + ">\n") << value;
    }
}

} // namespace
