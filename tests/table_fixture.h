// Builds score files from their fields, independently of the program's own
// decoder, so the tests check the layout rather than restate it.
#ifndef GREMSEL_TABLE_FIXTURE_H
#define GREMSEL_TABLE_FIXTURE_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct fixture_entry {
    std::int32_t best;
    std::int32_t average;
    std::string name; // the slot's bytes; shorter names are zero-padded
};

struct fixture_table {
    std::int16_t count = 0;
    std::vector<fixture_entry> entries; // slots from 0 up; the rest stay zero
    char unlisted_fill = '\x5a';        // never shows in a listing
    std::size_t length = 682;           // shorter truncates, longer appends
    char tail_fill = '\x7e';            // bytes past the record
};

// The file's bytes for `table`.
std::string build_table(const fixture_table &table);

// A table whose first `count` slots are all filled, for count-range cases.
fixture_table full_table(std::int16_t count);

// The listing line for one entry as the program should print it, "\n" ended.
std::string listing_line(const fixture_entry &entry);

#endif
