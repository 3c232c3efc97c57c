// NEWCONS.EXE: starts one Windows console program as Explorer does, on a new
// console of its own, for the end-to-end cases, and tells whether it waited
// for a key before its console closed:
//
//   newcons HOW PROGRAM [INPUT]
//
// HOW is one of
//   explorer     the console's own streams, as a double click gives them
//   output-file  standard output and error are ours (files), input the
//                console's
//   stdout-file  standard output is ours (a file), input and standard error
//                the console's
//   input-nul    standard input is NUL
//   input-file   standard input is a file (this program)
//   shared       cmd /c PROGRAM on the new console, which the two then share
//
// A program still running after START_MS is waiting: what its console then
// shows goes to our standard output, one line a row without trailing
// blanks, and INPUT is typed on it, one of
//   x, enter, esc, tab, backspace
//                that key (x when INPUT is left out)
//   ctrl-c, ctrl-break
//                that key as the console's input, not as a signal
//   ctrl-c-event, ctrl-break-event
//                that signal, sent to every process on the console (wine 8
//                refuses to send CTRL_BREAK_EVENT, so no case asks for it)
//   not-keys     one by one, each of which must be read while the program
//                goes on waiting: mouse, focus, menu and buffer-size events,
//                each modifier and lock key alone, the Windows and Menu
//                keys, and a key's release; then Enter
//   typed-ahead  x, typed on the console before the program starts, which
//                must not end the wait; then x
//
// Our exit code is the program's, or one of the codes below. Needs wine's
// null graphics driver, or a console that works without a display.
#include <algorithm>
#include <cstddef>
#include <cwchar>
#include <iterator>
#include <string>
#include <vector>
#include <windows.h>

#include "win_handles.h"

