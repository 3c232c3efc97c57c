// Windows: the file system already matches names without regard to case, and
// the C runtime's text streams write CR LF.
#include <cstddef>
#include <windows.h>

#include "os_stdio.h"
#include "platform.h"
#include "score_table.h"

bool open_score_file()
{
    return open_score_file_named(SCORE_FILE);
}

// Only a console interprets what it is sent. _isatty is also true for NUL
// and serial ports, which are character devices but show nothing.
bool output_is_terminal()
{
    DWORD mode = 0;
    return GetConsoleMode(GetStdHandle(STD_OUTPUT_HANDLE), &mode) != 0;
}

void write_output(const char *text, std::size_t length)
{
    write_standard_output(text, length);
}

bool close_output()
{
    return close_standard_output();
}
