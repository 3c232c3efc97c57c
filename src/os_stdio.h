// What the hosted platforms share of the C library's streams: os_stdio.cpp
// reads and closes the score file's stream, delivers standard output and
// ends the run for both, and each platform's edge does the rest.
#ifndef GREMSEL_OS_STDIO_H
#define GREMSEL_OS_STDIO_H

#include <cstddef>
#include <cstdio>

// Takes `stream`, open for reading in binary mode, as the score file's.
void use_score_stream(std::FILE *stream);

// Records that output written other than through standard output's stream
// was lost, for close_output to report.
void mark_output_lost();

#endif
