#include <climits>
#include <cstdio>
#include <string>

#include <gtest/gtest.h>

#include "lister.h"
#include "table_fixture.h"

namespace {

// A stream holding exactly `bytes`, positioned at the start.
std::FILE *stream_of(const std::string &bytes)
{
    std::FILE *stream = std::tmpfile();
    if (stream != nullptr) {
        std::fwrite(bytes.data(), 1, bytes.size(), stream);
        std::rewind(stream);
    }
    return stream;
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
    std::fclose(out);
    return text;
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
    std::fclose(stream);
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
    std::fclose(stream);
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
    std::fclose(stream);
}

TEST(PrintScoreTable, LinesFollowTheFormatColumnForColumn)
{
    fixture_table spec;
    spec.count = 6;
    spec.entries = {{678, 9, "abc"},          {123456, -5, "Zes cijfers"},
                    {-99999, INT32_MIN, ""},  {INT32_MAX, 0, std::string(22, 'w')},
                    {0, 12345, "a\nb"},       {1, -1, std::string("\x1a\r\n\xe9", 4)}};
    score_table table{};
    const std::string bytes = build_table(spec);
    decode_score_table(reinterpret_cast<const unsigned char *>(bytes.data()), &table);
    EXPECT_EQ(print(table), " Top   678, gem.     9 pnt. van abc\n"
                            " Top 123456, gem.    -5 pnt. van Zes cijfers\n"
                            " Top -99999, gem. -2147483648 pnt. van \n"
                            " Top 2147483647, gem.     0 pnt. van wwwwwwwwwwwwwwwwwwwwww\n"
                            " Top     0, gem. 12345 pnt. van a\nb\n"
                            " Top     1, gem.    -1 pnt. van \x1a\r\n\xe9\n");
}

TEST(PrintScoreTable, ListsOnlyTheSlotsInUse)
{
    const struct {
        std::int16_t count;
        std::size_t lines;
    } cases[] = {{-1, 0}, {0, 0}, {1, 1}, {3, 3}, {20, 20}, {21, 20}, {SHRT_MAX, 20}};
    for (const auto &c : cases) {
        const fixture_table spec = full_table(c.count);
        const std::string bytes = build_table(spec);
        score_table table{};
        decode_score_table(reinterpret_cast<const unsigned char *>(bytes.data()), &table);
        std::string expected;
        for (std::size_t i = 0; i < c.lines; ++i) {
            expected += listing_line(spec.entries[i]);
        }
        EXPECT_EQ(print(table), expected) << "count " << c.count;
    }
}

TEST(CloseOutput, ReportsOutputThatNeverArrived)
{
    std::FILE *full = std::fopen("/dev/full", "w");
    if (full == nullptr) {
        GTEST_SKIP() << "no /dev/full here";
    }
    std::fputs("lost\n", full);
    EXPECT_FALSE(close_output(full));

    std::FILE *fine = std::tmpfile();
    ASSERT_NE(fine, nullptr);
    std::fputs("kept\n", fine);
    EXPECT_TRUE(close_output(fine));
}

} // namespace
