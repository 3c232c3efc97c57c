#include <algorithm>
#include <climits>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "lister.h"
#include "table_fixture.h"

namespace {

// A stream holding exactly `bytes`, positioned at the start.
std::FILE *stream_of(const std::string &bytes)
{
    std::FILE *stream = std::tmpfile();
    if (stream != nullptr) {
        EXPECT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), stream), bytes.size());
        std::rewind(stream);
    }
    return stream;
}

void close_stream(std::FILE *stream)
{
    EXPECT_EQ(std::fclose(stream), 0);
}

std::string contents_of(std::FILE *stream)
{
    std::string text;
    std::rewind(stream);
    for (int c = std::fgetc(stream); c != EOF; c = std::fgetc(stream)) {
        text.push_back(static_cast<char>(c));
    }
    return text;
}

std::string print(const score_table &table)
{
    std::FILE *out = std::tmpfile();
    if (out == nullptr) {
        ADD_FAILURE() << "no temporary file";
        return {};
    }
    print_score_table(out, &table);
    std::string text = contents_of(out);
    close_stream(out);
    return text;
}

score_table decoded(const std::string &bytes)
{
    score_table table{};
    decode_score_table(reinterpret_cast<const unsigned char *>(bytes.data()), &table);
    return table;
}

struct length_case {
    std::size_t length;
    read_result result;
    std::int16_t count;
};

void PrintTo(const length_case &c, std::ostream *os)
{
    *os << c.length << " bytes";
}

class ReadScoreTable : public ::testing::TestWithParam<length_case> {};

TEST_P(ReadScoreTable, OnlyAWholeRecordCounts)
{
    fixture_table spec = full_table(7);
    spec.length = GetParam().length;
    std::FILE *stream = stream_of(build_table(spec));
    ASSERT_NE(stream, nullptr);
    score_table table{};
    table.count = 99;
    EXPECT_EQ(read_score_table(stream, &table), GetParam().result);
    EXPECT_EQ(table.count, GetParam().count);
    close_stream(stream);
}

INSTANTIATE_TEST_SUITE_P(Lengths, ReadScoreTable,
                         ::testing::Values(length_case{0, read_result::table_short, 0},
                                           length_case{1, read_result::table_short, 0},
                                           length_case{681, read_result::table_short, 0},
                                           length_case{682, read_result::table_read, 7},
                                           length_case{700, read_result::table_read, 7},
                                           length_case{4096, read_result::table_read, 7}),
                         [](const ::testing::TestParamInfo<length_case> &param) {
                             return "bytes" + std::to_string(param.param.length);
                         });

TEST(ReadScoreTable, ReadsFromTheStartAndNoFurther)
{
    fixture_table spec = full_table(2);
    spec.length = 700;
    std::FILE *stream = stream_of(build_table(spec));
    ASSERT_NE(stream, nullptr);
    score_table table{};
    ASSERT_EQ(read_score_table(stream, &table), read_result::table_read);
    EXPECT_EQ(std::ftell(stream), 682);
    close_stream(stream);
}

TEST(ReadScoreTable, AFailingStreamIsNotAnEmptyTable)
{
    // Reading a directory through a stream fails with an I/O error here.
    std::FILE *stream = std::fopen(".", "rb");
    if (stream == nullptr) {
        GTEST_SKIP() << "this system refuses to open a directory as a stream";
    }
    score_table table{};
    table.count = 5;
    EXPECT_EQ(read_score_table(stream, &table), read_result::read_failed);
    EXPECT_EQ(table.count, 0);
    close_stream(stream);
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
    std::FILE *out = std::tmpfile();
    ASSERT_NE(out, nullptr);
    for (int count = INT16_MIN; count <= INT16_MAX; ++count) {
        const auto raw = static_cast<unsigned>(count) & 0xFFFFU;
        bytes[0] = static_cast<char>(raw & 0xFFU);
        bytes[1] = static_cast<char>(raw >> 8U);
        const score_table table = decoded(bytes);
        std::rewind(out);
        print_score_table(out, &table);
        const std::size_t listed = count <= 0   ? 0
                                   : count < 20 ? static_cast<std::size_t>(count)
                                                : 20;
        if (std::ftell(out) != listing_size[listed]) {
            ADD_FAILURE() << "count " << count << " wrote " << std::ftell(out) << " bytes, not "
                          << listing_size[listed];
            break;
        }
    }
    close_stream(out);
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
        std::FILE *stream = stream_of(bytes);
        ASSERT_NE(stream, nullptr);
        score_table table{};
        const read_result result = read_score_table(stream, &table);
        close_stream(stream);
        const std::string listing = print(table);
        if (length < 682) {
            ASSERT_EQ(result, read_result::table_short) << length;
            ASSERT_EQ(listing, "") << length;
            continue;
        }
        ASSERT_EQ(result, read_result::table_read) << length;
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

TEST(CloseOutput, ReportsOutputThatNeverArrived)
{
    std::FILE *full = std::fopen("/dev/full", "w");
    if (full == nullptr) {
        GTEST_SKIP() << "no /dev/full here";
    }
    ASSERT_GE(std::fputs("lost\n", full), 0); // buffered: the loss shows at the flush
    EXPECT_FALSE(close_output(full));

    std::FILE *fine = std::tmpfile();
    ASSERT_NE(fine, nullptr);
    ASSERT_GE(std::fputs("kept\n", fine), 0);
    EXPECT_TRUE(close_output(fine));
}

} // namespace
