/*
 * Turns a described table into the bytes of a score file, and separately renders the line expected
 * for an entry, so a test can compare both ends. The full record is laid out first and cut or
 * extended last.
 */
#include "table_fixture.h"

#include <cstdio>
#include <stdexcept>

namespace {

constexpr std::size_t SLOTS = 20;
constexpr std::size_t NAME_SLOT = 22;
constexpr std::size_t BEST_AT = 2;
constexpr std::size_t AVERAGE_AT = 82;
constexpr std::size_t UNLISTED_AT = 162;
constexpr std::size_t UNLISTED_LENGTH = 80;
constexpr std::size_t NAMES_AT = 242;
// The fields adjoin without padding: 2 + 20 * 4 = 82, 82 + 80 = 162, 162 + 80 = 242, 242 + 20 * 22
// = 682.
constexpr std::size_t RECORD = 682;

// Low byte first: -5 in two bytes, 0xFFFB, is stored as FB FF.
void put_le(std::string &bytes, std::size_t at, std::uint32_t value, std::size_t width)
{
    for (std::size_t i = 0; i < width; ++i) {
        bytes[at + i] = static_cast<char>((value >> (8 * i)) & 0xFFU);
    }
}

} // namespace

std::string build_table(const fixture_table &table)
{
    std::string bytes(RECORD, '\0');
    put_le(bytes, 0, static_cast<std::uint16_t>(table.count), 2);
    bytes.replace(UNLISTED_AT, UNLISTED_LENGTH, UNLISTED_LENGTH, table.unlisted_fill);
    for (std::size_t i = 0; i < table.entries.size() && i < SLOTS; ++i) {
        const fixture_entry &entry = table.entries[i];
        // A longer name would spill into the next slot.
        if (entry.name.size() > NAME_SLOT) {
            throw std::invalid_argument("fixture name longer than its slot");
        }
        put_le(bytes, BEST_AT + 4 * i, static_cast<std::uint32_t>(entry.best), 4);
        put_le(bytes, AVERAGE_AT + 4 * i, static_cast<std::uint32_t>(entry.average), 4);
        bytes.replace(NAMES_AT + NAME_SLOT * i, entry.name.size(), entry.name);
    }
    // Must come last, since the writes above need the whole record.
    bytes.resize(table.length, table.tail_fill);
    return bytes;
}

fixture_table full_table(std::int16_t count)
{
    fixture_table table;
    table.count = count;
    for (std::size_t i = 0; i < SLOTS; ++i) {
        const auto n = static_cast<std::int32_t>(i);
        // Slot 0 gets 1000, -50, "player0"; slot 19 gets 20000, 140, "player19".
        table.entries.push_back({1000 * (n + 1), 10 * n - 50, "player" + std::to_string(i)});
    }
    return table;
}

std::string listing_line(const fixture_entry &entry)
{
    char numbers[64];
    (void)std::snprintf(numbers, sizeof numbers, " Top %5ld, gem. %5ld pnt. van ",
                        static_cast<long>(entry.best), static_cast<long>(entry.average));
    // Without a NUL this is npos, and substr keeps the whole name.
    const std::size_t end = entry.name.find('\0');
    return numbers + entry.name.substr(0, end) + "\n";
}
