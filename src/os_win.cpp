// Windows: the file system already matches names without regard to case, and
// the C runtime's text streams write CR LF. A console is written in UTF-16,
// so that names show as the PC drew them whatever its code page.
//
// Started from Explorer, the program gets a console of its own that closes
// the moment it ends, taking the listing with it; on such a console alone it
// waits for a key before it ends.
#include <cstddef>
#include <cstdlib>
#include <windows.h>

#include "lister.h"
#include "os_stdio.h"
#include "platform.h"
#include "score_table.h"

namespace {

constexpr wchar_t CONSOLE_LINE_END[] = L"\r\n";
constexpr wchar_t KEY_PROMPT[] = L"Press any key to close this window . . .";

bool console_lost;

bool is_console(HANDLE handle)
{
    DWORD mode = 0;
    return GetConsoleMode(handle, &mode) != 0;
}

// Only a console interprets what it is sent. _isatty is also true for NUL
// and serial ports, which are character devices but show nothing.
HANDLE standard_output_console()
{
    HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE);
    return is_console(output) ? output : nullptr;
}

bool write_console_units(HANDLE console, const wchar_t *units, std::size_t count)
{
    while (count > 0) {
        DWORD written = 0;
        if (WriteConsoleW(console, units, static_cast<DWORD>(count), &written, nullptr) == 0 ||
            written == 0) {
            return false;
        }
        units += written;
        count -= written;
    }
    return true;
}

// The UTF-8 listing in UTF-16, each LF going out as CR LF, as a text stream
// would. UTF-8 never takes fewer bytes than UTF-16 takes units, so the
// whole listing converts at once.
bool write_console(HANDLE console, const char *text, std::size_t length)
{
    static wchar_t units[LISTING_CAPACITY];
    if (length == 0) {
        return true;
    }
    const int count = MultiByteToWideChar(CP_UTF8, 0, text, static_cast<int>(length), units,
                                          static_cast<int>(LISTING_CAPACITY));
    if (count <= 0) {
        return false;
    }
    const wchar_t *at = units;
    const wchar_t *const end = units + count;
    while (at < end) {
        const wchar_t *stop = at;
        while (stop < end && *stop != L'\n') {
            ++stop;
        }
        if (!write_console_units(console, at, static_cast<std::size_t>(stop - at)) ||
            (stop < end &&
             !write_console_units(console, CONSOLE_LINE_END, length_of(CONSOLE_LINE_END)))) {
            return false;
        }
        at = stop < end ? stop + 1 : end;
    }
    return true;
}

// Alt and the other modifiers alone do not count as the key: Alt+Tab back
// to the window must not close it.
bool is_modifier(WORD key)
{
    return key == VK_SHIFT || key == VK_CONTROL || key == VK_MENU;
}

// Through CONOUT$, since standard output is closed by now; the console is
// the program's own, so its screen is the one the player sees. When the
// player closes the window instead, Windows ends the process and the read
// fails, so nothing waits on.
void wait_for_key()
{
    HANDLE screen =
        CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                    nullptr, OPEN_EXISTING, 0, nullptr);
    if (screen != INVALID_HANDLE_VALUE) {
        (void)write_console_units(screen, KEY_PROMPT, length_of(KEY_PROMPT));
        CloseHandle(screen);
    }
    HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
    (void)FlushConsoleInputBuffer(input);
    INPUT_RECORD event{};
    DWORD events = 0;
    while (ReadConsoleInputW(input, &event, 1, &events) != 0 && events == 1) {
        if (event.EventType == KEY_EVENT && event.Event.KeyEvent.bKeyDown &&
            !is_modifier(event.Event.KeyEvent.wVirtualKeyCode)) {
            return;
        }
    }
}

// A console made for this run has no other process on it; the count is
// taken before anything else could attach. Any process attached at the
// moment of the count, a debugger or a program reading the console, turns
// the wait off. Input must be that console, or
// there is no key to wait for, and the run must show on it, or there is
// nothing to keep.
bool console_closes_with_run()
{
    DWORD process = 0;
    return GetConsoleProcessList(&process, 1) == 1 && is_console(GetStdHandle(STD_INPUT_HANDLE)) &&
           (is_console(GetStdHandle(STD_OUTPUT_HANDLE)) ||
            is_console(GetStdHandle(STD_ERROR_HANDLE)));
}

} // namespace

// The first call of every run: whether the run ends in a listing or a
// message, the wait then comes after it, and the exit keeps its status.
bool open_score_file()
{
    if (console_closes_with_run()) {
        (void)std::atexit(wait_for_key);
    }
    return open_score_file_named(SCORE_FILE);
}

terminal output_terminal()
{
    return standard_output_console() != nullptr ? terminal::utf8 : terminal::none;
}

void write_output(const char *text, std::size_t length)
{
    HANDLE console = standard_output_console();
    if (console == nullptr) {
        write_standard_output(text, length);
    } else if (!write_console(console, text, length)) {
        console_lost = true;
    }
}

bool close_output()
{
    return close_standard_output() && !console_lost;
}
