// Windows: the file system already matches names without regard to case, and
// the C runtime's text streams write CR LF. A console is written in UTF-16,
// so that names show as the PC drew them whatever its code page.
#include <cstddef>
#include <windows.h>

#include "os_stdio.h"
#include "platform.h"
#include "score_table.h"

namespace {

// What one WriteConsoleW call is handed at most. UTF-8 never takes fewer
// bytes than UTF-16 takes units, so a piece of this many bytes fits.
constexpr std::size_t CONSOLE_PIECE = 256;
constexpr wchar_t CONSOLE_LINE_END[] = L"\r\n";
constexpr unsigned char UTF8_CONTINUATION_MASK = 0xC0;
constexpr unsigned char UTF8_CONTINUATION = 0x80;

bool console_lost;

// Only a console interprets what it is sent. _isatty is also true for NUL
// and serial ports, which are character devices but show nothing.
HANDLE standard_output_console()
{
    HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE);
    DWORD mode = 0;
    return GetConsoleMode(output, &mode) != 0 ? output : nullptr;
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

bool is_continuation(char c)
{
    return (static_cast<unsigned char>(c) & UTF8_CONTINUATION_MASK) == UTF8_CONTINUATION;
}

// UTF-8 text without line feeds, converted in pieces that end where a
// character does.
bool write_console_text(HANDLE console, const char *text, std::size_t length)
{
    while (length > 0) {
        std::size_t piece = length < CONSOLE_PIECE ? length : CONSOLE_PIECE;
        while (piece < length && is_continuation(text[piece])) {
            --piece;
        }
        wchar_t units[CONSOLE_PIECE];
        const int count = MultiByteToWideChar(CP_UTF8, 0, text, static_cast<int>(piece), units,
                                              static_cast<int>(CONSOLE_PIECE));
        if (count <= 0 || !write_console_units(console, units, static_cast<std::size_t>(count))) {
            return false;
        }
        text += piece;
        length -= piece;
    }
    return true;
}

// As a text stream would: each LF goes out as CR LF.
bool write_console(HANDLE console, const char *text, std::size_t length)
{
    const char *end = text + length;
    while (text < end) {
        const char *stop = text;
        while (stop < end && *stop != '\n') {
            ++stop;
        }
        if (!write_console_text(console, text, static_cast<std::size_t>(stop - text)) ||
            (stop < end && !write_console_units(console, CONSOLE_LINE_END,
                                                sizeof CONSOLE_LINE_END / sizeof(wchar_t) - 1))) {
            return false;
        }
        text = stop < end ? stop + 1 : end;
    }
    return true;
}

} // namespace

bool open_score_file()
{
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
