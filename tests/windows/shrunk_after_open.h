// Force-included (-include) into the Windows edge of
// gremsel_shrunk_after_open.exe, a test build of gremsel.exe to which a
// score file has a record's size at its open, whatever its read then
// gives: as when the game rewrites the file between the two.
#ifndef GREMSEL_SHRUNK_AFTER_OPEN_H
#define GREMSEL_SHRUNK_AFTER_OPEN_H

#include <io.h>

__int64 windows_file_length_at_open(int descriptor);
// The C runtime's own name, which is reserved: renamed here only, as the
// other test builds rename the calls they answer otherwise.
// NOLINTNEXTLINE(bugprone-reserved-identifier,cert-dcl37-c,cert-dcl51-cpp)
#define _filelengthi64 windows_file_length_at_open

#endif
