// Listing the score table: the run, and the line each entry becomes.
#ifndef GREMSEL_LISTER_H
#define GREMSEL_LISTER_H

#include <cstddef>

#include "listing.h"
#include "platform.h"
#include "score_table.h"

constexpr const char OPEN_FAILURE_MESSAGE[] = "gremsel: couldn't open score file 'MORVAX.TOP'.\n";
constexpr const char READ_FAILURE_MESSAGE[] = "gremsel: couldn't read score file 'MORVAX.TOP'.\n";
constexpr const char WRITE_FAILURE_MESSAGE[] = "gremsel: couldn't write to standard output.\n";

constexpr int FAILURE_STATUS = 1;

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
