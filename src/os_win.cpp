// Windows: the file system already matches names without regard to case, and
// the C runtime's text streams write CR LF. A console is written in UTF-16,
// so that names show as the PC drew them whatever its code page; the pipe
// that a Git Bash, MSYS2 or Cygwin terminal gives in its place is a terminal
// too, and gets them in UTF-8.
//
// Started from Explorer, the program gets a console of its own that closes
// the moment it ends, taking the listing with it; on such a console alone,
// once the run has shown something on it, it waits for a key before it ends.
// There, and only there, the run gets a line of its own, in the user's
// language, where its listing or its message leaves a player guessing:
// what the file is when it is not a table the game wrote, and what to do.
#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <io.h>
#include <iterator>
#include <windows.h>

#include "listing.h"
#include "os_stdio.h"
#include "platform.h"
#include "score_table.h"

namespace {

constexpr wchar_t CONSOLE_LINE_END[] = L"\r\n";
// In the user's language where it is Dutch, as the system's own prompts
// are; in English otherwise. The program's messages keep their words.
constexpr wchar_t KEY_PROMPT_ENGLISH[] = L"Press any key to close this window . . .";
constexpr wchar_t KEY_PROMPT_DUTCH[] =
    L"Druk op een willekeurige toets om dit venster te sluiten . . .";
// A double-click on the program where it was unpacked finds no score file.
constexpr wchar_t PLACE_HINT_ENGLISH[] =
    L"Put gremsel.exe in the game's folder, beside MORVAX.TOP, and start it there.\r\n";
constexpr wchar_t PLACE_HINT_DUTCH[] =
    L"Zet gremsel.exe in de map van het spel, naast MORVAX.TOP, en start het daar.\r\n";
// Where a folder has the file's name. Each line of these fits the
// console's 80 columns, broken where a reader pauses.
constexpr wchar_t FOLDER_HINT_ENGLISH[] =
    L"MORVAX.TOP here is a folder, not a file. Put gremsel.exe in the game's folder,\r\n"
    L"beside the file MORVAX.TOP, and start it there.\r\n";
constexpr wchar_t FOLDER_HINT_DUTCH[] =
    L"MORVAX.TOP is hier een map, geen bestand.\r\n"
    L"Zet gremsel.exe in de map van het spel, naast het bestand MORVAX.TOP,\r\n"
    L"en start het daar.\r\n";
// A file that is there, and that the player's account may not read.
constexpr wchar_t NOT_ALLOWED_ENGLISH[] =
    L"gremsel.exe was not allowed to read the score file.\r\n"
    L"Copy it to a folder you can open, such as Documents, put gremsel.exe beside\r\n"
    L"the copy and start it there.\r\n";
constexpr wchar_t NOT_ALLOWED_DUTCH[] =
    L"gremsel.exe mocht het scorebestand niet lezen.\r\n"
    L"Kopieer het naar een map die je kunt openen, zoals Documenten, zet\r\n"
    L"gremsel.exe naast de kopie en start het daar.\r\n";
// A file the game did not write as it is: not one record, or a count the
// game never writes. The listing shows what it lists all the same.
constexpr wchar_t DAMAGED_ENGLISH[] =
    L"This score file is incomplete or damaged.\r\n"
    L"The game does not write a file like this. If you have an earlier copy of it,\r\n"
    L"put that in the game's folder in its place.\r\n";
constexpr wchar_t DAMAGED_DUTCH[] =
    L"Dit scorebestand is onvolledig of beschadigd.\r\n"
    L"Zo'n bestand schrijft het spel niet. Heb je er een eerdere kopie van, zet die\r\n"
    L"dan in plaats hiervan in de map van het spel.\r\n";
// An empty table shows nothing, which a player cannot tell from a failure.
constexpr wchar_t EMPTY_TABLE_ENGLISH[] =
    L"The score file has no scores yet.\r\n"
    L"Play the game to set a score, then start gremsel.exe again.\r\n";
constexpr wchar_t EMPTY_TABLE_DUTCH[] =
    L"Het scorebestand bevat nog geen scores.\r\n"
    L"Speel het spel om een score te halen en start gremsel.exe daarna opnieuw.\r\n";

// Why the open failed, as far as the name tells: no such entry, a folder,
// or a file there that the account may not read.
enum class open_refusal { missing, folder, not_allowed };

// What the run put on the console and what it came to, for the wait at its
// end: the lister tells the outcome (note_outcome), and the edge learns the
// rest as it opens the file and writes.
struct console_run {
    // The listing, even an empty one, or a message went to the console:
    // only then is there anything on it to keep.
    bool wrote_to_console = false;
    open_refusal refusal = open_refusal::missing;
    // The file's size when it was opened.
    LONGLONG file_size = -1;
    run_outcome outcome = {run_step::none, nullptr, 0};
    // The count of the table the lister read, kept as it told it.
    int count = 0;
};
console_run run;
// Set by a console control signal during the wait.
HANDLE wait_ended;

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

// Git Bash, MSYS2 and Cygwin's terminal (mintty) hand a program a named pipe
// of their own, \msys-<key>-pty<n>-to-master or \cygwin-<key>-pty<n>-to-master,
// where a console would be: a terminal all the same, one that takes UTF-8,
// as those terminals do unless set otherwise.
constexpr wchar_t MSYS_PIPE_START[] = L"\\msys-";
constexpr wchar_t CYGWIN_PIPE_START[] = L"\\cygwin-";
constexpr wchar_t PTY_PIPE_PART[] = L"-pty";
constexpr wchar_t PTY_PIPE_END[] = L"-to-master";
constexpr std::size_t PIPE_NAME_CAPACITY = MAX_PATH;

// The name of the pipe `handle` is, when it is one, as a terminated string;
// empty otherwise. The system writes it unterminated after its length.
void pipe_name(HANDLE handle, wchar_t (&name)[PIPE_NAME_CAPACITY + 1])
{
    name[0] = L'\0';
    alignas(FILE_NAME_INFO) unsigned char info[sizeof(FILE_NAME_INFO) + sizeof name];
    if (GetFileType(handle) != FILE_TYPE_PIPE ||
        GetFileInformationByHandleEx(handle, FileNameInfo, info, sizeof info) == 0) {
        return;
    }
    DWORD bytes = 0;
    std::memcpy(&bytes, info + offsetof(FILE_NAME_INFO, FileNameLength), sizeof bytes);
    const std::size_t length = std::min<std::size_t>(bytes / sizeof(wchar_t), PIPE_NAME_CAPACITY);
    std::memcpy(name, info + offsetof(FILE_NAME_INFO, FileName), length * sizeof(wchar_t));
    name[length] = L'\0';
}

bool is_terminal_pipe(HANDLE handle)
{
    wchar_t name[PIPE_NAME_CAPACITY + 1];
    pipe_name(handle, name);
    if (std::wcsncmp(name, MSYS_PIPE_START, length_of(MSYS_PIPE_START)) != 0 &&
        std::wcsncmp(name, CYGWIN_PIPE_START, length_of(CYGWIN_PIPE_START)) != 0) {
        return false;
    }
    const wchar_t *pty = std::wcsstr(name, PTY_PIPE_PART);
    return pty != nullptr && std::wcsstr(pty, PTY_PIPE_END) != nullptr;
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
    // Flags 0: Windows refuses every other but MB_ERR_INVALID_CHARS with
    // CP_UTF8 (MB_PRECOMPOSED among them), where wine takes them.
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

// Keys that change what other keys mean, or the system's own, do not count
// as the key pressed alone: Alt+Tab back to the window must not close it.
constexpr WORD NOT_THE_KEY[] = {VK_SHIFT,   VK_CONTROL, VK_MENU,   VK_LWIN, VK_RWIN,
                                VK_CAPITAL, VK_NUMLOCK, VK_SCROLL, VK_APPS};

bool is_the_key(const INPUT_RECORD &event)
{
    if (event.EventType != KEY_EVENT || event.Event.KeyEvent.bKeyDown == 0) {
        return false;
    }
    const WORD key = event.Event.KeyEvent.wVirtualKeyCode;
    return std::find(std::begin(NOT_THE_KEY), std::end(NOT_THE_KEY), key) == std::end(NOT_THE_KEY);
}

// A console control signal ends the wait as a key does, and the exit keeps
// the run's status: a CTRL_C_EVENT that another program sends (a case
// shows it) and, as Windows documents them, Ctrl+Break, which is always a
// signal, and the window's close button (wine sends neither, so no case
// shows them). A typed Ctrl+C comes as a key, with processed input off.
BOOL WINAPI end_wait(DWORD signal)
{
    (void)SetEvent(wait_ended);
    if (signal == CTRL_CLOSE_EVENT) {
        // Windows ends the process as soon as this returns; the exit, with
        // the run's status, is to come first.
        Sleep(INFINITE);
    }
    return TRUE;
}

// The text in the user's language where it is Dutch, in English otherwise.
template <std::size_t ENGLISH, std::size_t DUTCH>
void write_in_user_language(HANDLE screen, const wchar_t (&english)[ENGLISH],
                            const wchar_t (&dutch)[DUTCH])
{
    if (PRIMARYLANGID(GetUserDefaultUILanguage()) == LANG_DUTCH) {
        (void)write_console_units(screen, dutch, length_of(dutch));
    } else {
        (void)write_console_units(screen, english, length_of(english));
    }
}

// The score file as the game writes it: one record, its count in range.
bool is_table_as_written()
{
    return run.file_size == static_cast<LONGLONG>(SCORE_TABLE_SIZE) &&
           run.outcome.arrived == SCORE_TABLE_SIZE && run.count >= 0 && run.count <= MAX_ENTRIES;
}

// The line of the console's own after the run's listing or message, if the
// run needs one: after a failed open, why; after a listing, what the file
// is when the listing alone would not say. A failed read or write says all
// it can.
void write_outcome_line(HANDLE screen)
{
    if (run.outcome.failed == run_step::open) {
        if (run.refusal == open_refusal::folder) {
            write_in_user_language(screen, FOLDER_HINT_ENGLISH, FOLDER_HINT_DUTCH);
        } else if (run.refusal == open_refusal::not_allowed) {
            write_in_user_language(screen, NOT_ALLOWED_ENGLISH, NOT_ALLOWED_DUTCH);
        } else {
            write_in_user_language(screen, PLACE_HINT_ENGLISH, PLACE_HINT_DUTCH);
        }
    } else if (run.outcome.failed != run_step::none) {
        return;
    } else if (!is_table_as_written()) {
        write_in_user_language(screen, DAMAGED_ENGLISH, DAMAGED_DUTCH);
    } else if (run.count == 0) {
        write_in_user_language(screen, EMPTY_TABLE_ENGLISH, EMPTY_TABLE_DUTCH);
    }
}

// Through CONOUT$, the console's own screen, which is the program's alone
// and the one the player sees, wherever standard output went. Keys typed
// before the prompt, a Ctrl+C among them, are dropped. A signal is taken
// from before the prompt on and stays set, so that none is lost, whenever
// it comes; the wait ends on whichever comes first, a key or a signal.
void wait_for_key()
{
    if (!run.wrote_to_console) {
        return;
    }
    HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
    DWORD mode = 0;
    if (GetConsoleMode(input, &mode) != 0) {
        (void)SetConsoleMode(input, mode & ~static_cast<DWORD>(ENABLE_PROCESSED_INPUT));
    }
    // Without the event (a system out of handles), the wait is for a key
    // alone.
    wait_ended = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    (void)SetConsoleCtrlHandler(end_wait, TRUE);
    // Before the prompt shows: a key pressed once it shows is kept.
    (void)FlushConsoleInputBuffer(input);
    HANDLE screen =
        CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                    nullptr, OPEN_EXISTING, 0, nullptr);
    if (screen != INVALID_HANDLE_VALUE) {
        write_outcome_line(screen);
        write_in_user_language(screen, KEY_PROMPT_ENGLISH, KEY_PROMPT_DUTCH);
        CloseHandle(screen);
    }
    HANDLE const waits[] = {input, wait_ended};
    const DWORD count = wait_ended != nullptr ? 2 : 1;
    INPUT_RECORD event{};
    DWORD events = 0;
    while (WaitForMultipleObjects(count, waits, FALSE, INFINITE) == WAIT_OBJECT_0 &&
           ReadConsoleInputW(input, &event, 1, &events) != 0 && events == 1) {
        if (is_the_key(event)) {
            return;
        }
    }
}

// A console made for this run has no other process on it; the count is
// taken first, before anything else could attach. Any process attached at
// the moment of the count, a debugger or a program reading the console,
// turns the wait off. Input must be that console, or there is no key to
// wait for.
bool console_closes_with_run()
{
    DWORD process = 0;
    return GetConsoleProcessList(&process, 1) == 1 && is_console(GetStdHandle(STD_INPUT_HANDLE));
}

// What stands under the name, when the open failed: only its attributes
// are asked, never its bytes.
open_refusal refusal_of_open()
{
    const DWORD attributes = GetFileAttributesA(SCORE_FILE);
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        return open_refusal::missing;
    }
    return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? open_refusal::folder
                                                        : open_refusal::not_allowed;
}

} // namespace

