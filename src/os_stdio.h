// What the hosted platforms share of the C library's streams: the score
// file's stream, standard error and the exit live in os_stdio.cpp, and each
// platform's edge calls down into these for the rest of its own work.
#ifndef GREMSEL_OS_STDIO_H
#define GREMSEL_OS_STDIO_H

#include <cstddef>
#include <cstdio>

// Takes `stream`, open for reading in binary mode, as the score file's;
// false when the open that gave it failed (it is null).
bool use_score_stream(std::FILE *stream);

// Writes to standard output through its stream; a failure stays in the
// stream's error flag for close_standard_output.
void write_standard_output(const char *text, std::size_t length);

// Writes to standard error through its stream.
void write_standard_error(const char *text, std::size_t length);

// Flushes and closes standard output, as coreutils' close_stdout does; false
// when any of it was lost.
bool close_standard_output();

#endif
