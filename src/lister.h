// Listing the score table: the steps of a run, each usable on any stream.
#ifndef GREMSEL_LISTER_H
#define GREMSEL_LISTER_H

#include <cstdio>

#include "score_table.h"

constexpr const char LINE_FORMAT[] = " Top %5ld, gem. %5ld pnt. van %s\n";
constexpr const char OPEN_FAILURE_FORMAT[] = "gremsel: couldn't open score file '%s'.\n";
constexpr const char READ_FAILURE_FORMAT[] = "gremsel: couldn't read score file '%s'.\n";
constexpr const char WRITE_FAILURE_MESSAGE[] = "gremsel: couldn't write to standard output.\n";

enum class read_result {
    table_read,  // a whole record arrived and was decoded
    table_short, // the stream ended first: the table is empty
    read_failed, // the stream reported an I/O error
};

// Opens the score file in the current directory for reading, or returns
// nullptr when it cannot be opened (a directory counts as that).
std::FILE *open_score_file();

// Reads one record from the start of `stream` into `table`. A short stream
// leaves an empty table, as does a failing one; the result tells them apart.
read_result read_score_table(std::FILE *stream, score_table *table);

// Writes one line per listed entry, in slot order.
void print_score_table(std::FILE *out, const score_table *table);

// Flushes and closes `out`; false when any of its output was lost.
bool close_output(std::FILE *out);

// The whole run: open, read, close, print, check the output. Ends the
// process with status 1 after a one-line message when a step fails.
void list_scores();

#endif
