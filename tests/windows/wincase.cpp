// WINCASE.EXE: runs one Windows program for the end-to-end cases with its
// standard output where the case needs it:
//
//   wincase PROGRAM [ARGUMENTS]
//   wincase --pipe NAME PROGRAM [ARGUMENTS]
//   wincase --file NAME PROGRAM [ARGUMENTS]
//
// The first puts it on a console handle that takes no writes, so that the
// program's writes to its console fail: the console's input, CONIN$, for
// which GetConsoleMode answers as for any console and WriteConsoleW refuses.
// It needs a console: under wine, a terminal on standard output. The second
// puts it on a named pipe \\.\pipe\NAME, as a Git Bash terminal does, and
// passes on what comes through it to our own standard output. The third
// puts it on a new file C:\NAME, at the root of a drive, which the system
// names \NAME, as it names a pipe; once the program has ended, what the file
// holds is passed on to our standard output, and the file removed. Standard
// input and standard error are passed on; the program's exit code is ours.
#include <cwchar>
#include <string>
#include <windows.h>

#include "handles.h"

namespace {

constexpr DWORD NOT_RUN = 127;

// The arguments after ours, quoted for CreateProcessW as the C runtime
// splits them again.
std::wstring child_command_line(int argc, wchar_t **argv)
{
    std::wstring line;
    for (int i = 1; i < argc; ++i) {
        if (i > 1) {
            line += L' ';
        }
        line += L'"';
        for (const wchar_t *c = argv[i]; *c != L'\0'; ++c) {
            if (*c == L'"') {
                line += L'\\';
            }
            line += *c;
        }
        line += L'"';
    }
    return line;
}

constexpr wchar_t PIPE_OPTION[] = L"--pipe";
constexpr wchar_t FILE_OPTION[] = L"--file";
constexpr DWORD PIPE_BUFFER_BYTES = 4096;

// Starts the program of `argv` (from `first` on) with `output` as its
// standard output; nullptr when it cannot.
HANDLE start_program(int argc, wchar_t **argv, int first, HANDLE output)
{
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = inheritable(GetStdHandle(STD_INPUT_HANDLE));
    startup.hStdOutput = output;
    startup.hStdError = inheritable(GetStdHandle(STD_ERROR_HANDLE));
    std::wstring line = child_command_line(argc - first + 1, argv + first - 1);
    PROCESS_INFORMATION child{};
    if (CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup,
                       &child) == 0) {
        return nullptr;
    }
    CloseHandle(child.hThread);
    return child.hProcess;
}

int exit_code_of(HANDLE process)
{
    WaitForSingleObject(process, INFINITE);
    DWORD code = NOT_RUN;
    GetExitCodeProcess(process, &code);
    return static_cast<int>(code);
}

int run_on_refusing_console(int argc, wchar_t **argv)
{
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    HANDLE console_input =
        CreateFileW(L"CONIN$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                    &inherit, OPEN_EXISTING, 0, nullptr);
    if (console_input == INVALID_HANDLE_VALUE) {
        return static_cast<int>(NOT_RUN);
    }
    HANDLE process = start_program(argc, argv, 1, console_input);
    return process == nullptr ? static_cast<int>(NOT_RUN) : exit_code_of(process);
}

// Passes on what `from` holds to our standard output.
bool pass_on(HANDLE from)
{
    HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
    char chunk[PIPE_BUFFER_BYTES];
    DWORD got = 0;
    while (ReadFile(from, chunk, sizeof chunk, &got, nullptr) != 0 && got > 0) {
        DWORD written = 0;
        if (WriteFile(out, chunk, got, &written, nullptr) == 0 || written != got) {
            return false;
        }
    }
    return true;
}

int run_on_pipe(int argc, wchar_t **argv)
{
    const std::wstring name = std::wstring(L"\\\\.\\pipe\\") + argv[2];
    HANDLE ours = CreateNamedPipeW(name.c_str(), PIPE_ACCESS_INBOUND, PIPE_TYPE_BYTE | PIPE_WAIT, 1,
                                   PIPE_BUFFER_BYTES, PIPE_BUFFER_BYTES, 0, nullptr);
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    HANDLE theirs =
        CreateFileW(name.c_str(), GENERIC_WRITE, 0, &inherit, OPEN_EXISTING, 0, nullptr);
    if (ours == INVALID_HANDLE_VALUE || theirs == INVALID_HANDLE_VALUE) {
        return static_cast<int>(NOT_RUN);
    }
    HANDLE process = start_program(argc, argv, 3, theirs);
    // Only the program holds the writing end now: the reads end with it.
    CloseHandle(theirs);
    if (process == nullptr) {
        return static_cast<int>(NOT_RUN);
    }
    return pass_on(ours) ? exit_code_of(process) : static_cast<int>(NOT_RUN);
}

int run_on_file(int argc, wchar_t **argv)
{
    const std::wstring name = std::wstring(L"C:\\") + argv[2];
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    HANDLE theirs = CreateFileW(name.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit,
                                CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (theirs == INVALID_HANDLE_VALUE) {
        return static_cast<int>(NOT_RUN);
    }
    HANDLE process = start_program(argc, argv, 3, theirs);
    CloseHandle(theirs);
    const int code = process == nullptr ? static_cast<int>(NOT_RUN) : exit_code_of(process);
    HANDLE written = CreateFileW(name.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                 OPEN_EXISTING, FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (written == INVALID_HANDLE_VALUE) {
        return static_cast<int>(NOT_RUN);
    }
    const bool passed = pass_on(written);
    CloseHandle(written);
    return passed ? code : static_cast<int>(NOT_RUN);
}

} // namespace

int wmain(int argc, wchar_t **argv)
{
    if (argc >= 4 && std::wcscmp(argv[1], PIPE_OPTION) == 0) {
        return run_on_pipe(argc, argv);
    }
    if (argc >= 4 && std::wcscmp(argv[1], FILE_OPTION) == 0) {
        return run_on_file(argc, argv);
    }
    return argc < 2 ? static_cast<int>(NOT_RUN) : run_on_refusing_console(argc, argv);
}