// Whether the run ends in a listing or a message, the wait comes after it,
// from the exit, which keeps the run's status.
void begin_run()
{
    if (console_closes_with_run()) {
        (void)std::atexit(wait_for_key);
    }
}

// The C runtime refuses to open a directory, as DOS does.
bool open_score_file()
{
    std::FILE *stream = std::fopen(SCORE_FILE, "rb");
    if (stream == nullptr) {
        run.refusal = refusal_of_open();
        return false;
    }
    // A size the system will not tell is no record's.
    run.file_size = std::max<LONGLONG>(_filelengthi64(_fileno(stream)), 0);
    use_score_stream(stream);
    return true;
}

// A write that fails after the table was read keeps what the read gave,
// with the failure: its message says all there is.
void note_outcome(const run_outcome &outcome)
{
    if (outcome.table != nullptr) {
        run.count = outcome.table->count;
    }
    run.outcome = outcome;
}

terminal output_terminal()
{
    const bool shown =
        standard_output_console() != nullptr || is_terminal_pipe(GetStdHandle(STD_OUTPUT_HANDLE));
    return shown ? terminal::utf8 : terminal::none;
}

void write_output(const char *text, std::size_t length)
{
    HANDLE console = standard_output_console();
    if (console == nullptr) {
        // Not retried or reported here: the stream's error flag keeps a
        // failure for close_output.
        (void)std::fwrite(text, 1, length, stdout);
        return;
    }
    run.wrote_to_console = true;
    if (!write_console(console, text, length)) {
        mark_output_lost();
    }
}

void write_error(const char *text, std::size_t length)
{
    run.wrote_to_console = run.wrote_to_console || is_console(GetStdHandle(STD_ERROR_HANDLE));
    (void)std::fwrite(text, 1, length, stderr);
}
