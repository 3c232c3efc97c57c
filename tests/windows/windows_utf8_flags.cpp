// The MultiByteToWideChar of gremsel_windows_utf8_flags.exe (see
// windows_utf8_flags.h): Windows' refusal of flags for UTF-8, then the
// system's own conversion.
#include "windows_utf8_flags.h"

#undef MultiByteToWideChar

int WINAPI windows_multi_byte_to_wide_char(UINT code_page, DWORD flags, LPCCH text, int length,
                                           LPWSTR units, int capacity)
{
    if (code_page == CP_UTF8 && (flags & ~static_cast<DWORD>(MB_ERR_INVALID_CHARS)) != 0) {
        SetLastError(ERROR_INVALID_FLAGS);
        return 0;
    }
    return MultiByteToWideChar(code_page, flags, text, length, units, capacity);
}
