// The high-score record: its byte layout and how raw bytes become a table.
#ifndef GREMSEL_SCORE_TABLE_H
#define GREMSEL_SCORE_TABLE_H

#include <cstddef>
#include <cstdint>

// A bare relative name on purpose: the table lives in the current directory.
constexpr const char SCORE_FILE[] = "MORVAX.TOP";

constexpr int MAX_ENTRIES = 20;
constexpr std::size_t NAME_SIZE = 22;

constexpr std::size_t COUNT_SIZE = 2;
constexpr std::size_t SCORE_SIZE = 4;
constexpr std::size_t UNLISTED_SIZE = 80;

constexpr std::size_t COUNT_OFFSET = 0;
constexpr std::size_t BEST_OFFSET = COUNT_OFFSET + COUNT_SIZE;
constexpr std::size_t AVERAGE_OFFSET = BEST_OFFSET + MAX_ENTRIES * SCORE_SIZE;
constexpr std::size_t UNLISTED_OFFSET = AVERAGE_OFFSET + MAX_ENTRIES * SCORE_SIZE;
constexpr std::size_t NAME_OFFSET = UNLISTED_OFFSET + UNLISTED_SIZE;
constexpr std::size_t SCORE_TABLE_SIZE = 682;

static_assert(BEST_OFFSET == 2, "best scores follow the count");
static_assert(AVERAGE_OFFSET == 82, "averages follow the best scores");
static_assert(UNLISTED_OFFSET == 162, "the skipped block follows the averages");
static_assert(NAME_OFFSET == 242, "names follow the skipped block");
static_assert(NAME_OFFSET + MAX_ENTRIES * NAME_SIZE == SCORE_TABLE_SIZE,
              "the names end the record");

struct score_table {
    std::int16_t count;
    std::int32_t best[MAX_ENTRIES];
    std::int32_t average[MAX_ENTRIES];
    // One byte more than a slot, always zero: a slot the game filled to the
    // brim still prints as a string and never runs into its neighbour.
    char name[MAX_ENTRIES][NAME_SIZE + 1];
};

// Fills `table` from the `length` bytes read from the start of a score file.
// Fewer than SCORE_TABLE_SIZE bytes are no record: only `count` is set, to 0,
// whatever they say, and the other fields stay as they were. Bytes past the
// record are never looked at.
void decode_score_table(const unsigned char *raw, std::size_t length, score_table *table);

// How many slots, from slot 0 up, the listing shows: `count` held to the
// slots the record has, and none when it is negative.
std::int16_t listed_entries(const score_table *table);

#endif
