// NEWCONS.EXE: starts one Windows console program as Explorer does, on a new
// console of its own, for the end-to-end cases, and tells whether it waited
// for a key before its console closed:
//
//   newcons HOW PROGRAM
//
// HOW is one of
//   explorer     the console's own streams, as a double click gives them;
//                the program must wait
//   output-file  standard output and error are ours (files), input the
//                console's; it must not wait
//   input-nul    standard input is NUL; it must not wait
//   input-file   standard input is a file (this program); it must not wait
//   shared       cmd /c PROGRAM on the new console, which the two then
//                share; it must not wait
//
// When it waits, what its console shows goes to our standard output, one
// line a row without trailing blanks, and then one key is typed. Our exit
// code is the program's, or one of the codes below when it waited, or did
// not, against HOW. Needs wine's null graphics driver, or a console that
// works without a display.
#include <algorithm>
#include <cwchar>
#include <iterator>
#include <string>
#include <windows.h>

#include "win_handles.h"

namespace {

constexpr DWORD WAITED_UNASKED = 124; // still running with nothing to wait for
constexpr DWORD ENDED_UNASKED = 125;  // ended before a key was typed
constexpr DWORD KEY_IGNORED = 126;    // still running after the key
constexpr DWORD NOT_RUN = 127;

constexpr DWORD POLL_MS = 100;
// Reading the screen attaches us to the program's console, and the program
// does not wait when it finds another process there as it starts. So nothing
// attaches before it has run this long: a run that does not wait ends within
// milliseconds, and this leaves room for wine's start on a loaded machine.
constexpr DWORD START_MS = 5000;
// How long the screen must stay the same before the program counts as
// waiting: its listing and its prompt come out within a few milliseconds.
constexpr DWORD SETTLE_MS = 700;
// Generous, since wine may start slowly on a loaded machine.
constexpr DWORD LIMIT_MS = 30000;

enum class start { explorer, output_file, input_nul, input_file, shared };

struct start_word {
    const wchar_t *word;
    start how;
};
constexpr start_word START_WORDS[] = {{L"explorer", start::explorer},
                                      {L"output-file", start::output_file},
                                      {L"input-nul", start::input_nul},
                                      {L"input-file", start::input_file},
                                      {L"shared", start::shared}};

bool parse_start(const wchar_t *word, start *how)
{
    const auto *found =
        std::find_if(std::begin(START_WORDS), std::end(START_WORDS),
                     [word](const start_word &w) { return std::wcscmp(word, w.word) == 0; });
    if (found == std::end(START_WORDS)) {
        return false;
    }
    *how = found->how;
    return true;
}

HANDLE open_inheritable(const wchar_t *name)
{
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    return CreateFileW(name, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                       OPEN_EXISTING, 0, nullptr);
}

// The screen of the program's console, or an empty string when it has none
// any more. Rows past the last one written are left out.
std::wstring read_screen(DWORD process)
{
    std::wstring text;
    if (AttachConsole(process) == 0) {
        return text;
    }
    HANDLE screen =
        CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                    nullptr, OPEN_EXISTING, 0, nullptr);
    CONSOLE_SCREEN_BUFFER_INFO info{};
    if (screen != INVALID_HANDLE_VALUE && GetConsoleScreenBufferInfo(screen, &info) != 0) {
        std::wstring row(static_cast<std::size_t>(info.dwSize.X), L' ');
        std::wstring rows;
        for (SHORT y = 0; y <= info.dwCursorPosition.Y; ++y) {
            DWORD got = 0;
            ReadConsoleOutputCharacterW(screen, row.data(), static_cast<DWORD>(row.size()),
                                        COORD{0, y}, &got);
            std::wstring line = row.substr(0, got);
            line.erase(line.find_last_not_of(L' ') + 1);
            rows += line + L'\n';
        }
        text = rows.substr(0, rows.find_last_not_of(L'\n') + 1);
        if (!text.empty()) {
            text += L'\n';
        }
    }
    if (screen != INVALID_HANDLE_VALUE) {
        CloseHandle(screen);
    }
    FreeConsole();
    return text;
}

