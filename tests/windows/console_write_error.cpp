// The WriteConsoleW of gremsel_console_write_error.exe (see
// console_write_error.h): standard output's console refuses, any other
// handle gets the system's own write.
#include "console_write_error.h"

#undef WriteConsoleW

BOOL WINAPI windows_write_console(HANDLE console, const VOID *units, DWORD count, LPDWORD written,
                                  LPVOID reserved)
{
    if (console == GetStdHandle(STD_OUTPUT_HANDLE)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    return WriteConsoleW(console, units, count, written, reserved);
}
