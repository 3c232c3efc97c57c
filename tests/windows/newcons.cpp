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
// A program that shows its prompt (a last row that ends in " . . .") is
// waiting: what its console then shows goes to our standard output, one
// line a row without trailing blanks, and INPUT is typed on it, one of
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
//   not-keys-at-once
//                the same, all in one write, so that the program finds them
//                queued together; then Enter
//   typed-ahead  x, typed on the console before the program starts, which
//                must not end the wait; then x
//
// Our exit code is the program's, or one of the codes below. Needs wine's
// null graphics driver, or a console that works without a display.
//
// The console is made here and handed to the program, started suspended;
// we leave it before the program runs, keeping handles to its screen and
// input, through which we read and type without being attached, so that
// the program is alone on it whenever it counts. Only a signal needs us on
// the console, and only once the prompt shows, long after the count.
#include <algorithm>
#include <cstddef>
#include <cwchar>
#include <iterator>
#include <string>
#include <vector>
#include <windows.h>

#include "handles.h"

namespace {

constexpr DWORD SIGNAL_REFUSED = 122; // the console would not send the signal
constexpr DWORD ENDED_EARLY = 123;    // ended at an input that is not the key
constexpr DWORD NEVER_PROMPTED = 124; // still running, and no prompt shows
constexpr DWORD ENDED_UNASKED = 125;  // ended before a key was typed
constexpr DWORD KEY_IGNORED = 126;    // still running after the key
constexpr DWORD NOT_RUN = 127;

// Our standard error, as we were given it: once attached to the program's
// console, GetStdHandle would give that console's.
HANDLE our_error;

constexpr DWORD POLL_MS = 20;
constexpr DWORD INPUT_POLL_MS = 10;
// Generous, since wine may start slowly on a loaded machine.
constexpr DWORD LIMIT_MS = 30000;
// How the prompt's row ends, in either of its languages.
constexpr wchar_t PROMPT_END[] = L" . . .";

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
    not_keys_at_once,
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
                                           {L"not-keys-at-once", input::not_keys_at_once},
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
    case input::not_keys_at_once:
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

// What the console's screen shows, through `screen`, a handle to it that
// we kept. Rows past the last one written are left out.
std::wstring read_screen(HANDLE screen)
{
    std::wstring text;
    CONSOLE_SCREEN_BUFFER_INFO info{};
    if (GetConsoleScreenBufferInfo(screen, &info) == 0) {
        return text;
    }
    std::wstring row(static_cast<std::size_t>(info.dwSize.X), L' ');
    std::wstring rows;
    for (SHORT y = 0; y <= info.dwCursorPosition.Y; ++y) {
        DWORD got = 0;
        ReadConsoleOutputCharacterW(screen, row.data(), static_cast<DWORD>(row.size()), COORD{0, y},
                                    &got);
        std::wstring line = row.substr(0, got);
        line.erase(line.find_last_not_of(L' ') + 1);
        rows += line + L'\n';
    }
    text = rows.substr(0, rows.find_last_not_of(L'\n') + 1);
    if (!text.empty()) {
        text += L'\n';
    }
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

// Waits until the program has read all that was typed, still running.
DWORD wait_all_read(HANDLE console, HANDLE process)
{
    for (DWORD waited = 0; pending_input(console) != 0; waited += INPUT_POLL_MS) {
        if (has_ended(process, INPUT_POLL_MS) || waited >= LIMIT_MS) {
            return ENDED_EARLY;
        }
    }
    return 0;
}

// Types `events` one by one, each read by the program before the next,
// which must still be running once each is read; 0 when it was.
DWORD type_each_read(HANDLE console, HANDLE process, const std::vector<INPUT_RECORD> &events)
{
    for (const INPUT_RECORD &event : events) {
        if (!write_input(console, {event})) {
            return NOT_RUN;
        }
        if (const DWORD verdict = wait_all_read(console, process)) {
            return verdict;
        }
    }
    return 0;
}

// The events that are not the key, each read while the program goes on
// waiting, one by one or all queued at once; then Enter, which it must read
// to end.
DWORD type_not_keys(HANDLE console, HANDLE process, bool at_once)
{
    if (at_once) {
        if (!write_input(console, not_keys())) {
            return NOT_RUN;
        }
        if (const DWORD verdict = wait_all_read(console, process)) {
            return verdict;
        }
    } else if (const DWORD verdict = type_each_read(console, process, not_keys())) {
        return verdict;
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

// Set by our own handler, once the signal we sent has reached us.
HANDLE signal_reached_us;

BOOL WINAPI pass_over_signal(DWORD /*signal*/)
{
    (void)SetEvent(signal_reached_us);
    return TRUE;
}

// Sends a signal to every process on the program's console, which we join
// for it, the program having counted long before; 0 when it went out.
DWORD send_signal(DWORD process, DWORD signal)
{
    if (AttachConsole(process) == 0) {
        return ENDED_UNASKED;
    }
    // The signal reaches us too, being on the console, on a thread that
    // wine starts for it. We go on only once that thread has run our
    // handler, so that we never end while it is still starting.
    signal_reached_us = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    SetConsoleCtrlHandler(pass_over_signal, TRUE);
    DWORD verdict = 0;
    if (GenerateConsoleCtrlEvent(signal, 0) == 0) {
        const std::wstring why =
            L"newcons: the console refused the signal, error " + std::to_wstring(GetLastError());
        write_utf8(our_error, why + L"\n");
        verdict = SIGNAL_REFUSED;
    } else if (signal_reached_us != nullptr) {
        (void)WaitForSingleObject(signal_reached_us, LIMIT_MS);
    }
    FreeConsole();
    return verdict;
}

// Types or sends INPUT on the waiting program's console and waits for it to
// end; 0 when it ended as it should.
DWORD give_input(const PROCESS_INFORMATION &child, HANDLE input_handle, input what)
{
    // Typed ahead: first a lone Shift, which the program reads only after
    // whatever it left in its input; read, and the program still waiting,
    // then the key typed ahead was dropped, not taken.
    DWORD verdict = what == input::typed_ahead ? type_each_read(input_handle, child.hProcess,
                                                                {key_event(VK_SHIFT, L'\0', true)})
                                               : 0;
    if (verdict == 0 && (what == input::not_keys || what == input::not_keys_at_once)) {
        verdict = type_not_keys(input_handle, child.hProcess, what == input::not_keys_at_once);
    } else if (verdict == 0 && (what == input::ctrl_c_event || what == input::ctrl_break_event)) {
        verdict = send_signal(child.dwProcessId,
                              what == input::ctrl_c_event ? CTRL_C_EVENT : CTRL_BREAK_EVENT);
    } else if (verdict == 0 && !write_input(input_handle, typed(what))) {
        verdict = NOT_RUN;
    }
    if (verdict == 0 && !has_ended(child.hProcess, LIMIT_MS)) {
        verdict = KEY_IGNORED;
    }
    return verdict;
}

// The console's screen and input, through handles we keep after leaving it.
struct console_handles {
    HANDLE screen = INVALID_HANDLE_VALUE;
    HANDLE input = INVALID_HANDLE_VALUE;
};

// Starts the program on a new console of its own, which holds a key typed
// ahead when `type_ahead` says so: made by us, handed to the program
// started suspended, and left before it runs (see the top of this file).
bool start_on_own_console(wchar_t *line, STARTUPINFOW *startup, bool type_ahead,
                          console_handles *kept, PROCESS_INFORMATION *child)
{
    if (AllocConsole() == 0) {
        return false;
    }
    kept->screen = open_console(L"CONOUT$");
    kept->input = open_console(L"CONIN$");
    // The streams a case leaves alone are the new console's.
    if ((startup->dwFlags & STARTF_USESTDHANDLES) != 0) {
        for (HANDLE *stream : {&startup->hStdInput, &startup->hStdOutput, &startup->hStdError}) {
            if (*stream == nullptr) {
                *stream = inheritable(stream == &startup->hStdInput ? kept->input : kept->screen);
            }
        }
    }
    const bool ready = kept->screen != INVALID_HANDLE_VALUE &&
                       kept->input != INVALID_HANDLE_VALUE &&
                       (!type_ahead || write_input(kept->input, stroke('X', L'x')));
    const bool started =
        ready && CreateProcessW(nullptr, line, nullptr, nullptr, TRUE, CREATE_SUSPENDED, nullptr,
                                nullptr, startup, child) != 0;
    FreeConsole();
    return started && ResumeThread(child->hThread) != static_cast<DWORD>(-1);
}

DWORD exit_code(HANDLE process)
{
    DWORD code = NOT_RUN;
    GetExitCodeProcess(process, &code);
    return code;
}

bool ends_with_prompt(const std::wstring &screen)
{
    const std::size_t size = std::size(PROMPT_END) - 1;
    return screen.size() > size && screen.compare(screen.size() - size - 1, size, PROMPT_END) == 0;
}

// The program's screen once its prompt shows; empty when it ended first, or
// never prompted.
std::wstring prompted_screen(const PROCESS_INFORMATION &child, HANDLE screen)
{
    for (DWORD waited = 0; waited < LIMIT_MS; waited += POLL_MS) {
        if (has_ended(child.hProcess, POLL_MS)) {
            return L"";
        }
        std::wstring now = read_screen(screen);
        if (ends_with_prompt(now)) {
            return now;
        }
    }
    return L"";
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
    // Only the streams a case changes are set here; the others are the new
    // console's (start_on_own_console).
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
    console_handles kept;
    if (!start_on_own_console(line.data(), &startup, what == input::typed_ahead, &kept, &child)) {
        if (child.hProcess != nullptr) {
            TerminateProcess(child.hProcess, NOT_RUN);
        }
        return static_cast<int>(NOT_RUN);
    }
    // Ended with no prompt, it did not wait.
    const std::wstring screen = prompted_screen(child, kept.screen);
    if (screen.empty()) {
        if (!has_ended(child.hProcess)) {
            TerminateProcess(child.hProcess, NEVER_PROMPTED);
            return static_cast<int>(NEVER_PROMPTED);
        }
        return static_cast<int>(exit_code(child.hProcess));
    }
    write_utf8(report, screen);
    const DWORD verdict = give_input(child, kept.input, what);
    if (verdict != 0) {
        TerminateProcess(child.hProcess, verdict);
        return static_cast<int>(verdict);
    }
    return static_cast<int>(exit_code(child.hProcess));
}