bool type_key(DWORD process)
{
    if (AttachConsole(process) == 0) {
        return false;
    }
    HANDLE input =
        CreateFileW(L"CONIN$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                    nullptr, OPEN_EXISTING, 0, nullptr);
    INPUT_RECORD key[2]{};
    for (int i = 0; i < 2; ++i) {
        key[i].EventType = KEY_EVENT;
        key[i].Event.KeyEvent.bKeyDown = i == 0 ? TRUE : FALSE;
        key[i].Event.KeyEvent.wRepeatCount = 1;
        key[i].Event.KeyEvent.wVirtualKeyCode = 'X';
        key[i].Event.KeyEvent.uChar.UnicodeChar = L'x';
    }
    DWORD written = 0;
    const bool typed = input != INVALID_HANDLE_VALUE &&
                       WriteConsoleInputW(input, key, 2, &written) != 0 && written == 2;
    if (input != INVALID_HANDLE_VALUE) {
        CloseHandle(input);
    }
    FreeConsole();
    return typed;
}

void write_utf8(HANDLE out, const std::wstring &text)
{
    if (text.empty()) {
        return;
    }
    const int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                         nullptr, 0, nullptr, nullptr);
    std::string bytes(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), bytes.data(), size,
                        nullptr, nullptr);
    DWORD written = 0;
    WriteFile(out, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
}

DWORD exit_code(HANDLE process)
{
    DWORD code = NOT_RUN;
    GetExitCodeProcess(process, &code);
    return code;
}

// Waits until the program's screen has stayed the same for a while, with
// something on it, and returns it; empty when the program ended first.
std::wstring settled_screen(const PROCESS_INFORMATION &child)
{
    if (WaitForSingleObject(child.hProcess, START_MS) == WAIT_OBJECT_0) {
        return L"";
    }
    std::wstring last;
    DWORD unchanged = 0;
    for (DWORD waited = 0; waited < LIMIT_MS; waited += POLL_MS) {
        if (WaitForSingleObject(child.hProcess, POLL_MS) == WAIT_OBJECT_0) {
            return L"";
        }
        std::wstring now = read_screen(child.dwProcessId);
        unchanged = now == last && !now.empty() ? unchanged + POLL_MS : 0;
        last = now;
        if (unchanged >= SETTLE_MS) {
            return now;
        }
    }
    return last;
}

} // namespace

int wmain(int argc, wchar_t **argv)
{
    start how = start::explorer;
    if (argc != 3 || !parse_start(argv[1], &how)) {
        return static_cast<int>(NOT_RUN);
    }
    HANDLE report = GetStdHandle(STD_OUTPUT_HANDLE);
    std::wstring line = L"\"" + std::wstring(argv[2]) + L"\"";
    if (how == start::shared) {
        line = L"cmd.exe /c " + line;
    }
    // wine fills each standard handle left null with the new console's, so
    // only the ones a case changes are handed over; Windows would leave the
    // others null.
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    switch (how) {
    case start::output_file:
        startup.hStdOutput = inheritable(report);
        startup.hStdError = inheritable(GetStdHandle(STD_ERROR_HANDLE));
        break;
    case start::input_nul:
        startup.hStdInput = open_inheritable(L"NUL");
        break;
    case start::input_file: {
        wchar_t self[MAX_PATH];
        GetModuleFileNameW(nullptr, self, MAX_PATH);
        startup.hStdInput = open_inheritable(self);
        break;
    }
    case start::explorer:
    case start::shared:
        break;
    }
    if (how == start::output_file || how == start::input_nul || how == start::input_file) {
        startup.dwFlags = STARTF_USESTDHANDLES;
    }
    // Our own console, if any, must not be shared with the program.
    FreeConsole();
    PROCESS_INFORMATION child{};
    if (CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, CREATE_NEW_CONSOLE, nullptr,
                       nullptr, &startup, &child) == 0) {
        return static_cast<int>(NOT_RUN);
    }
    if (how != start::explorer) {
        if (WaitForSingleObject(child.hProcess, LIMIT_MS) != WAIT_OBJECT_0) {
            write_utf8(report, read_screen(child.dwProcessId));
            TerminateProcess(child.hProcess, WAITED_UNASKED);
            return static_cast<int>(WAITED_UNASKED);
        }
        return static_cast<int>(exit_code(child.hProcess));
    }
    const std::wstring screen = settled_screen(child);
    if (WaitForSingleObject(child.hProcess, 0) == WAIT_OBJECT_0) {
        return static_cast<int>(ENDED_UNASKED);
    }
    write_utf8(report, screen);
    if (!type_key(child.dwProcessId) ||
        WaitForSingleObject(child.hProcess, LIMIT_MS) != WAIT_OBJECT_0) {
        TerminateProcess(child.hProcess, KEY_IGNORED);
        return static_cast<int>(KEY_IGNORED);
    }
    return static_cast<int>(exit_code(child.hProcess));
}
