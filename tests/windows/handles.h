// What the Windows test helpers share: handles that the program they start
// inherits.
#ifndef GREMSEL_WIN_HANDLES_H
#define GREMSEL_WIN_HANDLES_H

#include <windows.h>

// A copy of `handle` that a child process inherits.
inline HANDLE inheritable(HANDLE handle)
{
    HANDLE copy = nullptr;
    DuplicateHandle(GetCurrentProcess(), handle, GetCurrentProcess(), &copy, 0, TRUE,
                    DUPLICATE_SAME_ACCESS);
    return copy;
}

// The file or device `name`, opened for reading so that a child inherits it.
inline HANDLE open_inheritable(const wchar_t *name)
{
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    return CreateFileW(name, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                       OPEN_EXISTING, 0, nullptr);
}

#endif
