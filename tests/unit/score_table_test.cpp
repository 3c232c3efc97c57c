/*
 * Checks how the bytes of a score record become a score_table, and how many of its entries count
 * as listed. Each case describes a record as a fixture_table, turns it into bytes with build_table
 * and decodes those in memory, so no score file is opened. Most go through the decoded helper; the
 * length case calls decode_score_table itself, to hand it a table that already holds a count.
 * Decoding and limiting are tested apart: the count comes out exactly as stored, and
 * listed_entries alone brings it into range.
 */
#include <climits>
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "decoded_table.h"
#include "score_table.h"
#include "table_fixture.h"

namespace {

struct count_case {
    std::int16_t count;
    int listed;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// count_case; without it a failure would show the parameter as raw bytes.
void PrintTo(const count_case &c, std::ostream *os)
{
    *os << "count " << c.count;
}

class ListedEntries : public ::testing::TestWithParam<count_case> {};

TEST_P(ListedEntries, HoldsCountToTheSlotsTheRecordHas)
{
    // The stored count must survive decoding even when it is out of range: 21 stays 21 in the
    // table, while listed_entries gives 20, and -1 stays -1 but lists 0.
    const score_table table = decoded(build_table(full_table(GetParam().count)));
    EXPECT_EQ(table.count, GetParam().count);
    EXPECT_EQ(listed_entries(&table), GetParam().listed);
}

INSTANTIATE_TEST_SUITE_P(Counts, ListedEntries,
                         ::testing::Values(count_case{0, 0}, count_case{1, 1}, count_case{3, 3},
                                           count_case{19, 19}, count_case{20, 20},
                                           count_case{21, 20}, count_case{256, 20},
                                           count_case{SHRT_MAX, 20}, count_case{-1, 0},
                                           count_case{-20, 0}, count_case{SHRT_MIN, 0}),
                         [](const ::testing::TestParamInfo<count_case> &param) {
                             // Test names allow no minus sign, so -20 becomes "minus20". Widening
                             // to int first lets SHRT_MIN be negated, giving "minus32768".
                             const int count = param.param.count;
                             return (count < 0 ? "minus" : "") +
                                    std::to_string(count < 0 ? -count : count);
                         });

// Whatever the first bytes of a short file say, it holds no record.
TEST(DecodeScoreTable, OnlyAWholeRecordIsATable)
{
    const struct {
        std::size_t length;
        std::int16_t count;
    } cases[] = {{0, 0}, {1, 0}, {2, 0}, {681, 0}, {682, 7}, {700, 7}};
    for (const auto &c : cases) {
        fixture_table fixture = full_table(7);
        fixture.length = c.length;
        const std::string bytes = build_table(fixture);
        score_table table{};
        // A count no case expects, so that a 0 for a short record must have been written by the
        // decoder and not left over from the zeroed table.
        table.count = 99;
        decode_score_table(reinterpret_cast<const unsigned char *>(bytes.data()), bytes.size(),
                           &table);
        EXPECT_EQ(table.count, c.count) << c.length << " bytes";
    }
}

TEST(DecodeScoreTable, CountIsLittleEndianAndSigned)
{
    // One record serves all cases, since each overwrites both count bytes: 0x00 then 0x80 reads as
    // 0x8000, which is SHRT_MIN.
    std::string bytes = build_table({});
    const struct {
        unsigned char low, high;
        std::int16_t expected;
    } cases[] = {{0x03, 0x00, 3},
                 {0x00, 0x01, 256},
                 {0xFF, 0xFF, -1},
                 {0x00, 0x80, SHRT_MIN},
                 {0xFF, 0x7F, SHRT_MAX}};
    for (const auto &c : cases) {
        bytes[0] = static_cast<char>(c.low);
        bytes[1] = static_cast<char>(c.high);
        EXPECT_EQ(decoded(bytes).count, c.expected) << int{c.low} << ' ' << int{c.high};
    }
}

TEST(DecodeScoreTable, ScoresKeepSignAndFullRangeInEverySlot)
{
    const std::int32_t values[] = {0,      1,       -1,      678,        -5,
                                   123456, INT_MAX, INT_MIN, 0x1A0D0A1A, -0x0A0D1A0A};
    fixture_table fixture;
    fixture.count = MAX_ENTRIES;
    for (int i = 0; i < MAX_ENTRIES; ++i) {
        const std::size_t n = sizeof values / sizeof values[0];
        const auto k = static_cast<std::size_t>(i);
        // The average runs three values ahead of the best, so the two differ in every slot and a
        // mix-up shows: slot 3 holds 678 and INT_MAX.
        fixture.entries.push_back({values[k % n], values[(k + 3) % n], ""});
    }
    const score_table table = decoded(build_table(fixture));
    for (int i = 0; i < MAX_ENTRIES; ++i) {
        const auto k = static_cast<std::size_t>(i);
        EXPECT_EQ(table.best[k], fixture.entries[k].best) << "slot " << i;
        EXPECT_EQ(table.average[k], fixture.entries[k].average) << "slot " << i;
    }
}

TEST(DecodeScoreTable, NamesStopAtTheirZeroByteAndNeverAtTheNextSlot)
{
    const struct {
        std::string slot;
        std::string expected;
    } cases[] = {
        {"", ""},
        {"abc", "abc"},
        {std::string("ab\0junk", 7), "ab"},
        {std::string(21, 'n'), std::string(21, 'n')},
        {std::string(22, 'f'), std::string(22, 'f')},
        {"\xe9\x81\x1a\r\n\xff", "\xe9\x81\x1a\r\n\xff"},
    };
    fixture_table fixture;
    for (const auto &c : cases) {
        fixture.entries.push_back({0, 0, c.slot});
    }
    // A known name right after the last case shows that the slots before it did not shift or spill
    // over.
    fixture.entries.push_back({0, 0, "next"});
    const score_table table = decoded(build_table(fixture));
    std::size_t slot = 0;
    for (const auto &c : cases) {
        EXPECT_EQ(std::string(table.name[slot]), c.expected) << "slot " << slot;
        ++slot;
    }
    EXPECT_STREQ(table.name[slot], "next");
}

TEST(DecodeScoreTable, UnlistedBytesChangeNothingDecoded)
{
    fixture_table fixture = full_table(MAX_ENTRIES);
    fixture.unlisted_fill = '\0';
    const score_table zeros = decoded(build_table(fixture));
    fixture.unlisted_fill = '\xff';
    const score_table ones = decoded(build_table(fixture));
    EXPECT_EQ(zeros.count, ones.count);
    // Comparing whole arrays also covers the bytes behind each name's end, which a string
    // comparison would miss.
    EXPECT_EQ(std::memcmp(zeros.best, ones.best, sizeof zeros.best), 0);
    EXPECT_EQ(std::memcmp(zeros.average, ones.average, sizeof zeros.average), 0);
    EXPECT_EQ(std::memcmp(zeros.name, ones.name, sizeof zeros.name), 0);
}

} // namespace
