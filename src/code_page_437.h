// The IBM PC's character set, code page 437, in which the game wrote its
// names, for terminals that take Unicode.
#ifndef GREMSEL_CODE_PAGE_437_H
#define GREMSEL_CODE_PAGE_437_H

#include <cstddef>

// The most bytes one character's UTF-8 takes.
constexpr std::size_t PC_UTF8_MAX_LENGTH = 3;

// Writes the UTF-8 of the character the PC's screen shows for `byte` and
// returns where it ends.
char *put_pc_character_utf8(char *out, unsigned char byte);

#endif
