// What an end-to-end case is: the folder the program starts in, what it
// must write and end with, and what the run needs beyond a plain start.
// A plain case is one row of a theme's table (see cases.h); a case that
// needs a fault or an ability of its target says so in its row, through
// the modifiers below.
#ifndef GREMSEL_E2E_CASE_H
#define GREMSEL_E2E_CASE_H

#include <algorithm>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "fault_names.h"

namespace e2e {

namespace fs = std::filesystem;

inline const std::string OPEN_FAILURE = "gremsel: couldn't open score file 'MORVAX.TOP'.\n";
inline const std::string READ_FAILURE = "gremsel: couldn't read score file 'MORVAX.TOP'.\n";
inline const std::string WRITE_FAILURE = "gremsel: couldn't write to standard output.\n";
inline const std::string CPU_FAILURE = "gremsel: needs a 386 or later.\n";

enum class entry_kind { file, directory, symlink, fifo };

struct dir_entry {
    entry_kind kind;
    std::string name;
    std::string data; // a file's bytes, or a link's target
    fs::perms mode = fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                     fs::perms::others_read;
};

inline dir_entry file(const std::string &name, const std::string &bytes)
{
    return {entry_kind::file, name, bytes};
}
inline dir_entry directory(const std::string &name)
{
    return {entry_kind::directory, name, ""};
}
inline dir_entry symlink(const std::string &name, const std::string &target)
{
    return {entry_kind::symlink, name, target};
}
// A named pipe with no writer: opening it to read would wait for one.
inline dir_entry fifo(const std::string &name)
{
    return {entry_kind::fifo, name, ""};
}
inline dir_entry with_mode(dir_entry entry, fs::perms mode)
{
    entry.mode = mode;
    return entry;
}

// Where the program's standard output goes: a file the test reads, or a
// pseudo-terminal in raw mode, which adds no CR.
enum class output_to { capture, terminal };

// What a case may need of the program's target beyond a plain run (see
// ABILITIES in targets.cpp for which target has which). Some are also how
// the case runs: the run is made so when the case needs it.
enum class ability {
    // A console of its own, as Explorer gives a program it starts.
    own_console,
    // A run on the PCs before the 386.
    older_cpus,
    // A locale made here for its C library: `locale` is made for the run,
    // from Debian's locales, into a LOCPATH of its own, since a system need
    // not have it.
    made_locale,
    // A start with standard input closed, so that the first descriptor it
    // opens is 0.
    closed_stdin,
    // A pipe that stands for a terminal by its name, and a file of such a
    // name.
    terminal_pipe,
    // An open of a file that another process holds a Linux lease on:
    // another process holds a write lease on MORVAX.TOP, as a file server
    // does for a client that has the file open, and lets it go once the
    // kernel tells it that a reader waits.
    lease,
    // A file it may not read.
    read_permission,
    // Entries whose names differ only in letter case. A Windows or DOS file
    // system cannot hold them, and such a build leaves matching names to it;
    // an emulator that maps it onto a POSIX directory picks by listing order.
    case_distinct_names,
    // A named pipe.
    fifo,
};

// The faults a case can meet (`fault`, made from the table
// tests/fixture/faults.txt) are in fault_names.h.

// How long the program may pause in all, and at most at once, in
// milliseconds: where the interposer is preloaded it adds the pauses up
// instead of waiting them (GREMSEL_TEST_PAUSES), and the case holds them to
// these bounds; elsewhere the case runs without that check.
struct pause_bounds {
    long least_total;
    long most_total;
    long longest;
};

struct e2e_case {
    std::string title;
    std::vector<dir_entry> entries;
    std::string expected_out;
    std::string expected_err;
    int expected_status;
    std::vector<std::string> args = {};
    output_to out = output_to::capture;
    std::vector<ability> needs{};
    fault meets = fault::none;
    std::string locale{}; // LC_ALL for the run, when set
    // How the program is started, when not from a shell or a script as
    // every other case (GREMSEL_TEST_START): the wine launcher starts it on
    // a console of its own, which closes when it ends, through newcons.exe,
    // which reports the screen as standard output when the program waits
    // for a key. See tests/windows/newcons.cpp for each way:
    //   explorer     a double click: the console's streams, and the program waits
    //   output-file  the console's input, standard output and error to files
    //   stdout-file  the console's input and standard error, standard output to a file
    //   input-nul    the console's output, standard input NUL
    //   input-file   the console's output, standard input a file
    //   shared       cmd /c on the new console, which the two then share
    std::string start{};
    // What newcons.exe types on the console once the program waits
    // (GREMSEL_TEST_INPUT): a key (x, esc, tab, backspace, ctrl-c,
    // ctrl-break), a signal (ctrl-c-event), events that are no key and
    // then Enter (not-keys), or keys typed before the prompt and one after
    // it (typed-ahead).
    std::string typing = "x";
    // The program waits for a key: standard output is its console's screen,
    // as newcons.exe reads it.
    bool waits = false;
    // DOSBox-X's CPU type to run the DOS program on, when not DOSBox's own.
    std::string cpu{};
    // What the PC's own screen shows, where it differs from expected_out.
    std::optional<std::string> pc_screen_out = std::nullopt;
    // Standard output need only be a prefix of expected_out: how much of it
    // reached a nearly full disk is the writer's affair.
    bool out_is_prefix = false;
    // The current directory lets the program look up a name but not list
    // what it holds.
    bool unlistable_dir = false;
    // Standard output is a named pipe of this name (Windows).
    std::string pipe{};
    // Standard output is a file of this name at the root of a drive, which
    // Windows names as it names a pipe (Windows).
    std::string output_file{};
    // The pauses the program may make, when they are checked.
    std::optional<pause_bounds> pauses = std::nullopt;
};

inline e2e_case requiring(e2e_case c, ability what)
{
    c.needs.push_back(what);
    return c;
}

inline bool needs(const e2e_case &c, ability what)
{
    return std::find(c.needs.begin(), c.needs.end(), what) != c.needs.end();
}

inline e2e_case meeting(e2e_case c, fault what)
{
    c.meets = what;
    return c;
}

inline e2e_case started(e2e_case c, const char *start)
{
    c.start = start;
    return requiring(c, ability::own_console);
}

inline e2e_case waiting(e2e_case c, const char *start, const char *typing = "x")
{
    c.typing = typing;
    c.waits = true;
    return started(c, start);
}

inline e2e_case in_unlistable_dir(e2e_case c)
{
    c.unlistable_dir = true;
    return requiring(c, ability::read_permission);
}

inline e2e_case pausing(e2e_case c, pause_bounds bounds)
{
    c.pauses = bounds;
    return c;
}

inline e2e_case cut_short(e2e_case c)
{
    c.out_is_prefix = true;
    return c;
}

inline e2e_case on_cpu(e2e_case c, const char *cpu)
{
    c.cpu = cpu;
    return requiring(c, ability::older_cpus);
}

inline e2e_case on_terminal(e2e_case c, const char *locale,
                            std::optional<std::string> pc_screen_out = std::nullopt)
{
    c.out = output_to::terminal;
    c.locale = locale;
    c.pc_screen_out = std::move(pc_screen_out);
    return c;
}

inline e2e_case on_pipe_named(e2e_case c, const char *name)
{
    c.pipe = name;
    return requiring(c, ability::terminal_pipe);
}

inline e2e_case on_file_named(e2e_case c, const char *name)
{
    c.output_file = name;
    return requiring(c, ability::terminal_pipe);
}

inline e2e_case in_locale(e2e_case c, const char *locale)
{
    c.locale = locale;
    return c;
}

// Names the case in test output instead of dumping its bytes.
inline void PrintTo(const e2e_case &c, std::ostream *os)
{
    *os << c.title;
}

} // namespace e2e

#endif
