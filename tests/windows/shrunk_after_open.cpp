// The _filelengthi64 of gremsel_shrunk_after_open.exe (see
// shrunk_after_open.h): the size of one record, 682 bytes, at every open.
#include "shrunk_after_open.h"

__int64 windows_file_length_at_open(int /*descriptor*/)
{
    constexpr __int64 RECORD_SIZE = 682;
    return RECORD_SIZE;
}
