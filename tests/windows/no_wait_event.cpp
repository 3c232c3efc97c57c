// The CreateEventW of gremsel_no_wait_event.exe (see no_wait_event.h): it
// fails, as on a system out of handles.
#include "no_wait_event.h"

HANDLE WINAPI create_no_event(LPSECURITY_ATTRIBUTES attributes, BOOL manual_reset,
                              BOOL initial_state, LPCWSTR name)
{
    (void)attributes;
    (void)manual_reset;
    (void)initial_state;
    (void)name;
    SetLastError(ERROR_NO_SYSTEM_RESOURCES);
    return nullptr;
}
