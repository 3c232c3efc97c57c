// WINCASE.EXE: runs one Windows program for the end-to-end cases with its
// standard output on a console handle that takes no writes, so that the
// program's writes to its console fail:
//
//   wincase PROGRAM [ARGUMENTS]
//
// The handle is the console's input, CONIN$: GetConsoleMode answers for it
// as for any console, and WriteConsoleW refuses it. Standard input and
// standard error are passed on; the program's exit code is ours. Needs a
// console: under wine, a terminal on standard output.
#include <cwchar>
#include <string>
#include <windows.h>

#include "win_handles.h"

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

} // namespace

int wmain(int argc, wchar_t **argv)
{
    if (argc < 2) {
        return static_cast<int>(NOT_RUN);
    }
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    HANDLE console_input =
        CreateFileW(L"CONIN$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                    &inherit, OPEN_EXISTING, 0, nullptr);
    if (console_input == INVALID_HANDLE_VALUE) {
        return static_cast<int>(NOT_RUN);
    }
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = inheritable(GetStdHandle(STD_INPUT_HANDLE));
    startup.hStdOutput = console_input;
    startup.hStdError = inheritable(GetStdHandle(STD_ERROR_HANDLE));
    std::wstring line = child_command_line(argc, argv);
    PROCESS_INFORMATION child{};
    if (CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup,
                       &child) == 0) {
        return static_cast<int>(NOT_RUN);
    }
    WaitForSingleObject(child.hProcess, INFINITE);
    DWORD code = NOT_RUN;
    GetExitCodeProcess(child.hProcess, &code);
    return static_cast<int>(code);
}
