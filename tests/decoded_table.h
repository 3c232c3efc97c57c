// A score file's bytes as the program decodes them, for tests that start
// from a file built by table_fixture.
#ifndef GREMSEL_DECODED_TABLE_H
#define GREMSEL_DECODED_TABLE_H

#include <string>

#include "score_table.h"

inline score_table decoded(const std::string &bytes)
{
    score_table table{};
    decode_score_table(reinterpret_cast<const unsigned char *>(bytes.data()), bytes.size(), &table);
    return table;
}

#endif
