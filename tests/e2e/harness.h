// How the end-to-end cases run: the program under test and its target, the
// tables of what each target can make and do (targets.cpp), and the pieces
// of a run (run_case.cpp) that the tests written apart from the tables use.
//
// The program under test defaults to the one this tree built; set
// GREMSEL_TEST_EXE (and GREMSEL_TEST_LAUNCHER, e.g. an emulator) to run
// another, and GREMSEL_TEST_LINE_END=crlf when it writes CR LF line ends.
#ifndef GREMSEL_E2E_HARNESS_H
#define GREMSEL_E2E_HARNESS_H

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>

#include <sys/types.h>

#include "case.h"
#include "fault_row.h"

namespace e2e {

struct program_under_test {
    std::string executable;
    std::string launcher;
    bool crlf;
    // tests/posix/interposer.cpp, built for this machine: preloaded into a
    // program of this machine's, it holds every run to closing the score
    // file before writing, and makes the faults of a lease on it.
    // This build's own by default, and for another program only when named.
    std::string interposer;
    // tests/posix/signal_thread_hold.cpp, built for this machine: the
    // Windows launcher preloads it into newcons.exe, under wine, for the
    // fault signal-thread-late.
    std::string signal_hold;
    // The program is this build's own, under AddressSanitizer.
    bool sanitized;
};

const program_under_test &program();

// What the program under test was built for, told by its name.
target program_target();

// How the makers spell the fault, from its row of tests/fixture/faults.txt.
const char *fault_name(fault what);

// How the harness makes a fault itself, around the run (HARNESS_FAULTS in
// targets.cpp says which fault is made which way).
enum class harness_way {
    output_full,        // standard output is /dev/full, which takes nothing
    output_hung_up,     // standard output is a terminal that has hung up
    output_closed,      // standard output is closed at the start
    score_file_failing, // MORVAX.TOP is /proc/self/mem, whose read at 0 fails
    close_eio,          // strace fails the close of standard output with EIO
    close_enospc,       // and with ENOSPC
};

// Where the harness finds strace, which fails a call of the program's.
inline constexpr char STRACE[] = "/usr/bin/strace";

// How the harness makes the case's fault; nothing when the case meets none
// or the target's own tool makes it.
std::optional<harness_way> harness_way_of(const e2e_case &c);

// Whether the target's own test tool (the interposer on POSIX, the launcher
// elsewhere), rather than this harness, makes the case's fault.
bool tool_makes_fault(const e2e_case &c);

// Why a case cannot run against this program, or nullptr when it can: what
// its target lacks, then what this machine does.
const char *reason_to_skip(const e2e_case &c);

// What a text stream on the program's platform makes of "\n".
std::string with_line_ends(const std::string &text);

std::string read_whole(const fs::path &path);
void write_whole(const fs::path &path, const std::string &bytes);

// A fresh folder for one test, named after `kind`, with the empty folder
// `work` in it for the program to start in; empty when none can be made.
fs::path make_base(const char *kind);

// Starts the program in `work` as the case says, in this (forked) process:
// standard input empty, and nothing of the test's own streams leaking in.
// Standard output goes to `terminal_fd` when that is not -1. The fault's
// name the tool is told is the case's, or `spelt_fault` when that is given.
[[noreturn]] void exec_program(const fs::path &work, const fs::path &out_file,
                               const fs::path &err_file, int terminal_fd, const e2e_case &c,
                               const char *spelt_fault = nullptr);

// Everything written to the far side of `reader` until no process holds it.
std::string drain(int reader);

// Waits for `pid` for at most `limit`; false, with the process killed, when
// it was still running by then.
bool wait_within(pid_t pid, std::chrono::milliseconds limit, int *wait_status);

// Kills the process when it goes out of scope, on a failed assertion too,
// so that it holds none of the test's streams open.
struct killed_at_end {
    pid_t pid;
    killed_at_end(const killed_at_end &) = delete;
    killed_at_end &operator=(const killed_at_end &) = delete;
    ~killed_at_end();
};

} // namespace e2e

#endif
