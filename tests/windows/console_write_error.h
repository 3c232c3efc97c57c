// Force-included (-include) into the Windows edge of
// gremsel_console_write_error.exe, a test build of gremsel.exe whose
// WriteConsoleW refuses every write to standard output's console, as a
// console whose screen buffer was closed under it does; the console's own
// screen, CONOUT$, still takes the prompt.
#ifndef GREMSEL_CONSOLE_WRITE_ERROR_H
#define GREMSEL_CONSOLE_WRITE_ERROR_H

#include <windows.h>

BOOL WINAPI windows_write_console(HANDLE console, const VOID *units, DWORD count, LPDWORD written,
                                  LPVOID reserved);
#define WriteConsoleW windows_write_console

#endif
