// The C library's streams, shared by the hosted platforms; each of them
// finds and opens the score file in its own way.
#ifndef GREMSEL_OS_STDIO_H
#define GREMSEL_OS_STDIO_H

#include <cstdio>

// The score file opened with "rb", or nullptr when it cannot be opened.
std::FILE *open_score_stream();

// `name` opened with "rb", or nullptr when that fails or names a directory.
std::FILE *open_table_stream(const char *name);

#endif
