#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "lister.h"
#include "platform.h"
#include "table_fixture.h"

namespace fs = std::filesystem;

namespace {

std::string print(const score_table &table, bool terminal = false)
{
    static char listing[LISTING_CAPACITY];
    const std::size_t length = format_listing(&table, terminal, listing);
    return {listing, length};
}

score_table decoded(const std::string &bytes)
{
    score_table table{};
    decode_score_table(reinterpret_cast<const unsigned char *>(bytes.data()), bytes.size(), &table);
    return table;
}

// Runs each case in a fresh directory of its own, as the program runs in the
// game's, and leaves the test's own directory as it found it.
class ScoreFile : public ::testing::Test {
  protected:
    void SetUp() override
    {
        std::string dir = (fs::temp_directory_path() / "gremsel-unit-XXXXXX").string();
        ASSERT_NE(mkdtemp(dir.data()), nullptr);
        work_ = dir;
        previous_ = fs::current_path();
        fs::current_path(work_);
    }
    void TearDown() override
    {
        fs::current_path(previous_);
        fs::remove_all(work_);
    }
    static void write_score_file(const std::string &bytes)
    {
        std::FILE *file = std::fopen("MORVAX.TOP", "wb");
        ASSERT_NE(file, nullptr);
        EXPECT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), file), bytes.size());
        EXPECT_EQ(std::fclose(file), 0);
    }

  private:
    fs::path work_;
    fs::path previous_;
};

// Only as much as a record is read, however long the file: the buffer is
// exactly a record, with a guard after it that must stay untouched.
TEST_F(ScoreFile, ReadsUpToOneRecordFromTheStart)
{
    const std::size_t lengths[] = {0, 1, 681, 682, 700, 4096};
    for (const std::size_t length : lengths) {
        fixture_table spec = full_table(7);
        spec.length = length;
        const std::string bytes = build_table(spec);
        write_score_file(bytes);
        ASSERT_TRUE(open_score_file()) << length;
        unsigned char raw[SCORE_TABLE_SIZE + 1];
        raw[SCORE_TABLE_SIZE] = 0xA5;
        std::size_t arrived = 99999;
        EXPECT_TRUE(read_score_file(raw, SCORE_TABLE_SIZE, &arrived)) << length;
        close_score_file();
        EXPECT_EQ(arrived, std::min(length, SCORE_TABLE_SIZE)) << length;
        EXPECT_EQ(std::string(reinterpret_cast<const char *>(raw), arrived),
                  bytes.substr(0, arrived))
            << length;
        EXPECT_EQ(raw[SCORE_TABLE_SIZE], 0xA5) << length;
    }
}

TEST_F(ScoreFile, AFailingReadIsNotAShortFile)
{
    std::error_code error;
    fs::create_symlink("/proc/self/mem", "MORVAX.TOP", error);
    if (error || !fs::exists("/proc/self/mem")) {
        GTEST_SKIP() << "no /proc/self/mem to fail a read with";
    }
    ASSERT_TRUE(open_score_file());
    unsigned char raw[SCORE_TABLE_SIZE];
    std::size_t arrived = 0;
    EXPECT_FALSE(read_score_file(raw, sizeof raw, &arrived));
    close_score_file();
}

TEST_F(ScoreFile, ADirectoryDoesNotOpen)
{
    fs::create_directory("MORVAX.TOP");
    EXPECT_FALSE(open_score_file());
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

TEST(PrintScoreTable, ListsOnlyTheSlotsInUse)
{
    const struct {
        std::int16_t count;
        std::size_t lines;
    } cases[] = {{-1, 0}, {0, 0}, {1, 1}, {3, 3}, {20, 20}, {21, 20}, {SHRT_MAX, 20}};
    for (const auto &c : cases) {
        const fixture_table spec = full_table(c.count);
        const score_table table = decoded(build_table(spec));
        std::string expected;
        for (std::size_t i = 0; i < c.lines; ++i) {
            expected += listing_line(spec.entries[i]);
        }
        EXPECT_EQ(print(table), expected) << "count " << c.count;
    }
}

// Every count a file can hold, on one record: only a prefix of the slots is
// ever listed, and never more than the record has.
TEST(PrintScoreTable, EveryCountListsAPrefixOfTheSlots)
{
    const fixture_table spec = full_table(0);
    std::string bytes = build_table(spec);
    std::vector<long> listing_size{0};
    for (const fixture_entry &entry : spec.entries) {
        listing_size.push_back(listing_size.back() + static_cast<long>(listing_line(entry).size()));
    }
    for (int count = INT16_MIN; count <= INT16_MAX; ++count) {
        const auto raw = static_cast<unsigned>(count) & 0xFFFFU;
        bytes[0] = static_cast<char>(raw & 0xFFU);
        bytes[1] = static_cast<char>(raw >> 8U);
        const score_table table = decoded(bytes);
        const long printed = static_cast<long>(print(table).size());
        const std::size_t listed = count <= 0   ? 0
                                   : count < 20 ? static_cast<std::size_t>(count)
                                                : 20;
        if (printed != listing_size[listed]) {
            ADD_FAILURE() << "count " << count << " wrote " << printed << " bytes, not "
                          << listing_size[listed];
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
