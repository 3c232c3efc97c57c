// Listing the score table: the run, and the line each entry becomes.
#ifndef GREMSEL_LISTER_H
#define GREMSEL_LISTER_H

#include <cstddef>

#include "code_page_437.h"
#include "platform.h"
#include "score_table.h"

// The line each entry becomes, as printf would render it; the lister writes
// it from the pieces below, since printf's parsing of the format cost more
// than all the rest of a run after start-up.
constexpr const char LINE_FORMAT[] = " Top %5ld, gem. %5ld pnt. van %s\n";
constexpr const char BEST_LABEL[] = " Top ";
constexpr const char AVERAGE_LABEL[] = ", gem. ";
constexpr const char NAME_LABEL[] = " pnt. van ";
constexpr const char LINE_END[] = "\n";
constexpr std::size_t SCORE_MAX_CHARS = 11; // "-2147483648"

constexpr const char OPEN_FAILURE_MESSAGE[] = "gremsel: couldn't open score file 'MORVAX.TOP'.\n";
constexpr const char READ_FAILURE_MESSAGE[] = "gremsel: couldn't read score file 'MORVAX.TOP'.\n";
constexpr const char WRITE_FAILURE_MESSAGE[] = "gremsel: couldn't write to standard output.\n";

constexpr int FAILURE_STATUS = 1;

// A text constant's length, without its terminating zero.
template <typename CHARACTER, std::size_t SIZE>
constexpr std::size_t length_of([[maybe_unused]] const CHARACTER (&text)[SIZE])
{
    return SIZE - 1;
}

constexpr std::size_t LINE_CAPACITY =
    length_of(BEST_LABEL) + SCORE_MAX_CHARS + length_of(AVERAGE_LABEL) + SCORE_MAX_CHARS +
    length_of(NAME_LABEL) + NAME_SIZE * PC_UTF8_MAX_LENGTH + length_of(LINE_END);
constexpr std::size_t LISTING_CAPACITY = MAX_ENTRIES * LINE_CAPACITY;

// Renders the listed entries of `table` in slot order, one line each, and
// returns the listing's length. Off a terminal a name's bytes are kept as
// stored. On one, no byte of a name reaches it as a control, so that a name
// cannot move the cursor, retitle the window or forge a line: a UTF-8
// terminal gets the PC's character for each byte, the PC's screen its
// control bytes as '?', and any other terminal '?' for every byte outside
// printable ASCII.
std::size_t format_listing(const score_table *table, terminal shown_on,
                           char (&listing)[LISTING_CAPACITY]);

// The whole run: open, read, close, print, check the output. Ends the
// process with FAILURE_STATUS after a one-line message when a step fails.
void list_scores();

#endif
