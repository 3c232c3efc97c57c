// Force-included (-include) into the sources of gremsel_no_wait_event.exe,
// a test build of gremsel.exe on a system out of handles, where the event
// that a console signal sets cannot be made: CreateEventW fails.
#ifndef GREMSEL_NO_WAIT_EVENT_H
#define GREMSEL_NO_WAIT_EVENT_H

#include <windows.h>

HANDLE WINAPI create_no_event(LPSECURITY_ATTRIBUTES attributes, BOOL manual_reset,
                              BOOL initial_state, LPCWSTR name);
#define CreateEventW create_no_event

#endif
