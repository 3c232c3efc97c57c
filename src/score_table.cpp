/*
 * Turns the little-endian bytes of a score record into a score_table and tells how many slots to
 * list. Decoding keeps the stored count as it is, so listed_entries has to bound it before it can
 * limit a loop over the slots.
 */
#include "score_table.h"

#include <cstring>
#include <limits>

namespace {

constexpr unsigned BYTE_BITS = 8;

// Integers are assembled byte by byte in unsigned arithmetic, so nothing
// depends on the host's byte order or alignment; the two's complement value
// is then formed without an out-of-range conversion.
template <typename Signed, typename Unsigned>
Signed read_le(const unsigned char *bytes)
{
    Unsigned value = 0;
    for (std::size_t i = sizeof(Unsigned); i > 0; --i) {
        // The highest byte goes in first: 34 12 gives 0x12, then 0x1234.
        value = static_cast<Unsigned>((value << BYTE_BITS) | bytes[i - 1]);
    }
    if (value <= static_cast<Unsigned>(std::numeric_limits<Signed>::max())) {
        return static_cast<Signed>(value);
    }
    // For 16 bits, 0xFFFE complements to 1, and -1 - 1 is -2; 0x8000 gives -32767 - 1, so even the
    // minimum never overflows.
    return static_cast<Signed>(-static_cast<Signed>(static_cast<Unsigned>(~value)) - 1);
}

} // namespace

void decode_score_table(const unsigned char *raw, std::size_t length, score_table *table)
{
    if (length < SCORE_TABLE_SIZE) {
        table->count = 0;
        return;
    }
    static_assert(sizeof(std::uint16_t) == COUNT_SIZE, "count width");
    static_assert(sizeof(std::uint32_t) == SCORE_SIZE, "score width");
    table->count = read_le<std::int16_t, std::uint16_t>(raw + COUNT_OFFSET);
    // Fills every slot whatever the count says, so a bad count cannot steer the copying.
    for (std::size_t i = 0; i < std::size_t{MAX_ENTRIES}; ++i) {
        table->best[i] = read_le<std::int32_t, std::uint32_t>(raw + BEST_OFFSET + i * SCORE_SIZE);
        table->average[i] =
            read_le<std::int32_t, std::uint32_t>(raw + AVERAGE_OFFSET + i * SCORE_SIZE);
        std::memcpy(table->name[i], raw + NAME_OFFSET + i * NAME_SIZE, NAME_SIZE);
        table->name[i][NAME_SIZE] = '\0';
    }
}

std::int16_t listed_entries(const score_table *table)
{
    if (table->count < 0) {
        return 0;
    }
    if (table->count > MAX_ENTRIES) {
        return std::int16_t{MAX_ENTRIES};
    }
    return table->count;
}
