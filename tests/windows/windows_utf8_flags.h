// Force-included (-include) into the Windows edge of
// gremsel_windows_utf8_flags.exe, a test build of gremsel.exe whose
// MultiByteToWideChar refuses, for UTF-8, every flag but
// MB_ERR_INVALID_CHARS with ERROR_INVALID_FLAGS, as Windows does and wine
// does not.
#ifndef GREMSEL_WINDOWS_UTF8_FLAGS_H
#define GREMSEL_WINDOWS_UTF8_FLAGS_H

#include <windows.h>

int WINAPI windows_multi_byte_to_wide_char(UINT code_page, DWORD flags, LPCCH text, int length,
                                           LPWSTR units, int capacity);
#define MultiByteToWideChar windows_multi_byte_to_wide_char

#endif