namespace {

constexpr DWORD SIGNAL_REFUSED = 122; // the console would not send the signal
constexpr DWORD ENDED_EARLY = 123;    // ended at an input that is not the key
constexpr DWORD ENDED_UNASKED = 125;  // ended before a key was typed
constexpr DWORD KEY_IGNORED = 126;    // still running after the key
constexpr DWORD NOT_RUN = 127;

// Our standard error, as we were given it: once attached to the program's
// console, GetStdHandle would give that console's.
HANDLE our_error;

constexpr DWORD POLL_MS = 100;
constexpr DWORD INPUT_POLL_MS = 10;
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

enum class start { explorer, output_file, stdout_file, input_nul, input_file, shared };
enum class input {
    x,
    enter,
    esc,
    tab,
    backspace,
    ctrl_c,
    ctrl_break,
    ctrl_c_event,
    ctrl_break_event,
    not_keys,
    typed_ahead
};

template <typename Value>
struct word_for {
    const wchar_t *word;
    Value value;
};
constexpr word_for<start> START_WORDS[] = {
    {L"explorer", start::explorer},       {L"output-file", start::output_file},
    {L"stdout-file", start::stdout_file}, {L"input-nul", start::input_nul},
    {L"input-file", start::input_file},   {L"shared", start::shared}};
constexpr word_for<input> INPUT_WORDS[] = {{L"x", input::x},
                                           {L"enter", input::enter},
                                           {L"esc", input::esc},
                                           {L"tab", input::tab},
                                           {L"backspace", input::backspace},
                                           {L"ctrl-c", input::ctrl_c},
                                           {L"ctrl-break", input::ctrl_break},
                                           {L"ctrl-c-event", input::ctrl_c_event},
                                           {L"ctrl-break-event", input::ctrl_break_event},
                                           {L"not-keys", input::not_keys},
                                           {L"typed-ahead", input::typed_ahead}};

template <typename Value, std::size_t N>
bool parse_word(const wchar_t *word, const word_for<Value> (&words)[N], Value *value)
{
    const auto *found = std::find_if(std::begin(words), std::end(words), [word](const auto &w) {
        return std::wcscmp(word, w.word) == 0;
    });
    if (found == std::end(words)) {
        return false;
    }
    *value = found->value;
    return true;
}

INPUT_RECORD key_event(WORD key, wchar_t character, bool down, DWORD state = 0)
{
    INPUT_RECORD event{};
    event.EventType = KEY_EVENT;
    event.Event.KeyEvent.bKeyDown = down ? TRUE : FALSE;
    event.Event.KeyEvent.wRepeatCount = 1;
    event.Event.KeyEvent.wVirtualKeyCode = key;
    event.Event.KeyEvent.uChar.UnicodeChar = character;
    event.Event.KeyEvent.dwControlKeyState = state;
    return event;
}

// A key pressed and released.
std::vector<INPUT_RECORD> stroke(WORD key, wchar_t character, DWORD state = 0)
{
    return {key_event(key, character, true, state), key_event(key, character, false, state)};
}

// Keys that do not count pressed alone: the modifiers, the locks, the
// Windows keys and the Menu key.
constexpr WORD LONE_KEYS[] = {VK_SHIFT,   VK_CONTROL, VK_MENU,   VK_LWIN, VK_RWIN,
                              VK_CAPITAL, VK_NUMLOCK, VK_SCROLL, VK_APPS};

// What the program must read and go on waiting after, in turn.
std::vector<INPUT_RECORD> not_keys()
{
    std::vector<INPUT_RECORD> events(4);
    events[0].EventType = MOUSE_EVENT;
    events[0].Event.MouseEvent.dwMousePosition = COORD{2, 1};
    events[0].Event.MouseEvent.dwButtonState = FROM_LEFT_1ST_BUTTON_PRESSED;
    events[1].EventType = FOCUS_EVENT;
    events[1].Event.FocusEvent.bSetFocus = TRUE;
    events[2].EventType = MENU_EVENT;
    events[3].EventType = WINDOW_BUFFER_SIZE_EVENT;
    events[3].Event.WindowBufferSizeEvent.dwSize = COORD{100, 40};
    for (WORD key : LONE_KEYS) {
        events.push_back(key_event(key, L'\0', true));
    }
    events.push_back(key_event('X', L'x', false));
    return events;
}

// The records that INPUT types as one; empty for a signal.
std::vector<INPUT_RECORD> typed(input what)
{
    switch (what) {
    case input::enter:
        return stroke(VK_RETURN, L'\r');
    case input::esc:
        return stroke(VK_ESCAPE, L'\x1b');
    case input::tab:
        return stroke(VK_TAB, L'\t');
    case input::backspace:
        return stroke(VK_BACK, L'\b');
    case input::ctrl_c:
        return stroke('C', L'\x03', LEFT_CTRL_PRESSED);
    case input::ctrl_break:
        return stroke(VK_CANCEL, L'\0', LEFT_CTRL_PRESSED);
    case input::ctrl_c_event:
    case input::ctrl_break_event:
        return {};
    case input::x:
    case input::not_keys:
    case input::typed_ahead:
        break;
    }
    return stroke('X', L'x');
}

HANDLE open_console(const wchar_t *name)
{
    return CreateFileW(name, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                       nullptr, OPEN_EXISTING, 0, nullptr);
}

bool write_input(HANDLE console, const std::vector<INPUT_RECORD> &events)
{
    DWORD written = 0;
    return WriteConsoleInputW(console, events.data(), static_cast<DWORD>(events.size()),
                              &written) != 0 &&
           written == events.size();
}

DWORD pending_input(HANDLE console)
{
    DWORD events = 0;
    GetNumberOfConsoleInputEvents(console, &events);
    return events;
}

// The screen of the program's console, or an empty string when it has none
// any more. Rows past the last one written are left out.
std::wstring read_screen(DWORD process)
{
    std::wstring text;
    if (AttachConsole(process) == 0) {
        return text;
    }
    HANDLE screen = open_console(L"CONOUT$");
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

bool has_ended(HANDLE process, DWORD wait_ms = 0)
{
    return WaitForSingleObject(process, wait_ms) == WAIT_OBJECT_0;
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

// Types the events one by one, each read by the program before the next,
// which must still be running once each is read; then Enter, which it
// must read to end.
DWORD type_not_keys(HANDLE console, HANDLE process)
{
    for (const INPUT_RECORD &event : not_keys()) {
        if (!write_input(console, {event})) {
            return NOT_RUN;
        }
        for (DWORD waited = 0; pending_input(console) != 0; waited += INPUT_POLL_MS) {
            if (has_ended(process, INPUT_POLL_MS) || waited >= LIMIT_MS) {
                return ENDED_EARLY;
            }
        }
    }
    // The key's press alone, so that nothing is left unread after it.
    if (!write_input(console, {key_event(VK_RETURN, L'\r', true)})) {
        return NOT_RUN;
    }
    if (!has_ended(process, LIMIT_MS)) {
        return KEY_IGNORED;
    }
    // The console is still ours: an Enter left unread means that the
    // program ended at the release before it.
    return pending_input(console) == 0 ? 0 : ENDED_EARLY;
}

BOOL WINAPI pass_over_signal(DWORD /*signal*/)
{
    return TRUE;
}

// Types or sends INPUT; 0 when it went out, and for not-keys when the
// program read each of them in turn.
DWORD send_input(HANDLE console, HANDLE process, input what)
{
    if (what == input::not_keys) {
        return type_not_keys(console, process);
    }
    if (what == input::ctrl_c_event || what == input::ctrl_break_event) {
        // The signal reaches us too, being on the console.
        SetConsoleCtrlHandler(pass_over_signal, TRUE);
        const DWORD signal = what == input::ctrl_c_event ? CTRL_C_EVENT : CTRL_BREAK_EVENT;
        if (GenerateConsoleCtrlEvent(signal, 0) == 0) {
            const std::wstring why = L"newcons: the console refused the signal, error " +
                                     std::to_wstring(GetLastError());
            write_utf8(our_error, why + L"\n");
            return SIGNAL_REFUSED;
        }
        return 0;
    }
    return write_input(console, typed(what)) ? 0 : NOT_RUN;
}

// Types INPUT on the waiting program's console and waits for it to end;
// 0 when it ended as it should.
DWORD give_input(const PROCESS_INFORMATION &child, input what)
{
    if (AttachConsole(child.dwProcessId) == 0) {
        return ENDED_UNASKED;
    }
    HANDLE console = open_console(L"CONIN$");
    DWORD verdict =
        console == INVALID_HANDLE_VALUE ? NOT_RUN : send_input(console, child.hProcess, what);
    if (verdict == 0 && !has_ended(child.hProcess, LIMIT_MS)) {
        verdict = KEY_IGNORED;
    }
    if (console != INVALID_HANDLE_VALUE) {
        CloseHandle(console);
    }
    FreeConsole();
    return verdict;
}

// Starts the program on a new console that already holds a key typed
// ahead: made by us, handed to the program started suspended, and left
// before it runs, so that it is alone on the console when it takes its
// count, as on a console of its own.
bool start_typed_ahead(wchar_t *line, STARTUPINFOW *startup, PROCESS_INFORMATION *child)
{
    if (AllocConsole() == 0) {
        return false;
    }
    HANDLE console = open_console(L"CONIN$");
    const bool typed_all =
        console != INVALID_HANDLE_VALUE && write_input(console, stroke('X', L'x'));
    if (console != INVALID_HANDLE_VALUE) {
        CloseHandle(console);
    }
    const bool started =
        typed_all && CreateProcessW(nullptr, line, nullptr, nullptr, TRUE, CREATE_SUSPENDED,
                                    nullptr, nullptr, startup, child) != 0;
    FreeConsole();
    return started && ResumeThread(child->hThread) != static_cast<DWORD>(-1);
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
    std::wstring last;
    DWORD unchanged = 0;
    for (DWORD waited = 0; waited < LIMIT_MS; waited += POLL_MS) {
        if (has_ended(child.hProcess, POLL_MS)) {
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
    input what = input::x;
    if ((argc != 3 && argc != 4) || !parse_word(argv[1], START_WORDS, &how) ||
        (argc == 4 && !parse_word(argv[3], INPUT_WORDS, &what))) {
        return static_cast<int>(NOT_RUN);
    }
    HANDLE report = GetStdHandle(STD_OUTPUT_HANDLE);
    our_error = GetStdHandle(STD_ERROR_HANDLE);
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
        startup.hStdError = inheritable(GetStdHandle(STD_ERROR_HANDLE));
        [[fallthrough]];
    case start::stdout_file:
        startup.hStdOutput = inheritable(report);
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
    if (how != start::explorer && how != start::shared) {
        startup.dwFlags = STARTF_USESTDHANDLES;
    }
    // Our own console, if any, must not be shared with the program.
    FreeConsole();
    PROCESS_INFORMATION child{};
    const bool started =
        what == input::typed_ahead
            ? start_typed_ahead(line.data(), &startup, &child)
            : CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, CREATE_NEW_CONSOLE,
                             nullptr, nullptr, &startup, &child) != 0;
    if (!started) {
        if (child.hProcess != nullptr) {
            TerminateProcess(child.hProcess, NOT_RUN);
        }
        return static_cast<int>(NOT_RUN);
    }
    // Ended by now, it did not wait.
    if (has_ended(child.hProcess, START_MS)) {
        return static_cast<int>(exit_code(child.hProcess));
    }
    const std::wstring screen = settled_screen(child);
    if (has_ended(child.hProcess)) {
        return static_cast<int>(exit_code(child.hProcess));
    }
    write_utf8(report, screen);
    const DWORD verdict = give_input(child, what);
    if (verdict != 0) {
        TerminateProcess(child.hProcess, verdict);
        return static_cast<int>(verdict);
    }
    return static_cast<int>(exit_code(child.hProcess));
}
