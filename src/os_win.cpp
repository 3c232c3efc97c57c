// Windows: the file system already matches names without regard to case, and
// the C runtime's text streams write CR LF.
#include <windows.h>

#include "os_stdio.h"
#include "platform.h"
#include "score_table.h"

std::FILE *open_score_stream()
{
    return open_table_stream(SCORE_FILE);
}

// Only a console interprets what it is sent. _isatty is also true for NUL
// and serial ports, which are character devices but show nothing.
bool output_is_terminal()
{
    DWORD mode = 0;
    return GetConsoleMode(GetStdHandle(STD_OUTPUT_HANDLE), &mode) != 0;
}
