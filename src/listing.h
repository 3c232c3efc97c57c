// The listing's text, which the lister makes and each platform's edge passes
// on: the pieces of its line, the most it can hold, and how long a text
// constant is.
#ifndef GREMSEL_LISTING_H
#define GREMSEL_LISTING_H

#include <cstddef>

#include "code_page_437.h"
#include "score_table.h"

// A text constant's length, without its terminating zero.
template <typename CHARACTER, std::size_t SIZE>
constexpr std::size_t length_of([[maybe_unused]] const CHARACTER (&text)[SIZE])
{
    return SIZE - 1;
}

// The line each entry becomes is what printf makes of
// " Top %5ld, gem. %5ld pnt. van %s\n"; the lister writes it from the pieces
// below, since printf's parsing of the format cost more than all the rest of
// a run after start-up.
constexpr const char BEST_LABEL[] = " Top ";
constexpr const char AVERAGE_LABEL[] = ", gem. ";
constexpr const char NAME_LABEL[] = " pnt. van ";
constexpr const char LINE_END[] = "\n";
constexpr std::size_t SCORE_MAX_CHARS = 11; // "-2147483648"

constexpr std::size_t LINE_CAPACITY =
    length_of(BEST_LABEL) + SCORE_MAX_CHARS + length_of(AVERAGE_LABEL) + SCORE_MAX_CHARS +
    length_of(NAME_LABEL) + NAME_SIZE * PC_UTF8_MAX_LENGTH + length_of(LINE_END);
// The most the whole listing holds.
constexpr std::size_t LISTING_CAPACITY = MAX_ENTRIES * LINE_CAPACITY;

#endif
