// Runs the built program in a fresh directory per case and compares its
// standard output, standard error and exit status byte for byte.
//
// The program under test defaults to the one this tree built; set
// GREMSEL_TEST_EXE (and GREMSEL_TEST_LAUNCHER, e.g. an emulator) to run
// another, and GREMSEL_TEST_LINE_END=crlf when it writes CR LF line ends.
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "table_fixture.h"

namespace {

namespace fs = std::filesystem;

const std::string OPEN_FAILURE = "gremsel: couldn't open score file 'MORVAX.TOP'.\n";
const std::string READ_FAILURE = "gremsel: couldn't read score file 'MORVAX.TOP'.\n";
const std::string WRITE_FAILURE = "gremsel: couldn't write to standard output.\n";
const std::string CPU_FAILURE = "gremsel: needs a 386 or later.\n";

std::string setting(const char *variable, const char *fallback)
{
    const char *value = std::getenv(variable);
    return value != nullptr ? value : fallback;
}

struct program_under_test {
    std::string executable = setting("GREMSEL_TEST_EXE", GREMSEL_DEFAULT_EXE);
    std::string launcher = setting("GREMSEL_TEST_LAUNCHER", GREMSEL_DEFAULT_LAUNCHER);
    bool crlf = setting("GREMSEL_TEST_LINE_END", GREMSEL_DEFAULT_LINE_END) == "crlf";
    // tests/posix_interposer.cpp, built for this machine: preloaded into a
    // program of this machine's, it holds every run to closing the score
    // file before writing, and makes the faults of closing standard output.
    // This build's own by default, and for another program only when named.
    std::string interposer =
        setting("GREMSEL_TEST_INTERPOSER",
                std::getenv("GREMSEL_TEST_EXE") ? "" : GREMSEL_DEFAULT_INTERPOSER);
};

const program_under_test &program()
{
    static const program_under_test configured;
    return configured;
}

// What a text stream on the program's platform makes of "\n".
std::string with_line_ends(const std::string &text)
{
    if (!program().crlf) {
        return text;
    }
    std::string out;
    for (const char c : text) {
        if (c == '\n') {
            out += '\r';
        }
        out += c;
    }
    return out;
}

enum class entry_kind { file, directory, symlink, fifo };

struct dir_entry {
    entry_kind kind;
    std::string name;
    std::string data; // a file's bytes, or a link's target
    fs::perms mode = fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                     fs::perms::others_read;
};

dir_entry file(const std::string &name, const std::string &bytes)
{
    return {entry_kind::file, name, bytes};
}
dir_entry directory(const std::string &name)
{
    return {entry_kind::directory, name, ""};
}
dir_entry symlink(const std::string &name, const std::string &target)
{
    return {entry_kind::symlink, name, target};
}
// A named pipe with no writer: opening it to read would wait for one.
dir_entry fifo(const std::string &name)
{
    return {entry_kind::fifo, name, ""};
}
dir_entry with_mode(dir_entry entry, fs::perms mode)
{
    entry.mode = mode;
    return entry;
}

// Where the program's standard output goes: a file the test reads, or a
// pseudo-terminal in raw mode, which adds no CR.
enum class output_to { capture, terminal };

enum class target { posix, windows, dos, wasi };
constexpr std::size_t TARGET_COUNT = 4;

// Who makes a fault for a run of each target. The host makes it around the
// run: /dev/full, a terminal that has hung up, a closed descriptor,
// /proc/self/mem in the score file's place. A launcher makes it from
// GREMSEL_TEST_FAULT: the DOS launcher has RUNCASE make it inside DOS, the
// WASI launcher at the program's WASI calls, tests/posix_interposer.cpp at
// a POSIX program's close, and the wine launcher makes the console refuse
// the writes of a case on a terminal (the host makes it for any other).
enum class maker { host, launcher, launcher_on_terminal, nobody };

struct fault_row {
    const char *name; // as the launchers and the interposer take it
    maker by[TARGET_COUNT];
    const char *why_nobody;
};

constexpr maker HOST = maker::host;
constexpr maker LAUNCHER = maker::launcher;
constexpr maker ON_TERMINAL = maker::launcher_on_terminal;
constexpr maker NOBODY = maker::nobody;

// The faults a case can meet (its `meets`).
// clang-format off
constexpr fault_row FAULTS[] = {
    // The listing cannot be written: the disk takes nothing.
    //                   posix     windows      dos       wasi
    {"disk-full",       {HOST,     HOST,        LAUNCHER, LAUNCHER}, nullptr},
    // The disk takes only part of each write: it is nearly full.
    {"short-write",     {NOBODY,   NOBODY,      LAUNCHER, NOBODY},
     "only DOS's write, through RUNCASE, takes fewer bytes than asked; a POSIX write that "
     "does is retried, not failed"},
    // A write to standard output fails with an error.
    {"write-error",     {HOST,     ON_TERMINAL, LAUNCHER, LAUNCHER}, nullptr},
    // Standard output is closed when the program starts.
    {"stdout-closed",   {HOST,     HOST,        LAUNCHER, LAUNCHER}, nullptr},
    // Reading the score file fails.
    {"read-error",      {HOST,     HOST,        LAUNCHER, LAUNCHER}, nullptr},
    // A write of a line end alone fails as on a full disk: only a writer
    // that writes the line end apart from the text meets it (DOS's).
    {"line-end-write-error",
                        {NOBODY,   NOBODY,      LAUNCHER, NOBODY},
     "only RUNCASE can fail the write of a line end alone"},
    // The first read of the score file delivers part, the next fails.
    {"late-read-error", {NOBODY,   NOBODY,      LAUNCHER, LAUNCHER},
     "only the DOS and WASI launchers fail a read after part of the record"},
    // Closing standard output fails once all was written, as on NFS or a
    // full quota, where the data goes out only then.
    {"close-io-error",  {LAUNCHER, NOBODY,      NOBODY,   LAUNCHER},
     "only the POSIX interposer and the WASI launcher fail the close of standard output"},
    {"close-no-space",  {LAUNCHER, NOBODY,      NOBODY,   LAUNCHER},
     "only the POSIX interposer and the WASI launcher fail the close of standard output"},
    // DOS 1, whose calls stop at 2Eh: a handle call or 4Ch returns at once
    // with AL 0 and does nothing.
    {"dos-1",           {NOBODY,   NOBODY,      LAUNCHER, NOBODY},
     "only the DOS program is run on DOS 1"},
};
// clang-format on

// What a case may need of the program's target beyond a plain run. Some
// are also how the case runs: the run is made so when the case needs it.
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
    // A pipe that stands for a terminal by its name.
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

struct ability_row {
    ability what;
    bool has[TARGET_COUNT];
    const char *lacking;
};

// clang-format off
constexpr ability_row ABILITIES[] = {
    //                              posix  windows dos    wasi
    {ability::own_console,         {false, true,   false, false},
     "only Windows gives a program started from Explorer a console of its own"},
    {ability::older_cpus,          {false, false,  true,  false},
     "only the DOS program is run on the PCs before the 386"},
    {ability::made_locale,         {true,  false,  false, false},
     "a locale made here is for a POSIX C library"},
    {ability::closed_stdin,        {true,  false,  false, false},
     "only a POSIX program is started here with its descriptor 0 closed"},
    {ability::terminal_pipe,       {false, true,   false, false},
     "a pipe that stands for a terminal by its name is Windows'"},
    {ability::lease,               {true,  false,  false, false},
     "a lease is a Linux file's, and only a POSIX program opens it directly"},
    {ability::read_permission,     {true,  true,   false, true},
     "DOS has no read permission to take away: a file it sees, it reads"},
    {ability::case_distinct_names, {true,  false,  false, true},
     "a Windows or DOS file system holds no two names that differ only in case"},
    {ability::fifo,                {true,  false,  false, true},
     "a named pipe is a POSIX file's kind"},
};
// clang-format on

bool has_suffix(const std::string &name, const char *suffix)
{
    const std::size_t length = std::strlen(suffix);
    if (name.size() < length) {
        return false;
    }
    for (std::size_t i = 0; i < length; ++i) {
        if (std::tolower(static_cast<unsigned char>(name[name.size() - length + i])) != suffix[i]) {
            return false;
        }
    }
    return true;
}

// What the program under test was built for, told by its name.
target program_target()
{
    const std::string &exe = program().executable;
    if (has_suffix(exe, ".exe")) {
        return target::windows;
    }
    if (has_suffix(exe, ".wasm")) {
        return target::wasi;
    }
    return has_suffix(exe, ".com") ? target::dos : target::posix;
}

struct e2e_case {
    std::string title;
    std::vector<dir_entry> entries;
    std::string expected_out;
    std::string expected_err;
    int expected_status;
    std::vector<std::string> args = {};
    output_to out = output_to::capture;
    std::vector<ability> needs{};
    std::string meets{};  // the name of a fault in FAULTS, when set
    std::string locale{}; // LC_ALL for the run, when set
    // How the program is started, when not from a shell or a script as
    // every other case (GREMSEL_TEST_START): the wine launcher starts it on
    // a console of its own, which closes when it ends, through newcons.exe,
    // which reports the screen as standard output when the program waits
    // for a key. See tests/win_newconsole.cpp for each way:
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
};

e2e_case requiring(e2e_case c, ability what)
{
    c.needs.push_back(what);
    return c;
}

bool needs(const e2e_case &c, ability what)
{
    return std::find(c.needs.begin(), c.needs.end(), what) != c.needs.end();
}

e2e_case meeting(e2e_case c, const char *fault)
{
    c.meets = fault;
    return c;
}

e2e_case started(e2e_case c, const char *start)
{
    c.start = start;
    return requiring(c, ability::own_console);
}

e2e_case waiting(e2e_case c, const char *start, const char *typing = "x")
{
    c.typing = typing;
    c.waits = true;
    return started(c, start);
}

e2e_case in_unlistable_dir(e2e_case c)
{
    c.unlistable_dir = true;
    return requiring(c, ability::read_permission);
}

e2e_case cut_short(e2e_case c)
{
    c.out_is_prefix = true;
    return c;
}

e2e_case on_cpu(e2e_case c, const char *cpu)
{
    c.cpu = cpu;
    return requiring(c, ability::older_cpus);
}

e2e_case on_terminal(e2e_case c, const char *locale,
                     std::optional<std::string> pc_screen_out = std::nullopt)
{
    c.out = output_to::terminal;
    c.locale = locale;
    c.pc_screen_out = std::move(pc_screen_out);
    return c;
}

e2e_case on_pipe_named(e2e_case c, const char *name)
{
    c.pipe = name;
    return requiring(c, ability::terminal_pipe);
}

e2e_case in_locale(e2e_case c, const char *locale)
{
    c.locale = locale;
    return c;
}

const fault_row *find_fault(const std::string &name)
{
    for (const fault_row &row : FAULTS) {
        if (name == row.name) {
            return &row;
        }
    }
    return nullptr;
}

maker fault_maker(const e2e_case &c)
{
    const fault_row *row = find_fault(c.meets);
    if (row == nullptr) {
        return maker::nobody;
    }
    const maker by = row->by[static_cast<std::size_t>(program_target())];
    if (by == maker::launcher_on_terminal) {
        return c.out == output_to::terminal ? maker::launcher : maker::host;
    }
    return by;
}

bool launcher_makes_fault(const e2e_case &c)
{
    return fault_maker(c) == maker::launcher;
}

// Whether the ELF program at `path` names a program interpreter (the
// dynamic loader), as every program but a static one does.
bool has_program_interpreter(const std::string &path)
{
    constexpr std::uint32_t PT_INTERP_TYPE = 3;
    std::ifstream file(path, std::ios::binary);
    std::string elf(64, '\0');
    if (!file.read(elf.data(), static_cast<std::streamsize>(elf.size())) ||
        elf.compare(0, 4,
                    "\x7f"
                    "ELF") != 0) {
        return false;
    }
    const bool wide = elf[4] == 2;
    const bool big_endian = elf[5] == 2;
    const auto field = [&](std::size_t at, std::size_t size, const std::string &from) {
        std::uint64_t value = 0;
        for (std::size_t i = 0; i < size; ++i) {
            const auto byte =
                static_cast<unsigned char>(from[at + (big_endian ? i : size - 1 - i)]);
            value = value << 8U | byte;
        }
        return value;
    };
    const std::uint64_t table = wide ? field(0x20, 8, elf) : field(0x1C, 4, elf);
    const std::uint64_t entry_size = field(wide ? 0x36 : 0x2A, 2, elf);
    const std::uint64_t entries = field(wide ? 0x38 : 0x2C, 2, elf);
    std::string entry(static_cast<std::size_t>(entry_size), '\0');
    for (std::uint64_t i = 0; i < entries; ++i) {
        file.seekg(static_cast<std::streamoff>(table + i * entry_size));
        if (!file.read(entry.data(), static_cast<std::streamsize>(entry.size()))) {
            return false;
        }
        if (field(0, 4, entry) == PT_INTERP_TYPE) {
            return true;
        }
    }
    return false;
}

// Why a case cannot run against this program, or nullptr when it can: what
// its target lacks, then what this machine does.
const char *reason_to_skip(const e2e_case &c)
{
    const auto t = static_cast<std::size_t>(program_target());
    for (const ability needed : c.needs) {
        for (const ability_row &row : ABILITIES) {
            if (row.what == needed && !row.has[t]) {
                return row.lacking;
            }
        }
    }
    const fault_row *fault = find_fault(c.meets);
    const maker by = fault_maker(c);
    if (fault != nullptr && by == maker::nobody) {
        return fault->why_nobody;
    }
    if (by == maker::host && c.meets == "disk-full" && !fs::exists("/dev/full")) {
        return "no /dev/full to write to";
    }
    if (by == maker::host && c.meets == "read-error" && !fs::exists("/proc/self/mem")) {
        return "no /proc/self/mem to fail a read with";
    }
    if (by == maker::launcher && program_target() == target::posix &&
        program().interposer.empty()) {
        return "no interposer built for this program's machine fails its close";
    }
    if (needs(c, ability::made_locale) && !has_program_interpreter(program().executable)) {
        return "a static program's C library, musl, knows no code set but UTF-8";
    }
    if (needs(c, ability::read_permission) && geteuid() == 0) {
        return "permissions do not stop root from reading";
    }
    return nullptr;
}

// A write lease on a file, held by a process of its own, which lets it go
// when the kernel says that an open waits on it, within a minute.
class lease_holder {
  public:
    explicit lease_holder(const fs::path &path)
    {
        int ready[2];
        if (pipe(ready) != 0) {
            return;
        }
        pid = fork();
        if (pid == 0) {
            close(ready[0]);
            hold(path, ready[1]);
        }
        close(ready[1]);
        char answer = 0;
        held = pid > 0 && read(ready[0], &answer, 1) == 1 && answer == HELD;
        close(ready[0]);
    }

    lease_holder(const lease_holder &) = delete;
    lease_holder &operator=(const lease_holder &) = delete;

    ~lease_holder()
    {
        if (pid > 0) {
            (void)kill(pid, SIGKILL);
            (void)waitpid(pid, nullptr, 0);
        }
    }

    // Whether the lease could be taken on this file system.
    bool taken() const
    {
        return held;
    }

    // Waits for the holder: true when a reader broke the lease and the
    // holder let it go.
    bool broken()
    {
        int status = 0;
        const bool ended = waitpid(pid, &status, 0) == pid;
        pid = -1;
        return ended && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }

  private:
    static constexpr char HELD = 'y';
    static constexpr int BROKEN = 0;
    static constexpr int NOT_BROKEN = 2;

    [[noreturn]] static void hold(const fs::path &path, int ready)
    {
        sigset_t signals;
        sigemptyset(&signals);
        sigaddset(&signals, SIGIO);
        (void)sigprocmask(SIG_BLOCK, &signals, nullptr);
        const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
        const char answer = fd >= 0 && fcntl(fd, F_SETLEASE, F_WRLCK) == 0 ? HELD : 'n';
        (void)write(ready, &answer, 1);
        close(ready);
        const struct timespec limit = {60, 0};
        const bool broken = answer == HELD && sigtimedwait(&signals, nullptr, &limit) == SIGIO;
        (void)fcntl(fd, F_SETLEASE, F_UNLCK);
        _exit(broken ? BROKEN : NOT_BROKEN);
    }

    pid_t pid = -1;
    bool held = false;
};

// Makes the locale `name` (language.charmap) under `folder` from Debian's
// locales; false when it cannot be made here.
bool make_locale(const fs::path &folder, const std::string &name)
{
    const std::size_t dot = name.find('.');
    fs::create_directories(folder);
    const std::string language = name.substr(0, dot);
    const std::string charmap = name.substr(dot + 1);
    const std::string made = (folder / name).string();
    const pid_t pid = fork();
    if (pid == 0) {
        const int quiet = open("/dev/null", O_WRONLY);
        (void)dup2(quiet, STDOUT_FILENO);
        (void)dup2(quiet, STDERR_FILENO);
        execlp("localedef", "localedef", "-c", "-i", language.c_str(), "-f", charmap.c_str(),
               made.c_str(), static_cast<char *>(nullptr));
        _exit(127);
    }
    int status = 0;
    return pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status) &&
           WEXITSTATUS(status) == 0;
}

// Names the case in test output instead of dumping its bytes.
void PrintTo(const e2e_case &c, std::ostream *os)
{
    *os << c.title;
}

struct run_result {
    std::string out;
    std::string err;
    int status;
};

std::string read_whole(const fs::path &path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void write_whole(const fs::path &path, const std::string &bytes)
{
    std::ofstream(path, std::ios::binary)
        .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Where a case's made locale is kept: beside its folder, not in it.
fs::path locales_of(const fs::path &work)
{
    return work.parent_path() / "locales";
}

// Standard input is empty, and nothing of the test's own streams leaks in.
[[noreturn]] void exec_program(const fs::path &work, const fs::path &out_file,
                               const fs::path &err_file, int terminal_fd, const e2e_case &c)
{
    const std::vector<std::string> &args = c.args;
    if (!c.locale.empty() && setenv("LC_ALL", c.locale.c_str(), 1) != 0) {
        _exit(126);
    }
    if (needs(c, ability::made_locale) && setenv("LOCPATH", locales_of(work).c_str(), 1) != 0) {
        _exit(126);
    }
    const bool host_fault = !launcher_makes_fault(c);
    if (host_fault || c.meets.empty()) {
        (void)unsetenv("GREMSEL_TEST_FAULT");
    } else if (setenv("GREMSEL_TEST_FAULT", c.meets.c_str(), 1) != 0) {
        _exit(126);
    }
    if (c.start.empty()) {
        (void)unsetenv("GREMSEL_TEST_START");
        (void)unsetenv("GREMSEL_TEST_INPUT");
    } else if (setenv("GREMSEL_TEST_START", c.start.c_str(), 1) != 0 ||
               setenv("GREMSEL_TEST_INPUT", c.typing.c_str(), 1) != 0) {
        _exit(126);
    }
    if (program_target() == target::posix && !program().interposer.empty() &&
        setenv("LD_PRELOAD", program().interposer.c_str(), 1) != 0) {
        _exit(126);
    }
    if (c.pipe.empty()) {
        (void)unsetenv("GREMSEL_TEST_PIPE");
    } else if (setenv("GREMSEL_TEST_PIPE", c.pipe.c_str(), 1) != 0) {
        _exit(126);
    }
    if (c.cpu.empty()) {
        (void)unsetenv("GREMSEL_TEST_CPU");
    } else if (setenv("GREMSEL_TEST_CPU", c.cpu.c_str(), 1) != 0) {
        _exit(126);
    }
    const int in_fd = open("/dev/null", O_RDONLY);
    int out_fd = terminal_fd;
    if (out_fd < 0) {
        out_fd = host_fault && c.meets == "disk-full"
                     ? open("/dev/full", O_WRONLY)
                     : open(out_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    }
    const int err_fd = open(err_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (in_fd < 0 || out_fd < 0 || err_fd < 0 || chdir(work.c_str()) != 0 ||
        dup2(in_fd, STDIN_FILENO) < 0 || dup2(out_fd, STDOUT_FILENO) < 0 ||
        dup2(err_fd, STDERR_FILENO) < 0) {
        _exit(126);
    }
    for (const int fd : {in_fd, out_fd, err_fd}) {
        if (fd > STDERR_FILENO) {
            close(fd);
        }
    }
    if (host_fault && c.meets == "stdout-closed") {
        close(STDOUT_FILENO);
    }
    if (needs(c, ability::closed_stdin)) {
        close(STDIN_FILENO);
    }
    std::vector<std::string> words;
    if (!program().launcher.empty()) {
        words.push_back(program().launcher);
    }
    words.push_back(program().executable);
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char *> argv;
    argv.reserve(words.size() + 1);
    for (std::string &word : words) {
        argv.push_back(word.data());
    }
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    _exit(127);
}

// A pseudo-terminal whose far side the program writes to. Raw mode, so the
// line discipline hands over exactly the bytes written.
struct terminal {
    int controller = -1;
    int program_side = -1;
};

terminal open_terminal()
{
    terminal t;
    t.controller = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (t.controller < 0 || grantpt(t.controller) != 0 || unlockpt(t.controller) != 0) {
        return t;
    }
    const char *name = ptsname(t.controller);
    t.program_side = name == nullptr ? -1 : open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    struct termios mode = {};
    if (t.program_side >= 0 && tcgetattr(t.program_side, &mode) == 0) {
        cfmakeraw(&mode);
        (void)tcsetattr(t.program_side, TCSANOW, &mode);
    }
    return t;
}

// Everything the program wrote to the terminal, read until its side closes.
std::string drain(int controller)
{
    std::string text;
    char chunk[4096];
    for (;;) {
        const ssize_t got = read(controller, chunk, sizeof chunk);
        if (got > 0) {
            text.append(chunk, static_cast<std::size_t>(got));
        } else if (got == 0 || errno != EINTR) {
            return text; // EIO: no process holds the far side any more
        }
    }
}

// A launcher's notes for the test's log (a retry, say) are its lines that
// begin so on standard error: they go to the log, and the rest is the
// program's.
std::string without_launcher_notes(const std::string &err)
{
    static const std::string NOTE = "launcher note: ";
    std::string program_err;
    std::size_t at = 0;
    while (at < err.size()) {
        const std::size_t end = std::min(err.find('\n', at), err.size() - 1) + 1;
        const std::string line = err.substr(at, end - at);
        if (line.compare(0, NOTE.size(), NOTE) == 0) {
            std::printf("%s", line.c_str());
        } else {
            program_err += line;
        }
        at = end;
    }
    return program_err;
}

// A terminal that has hung up fails every write with EIO.
bool hangs_up(const e2e_case &c)
{
    return c.meets == "write-error" && !launcher_makes_fault(c);
}

bool uses_terminal(const e2e_case &c)
{
    return c.out == output_to::terminal || hangs_up(c);
}

// Why no pseudo-terminal can be had here (a build chroot without /dev/pts,
// say), or nullptr when one can.
const char *reason_no_terminal()
{
    const terminal probe = open_terminal();
    const int failure = errno;
    for (const int fd : {probe.controller, probe.program_side}) {
        if (fd >= 0) {
            close(fd);
        }
    }
    return probe.program_side >= 0 ? nullptr : std::strerror(failure);
}

run_result run_program(const fs::path &base, const fs::path &work, const e2e_case &c)
{
    const fs::path out_file = base / "stdout";
    const fs::path err_file = base / "stderr";
    const bool hung_up = hangs_up(c);
    terminal tty;
    if (uses_terminal(c)) {
        tty = open_terminal();
        if (tty.program_side < 0) {
            ADD_FAILURE() << "no pseudo-terminal: " << std::strerror(errno);
            return {"", "", -1};
        }
    }
    if (hung_up) {
        close(tty.controller);
        tty.controller = -1;
    }
    const pid_t pid = fork();
    if (pid == 0) {
        exec_program(work, out_file, err_file, tty.program_side, c);
    }
    std::string shown;
    if (tty.program_side >= 0) {
        close(tty.program_side);
    }
    if (tty.controller >= 0) {
        shown = drain(tty.controller);
        close(tty.controller);
    }
    int wait_status = 0;
    if (pid < 0 || waitpid(pid, &wait_status, 0) != pid) {
        ADD_FAILURE() << "could not run " << program().executable;
        return {"", "", -1};
    }
    const int status = WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : -WTERMSIG(wait_status);
    const std::string out = c.out == output_to::capture ? read_whole(out_file) : shown;
    return {out, without_launcher_notes(read_whole(err_file)), status};
}

// A score file's bytes and modification time before the run.
struct snapshot {
    fs::path path;
    std::string bytes;
    struct timespec modified;
};

struct timespec modification_time(const fs::path &path)
{
    struct stat info = {};
    if (lstat(path.c_str(), &info) != 0) {
        return {-1, 0};
    }
    return info.st_mtim;
}

snapshot create_entry(const fs::path &work, const dir_entry &entry)
{
    const fs::path path = work / entry.name;
    switch (entry.kind) {
    case entry_kind::file: {
        write_whole(path, entry.data);
        // An old time, so that any write by the program would show.
        const struct timespec old_times[2] = {{946684800, 0}, {946684800, 0}};
        utimensat(AT_FDCWD, path.c_str(), old_times, 0);
        fs::permissions(path, entry.mode);
        return {path, entry.data, modification_time(path)};
    }
    case entry_kind::directory:
        fs::create_directory(path);
        break;
    case entry_kind::symlink:
        fs::create_symlink(entry.data, path);
        break;
    case entry_kind::fifo:
        if (mkfifo(path.c_str(), 0600) != 0) {
            ADD_FAILURE() << "mkfifo " << path << ": " << std::strerror(errno);
        }
        break;
    }
    return {};
}

std::vector<std::string> names_in(const fs::path &dir)
{
    std::vector<std::string> names;
    for (const auto &item : fs::directory_iterator(dir)) {
        names.push_back(item.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

// wine draws its console on a pseudo-terminal with cursor movements of its
// own, so what it shows is read off a rendered screen.
std::string render_screen(const fs::path &base, const std::string &shown)
{
    const fs::path bytes = base / "screen-bytes";
    const fs::path screen = base / "screen";
    write_whole(bytes, shown);
    const pid_t pid = fork();
    if (pid == 0) {
        const int in_fd = open(bytes.c_str(), O_RDONLY);
        const int out_fd = open(screen.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (in_fd < 0 || out_fd < 0 || dup2(in_fd, STDIN_FILENO) < 0 ||
            dup2(out_fd, STDOUT_FILENO) < 0) {
            _exit(126);
        }
        std::string renderer = GREMSEL_SCREEN_RENDERER;
        char *const argv[] = {renderer.data(), nullptr};
        execv(argv[0], argv);
        _exit(127);
    }
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status) ||
        WEXITSTATUS(status) != 0) {
        ADD_FAILURE() << "could not render the screen with " << GREMSEL_SCREEN_RENDERER;
    }
    return read_whole(screen);
}

// Each line up to and including its name label: the part of a line that
// no terminal's character set changes.
std::vector<std::string> line_starts(const std::string &text)
{
    std::vector<std::string> starts;
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t end = std::min(text.find('\n', at), text.size());
        const std::string line = text.substr(at, end - at);
        const std::size_t label = line.find(" pnt. van ");
        starts.push_back(label == std::string::npos ? line : line.substr(0, label + 10));
        at = end + 1;
    }
    return starts;
}

bool is_utf8_locale(const std::string &locale)
{
    return locale.find("UTF-8") != std::string::npos;
}

// Standard output as the program's platform shows it: the PC's screen draws
// its own character set, and wine's console is compared as a screen. Under
// a locale of another code set wine itself shows a letter as '?' or as its
// base letter, so there only the lines' structure is compared: that no byte
// of a name arrived as a control.
void check_output(const fs::path &base, const e2e_case &c, const std::string &out)
{
    const target t = program_target();
    if (c.waits) {
        EXPECT_EQ(out, c.expected_out); // the screen's rows, as newcons.exe reads them
    } else if (c.out == output_to::terminal && t == target::dos && c.pc_screen_out) {
        EXPECT_EQ(out, with_line_ends(*c.pc_screen_out));
    } else if (c.out == output_to::terminal && t == target::windows) {
        const std::string screen = render_screen(base, out);
        if (is_utf8_locale(c.locale)) {
            EXPECT_EQ(screen, c.expected_out);
        } else {
            EXPECT_EQ(line_starts(screen), line_starts(c.expected_out)) << screen;
        }
    } else if (c.out_is_prefix) {
        const std::string whole = with_line_ends(c.expected_out);
        EXPECT_FALSE(out.empty()) << "nothing of the listing was written";
        EXPECT_EQ(whole.substr(0, out.size()), out) << "not a prefix of the listing";
    } else {
        EXPECT_EQ(out, with_line_ends(c.expected_out));
    }
}

class EndToEnd : public ::testing::TestWithParam<e2e_case> {};

TEST_P(EndToEnd, Run)
{
    const e2e_case &c = GetParam();
    ASSERT_TRUE(c.meets.empty() || find_fault(c.meets) != nullptr) << "no such fault: " << c.meets;
    if (const char *reason = reason_to_skip(c)) {
        GTEST_SKIP() << reason;
    }
    if (uses_terminal(c)) {
        if (const char *why = reason_no_terminal()) {
            GTEST_SKIP() << "no pseudo-terminal to be had here: " << why;
        }
    }
    std::string base_template = (fs::temp_directory_path() / "gremsel-e2e-XXXXXX").string();
    ASSERT_NE(mkdtemp(base_template.data()), nullptr) << std::strerror(errno);
    const fs::path base = base_template;
    const fs::path work = base / "work";
    fs::create_directory(work);
    if (needs(c, ability::made_locale) && !make_locale(locales_of(work), c.locale)) {
        fs::remove_all(base);
        GTEST_SKIP() << "the locale " << c.locale
                     << " cannot be made here (localedef, and Debian's locales)";
    }

    std::vector<snapshot> files;
    for (const dir_entry &entry : c.entries) {
        snapshot shot = create_entry(work, entry);
        if (!shot.path.empty()) {
            files.push_back(shot);
        }
    }
    if (c.meets == "read-error" && !launcher_makes_fault(c)) {
        // A file whose read fails: the kernel refuses to read this process's
        // memory at offset 0.
        fs::remove(work / "MORVAX.TOP");
        fs::create_symlink("/proc/self/mem", work / "MORVAX.TOP");
        files.clear();
    }
    const std::vector<std::string> names_before = names_in(work);
    if (c.unlistable_dir) {
        fs::permissions(work, fs::perms::owner_write | fs::perms::owner_exec);
    }

    std::optional<lease_holder> lease;
    if (needs(c, ability::lease)) {
        lease.emplace(work / "MORVAX.TOP");
        if (!lease->taken()) {
            fs::remove_all(base);
            GTEST_SKIP() << "no write lease can be had on a file under " << base.parent_path();
        }
    }

    const run_result result = run_program(base, work, c);
    fs::permissions(work, fs::perms::owner_all);
    if (lease) {
        EXPECT_TRUE(lease->broken()) << "no open of the program broke the lease";
    }

    check_output(base, c, result.out);
    EXPECT_EQ(result.err, with_line_ends(c.expected_err));
    EXPECT_EQ(result.status, c.expected_status);
    EXPECT_EQ(names_in(work), names_before) << "the program created or removed an entry";
    for (const snapshot &shot : files) {
        fs::permissions(shot.path, fs::perms::owner_read | fs::perms::owner_write);
        EXPECT_EQ(read_whole(shot.path), shot.bytes) << shot.path << " changed";
        const struct timespec now = modification_time(shot.path);
        EXPECT_TRUE(now.tv_sec == shot.modified.tv_sec && now.tv_nsec == shot.modified.tv_nsec)
            << shot.path << " was touched";
    }
    fs::remove_all(base);
}

// The table most cases list: three entries in use, a fourth slot that must
// not show, and unlisted bytes and a tail that must not matter.
fixture_table sample_fixture()
{
    fixture_table fixture;
    fixture.count = 3;
    fixture.entries = {
        {678, 9, "abc"}, {123456, -5, "Zes cijfers"}, {-42, 100000, ""}, {1, 1, "niet in gebruik"}};
    return fixture;
}

const std::string SAMPLE = build_table(sample_fixture());
const std::string SAMPLE_OUT = " Top   678, gem.     9 pnt. van abc\n"
                               " Top 123456, gem.    -5 pnt. van Zes cijfers\n"
                               " Top   -42, gem. 100000 pnt. van \n";

fixture_table with_length(fixture_table fixture, std::size_t length)
{
    fixture.length = length;
    return fixture;
}

const std::string OTHER = build_table({1, {{5, 5, "ander"}}});
const std::string OTHER_OUT = " Top     5, gem.     5 pnt. van ander\n";
// The last row of a console that waits for a key.
const std::string KEY_PROMPT_ROW = "Press any key to close this window . . .\n";
const std::string DUTCH_KEY_PROMPT_ROW =
    "Druk op een willekeurige toets om dit venster te sluiten . . .\n";

// The listing of full_table(count).
std::string full_listing(std::int16_t count)
{
    const fixture_table fixture = full_table(count);
    std::string out;
    for (std::int16_t i = 0; i < count && i < 20; ++i) {
        out += listing_line(fixture.entries[static_cast<std::size_t>(i)]);
    }
    return out;
}

e2e_case count_case(const std::string &title, std::int16_t count)
{
    return {
        title, {file("MORVAX.TOP", build_table(full_table(count)))}, full_listing(count), "", 0};
}

// 0x1A ends a file read in text mode, and CR LF folds there: a binary read
// must keep every one of these bytes.
fixture_table control_bytes_fixture()
{
    fixture_table fixture;
    fixture.count = 2;
    fixture.entries = {{0x0A0D1A1A, 0x1A0A0D1A, std::string("a\x1a\r\nb", 5)},
                       {0x0D0A0D0A, -0x1A1A1A1A, "\x1a\x1a"}};
    fixture.unlisted_fill = '\x1a';
    return fixture;
}

// Names that would drive a terminal: retitle the window (OSC ... BEL),
// clear it and home the cursor, forge or hide a line (CR, LF), and the other
// control bytes; then the game's own letters in its code page, which are
// characters, not commands.
fixture_table control_names_fixture()
{
    fixture_table fixture;
    fixture.count = 5;
    fixture.entries = {{1, 2, "\x1b]0;owned\x07"},
                       {3, 4, "\x1b[2J\x1b[Hfake"},
                       {5, 6, "a\rb\nc\td"},
                       {7, 8, "\x1a\x7f\x01\x1f"},
                       {9, 10, "No\x89l \x80\xe9\xff"}};
    return fixture;
}
const std::string CONTROL_NAMES = build_table(control_names_fixture());
// The PC's own screen draws every byte but the controls as stored.
const std::string CONTROL_NAMES_ON_PC_SCREEN =
    " Top     1, gem.     2 pnt. van ?]0;owned?\n"
    " Top     3, gem.     4 pnt. van ?[2J?[Hfake\n"
    " Top     5, gem.     6 pnt. van a?b?c?d\n"
    " Top     7, gem.     8 pnt. van ????\n"
    " Top     9, gem.    10 pnt. van No\x89l \x80\xe9\xff\n";

const std::string CONTROL_NAMES_AS_STORED =
    " Top     1, gem.     2 pnt. van \x1b]0;owned\x07\n"
    " Top     3, gem.     4 pnt. van \x1b[2J\x1b[Hfake\n"
    " Top     5, gem.     6 pnt. van a\rb\nc\td\n"
    " Top     7, gem.     8 pnt. van \x1a\x7f\x01\x1f\n"
    " Top     9, gem.    10 pnt. van No\x89l \x80\xe9\xff\n";
// A UTF-8 terminal shows each byte as the character the PC drew for it.
const std::string CONTROL_NAMES_ON_UTF8_TERMINAL =
    " Top     1, gem.     2 pnt. van \u2190]0;owned\u2022\n"
    " Top     3, gem.     4 pnt. van \u2190[2J\u2190[Hfake\n"
    " Top     5, gem.     6 pnt. van a\u266ab\u25d9c\u25cbd\n"
    " Top     7, gem.     8 pnt. van \u2192\u2302\u263a\u25bc\n"
    " Top     9, gem.    10 pnt. van No\u00ebl \u00c7\u0398\u00a0\n";

// On a terminal of a code set other than UTF-8, every byte outside printable
// ASCII of PC_NAMES (below) as '?'.
const std::string PC_NAMES_AS_QUESTION_MARKS = " Top 39975, gem.  2884 pnt. van Dani?l\n"
                                               " Top 31002, gem.  2550 pnt. van Zo?\n"
                                               " Top 29500, gem.  2210 pnt. van Chlo?\n"
                                               " Top 27640, gem.  1980 pnt. van J?rg M?ller\n"
                                               " Top 12005, gem.   975 pnt. van Fran?ois\n"
                                               " Top   950, gem.    95 pnt. van ?????\n";

// Names as a Dutch, German or French player typed them into the game, in
// the PC's code page 437, and one of the control bytes that would drive a
// terminal: ESC, CR, LF, BEL and 0x9B, which is CSI to an 8-bit terminal.
const std::string PC_NAMES = build_table({6,
                                          {{39975, 2884, "Dani\x89l"},
                                           {31002, 2550, "Zo\x89"},
                                           {29500, 2210, "Chlo\x89"},
                                           {27640, 1980, "J\x94rg M\x81ller"},
                                           {12005, 975, "Fran\x87ois"},
                                           {950, 95, "\x1b\r\n\x07\x9b"}}});
const std::string PC_NAMES_ON_PC_SCREEN = " Top 39975, gem.  2884 pnt. van Dani\x89l\n"
                                          " Top 31002, gem.  2550 pnt. van Zo\x89\n"
                                          " Top 29500, gem.  2210 pnt. van Chlo\x89\n"
                                          " Top 27640, gem.  1980 pnt. van J\x94rg M\x81ller\n"
                                          " Top 12005, gem.   975 pnt. van Fran\x87ois\n"
                                          " Top   950, gem.    95 pnt. van ????\x9b\n";
const std::string PC_NAMES_ON_UTF8_TERMINAL =
    " Top 39975, gem.  2884 pnt. van Dani\u00ebl\n"
    " Top 31002, gem.  2550 pnt. van Zo\u00eb\n"
    " Top 29500, gem.  2210 pnt. van Chlo\u00eb\n"
    " Top 27640, gem.  1980 pnt. van J\u00f6rg M\u00fcller\n"
    " Top 12005, gem.   975 pnt. van Fran\u00e7ois\n"
    " Top   950, gem.    95 pnt. van \u2190\u266a\u25d9\u2022\u00a2\n";
const std::string PC_NAMES_AS_STORED = " Top 39975, gem.  2884 pnt. van Dani\x89l\n"
                                       " Top 31002, gem.  2550 pnt. van Zo\x89\n"
                                       " Top 29500, gem.  2210 pnt. van Chlo\x89\n"
                                       " Top 27640, gem.  1980 pnt. van J\x94rg M\x81ller\n"
                                       " Top 12005, gem.   975 pnt. van Fran\x87ois\n"
                                       " Top   950, gem.    95 pnt. van \x1b\r\n\x07\x9b\n";
const std::string CONTROL_NAMES_AS_QUESTION_MARKS = " Top     1, gem.     2 pnt. van ?]0;owned?\n"
                                                    " Top     3, gem.     4 pnt. van ?[2J?[Hfake\n"
                                                    " Top     5, gem.     6 pnt. van a?b?c?d\n"
                                                    " Top     7, gem.     8 pnt. van ????\n"
                                                    " Top     9, gem.    10 pnt. van No?l ???\n";

// Each fixture of names on each kind of output: a terminal of another code
// set, a UTF-8 terminal (the PC's own screen, under DOS, for both) and a
// pipe, which gets the bytes as stored whatever the locale.
std::vector<e2e_case> output_kind_cases()
{
    struct shown_as {
        const char *title;
        const std::string *out;
    };
    struct fixture_row {
        const std::string *table;
        const std::string *on_pc_screen;
        shown_as other_code_set, utf8_terminal, pipe;
    };
    const fixture_row rows[] = {
        {&CONTROL_NAMES,
         &CONTROL_NAMES_ON_PC_SCREEN,
         {"TerminalOfAnotherCodeSetShowsControlAndHighBytesAsQuestionMarks",
          &CONTROL_NAMES_AS_QUESTION_MARKS},
         {"Utf8TerminalShowsControlBytesAsThePcsGlyphs", &CONTROL_NAMES_ON_UTF8_TERMINAL},
         {"PipeKeepsEveryByteOfNames", &CONTROL_NAMES_AS_STORED}},
        {&PC_NAMES,
         &PC_NAMES_ON_PC_SCREEN,
         {"TerminalOfAnotherCodeSetShowsLettersAsQuestionMarks", &PC_NAMES_AS_QUESTION_MARKS},
         {"Utf8TerminalShowsNamesAsThePcDrewThem", &PC_NAMES_ON_UTF8_TERMINAL},
         {"PipeKeepsEveryByteOfLetters", &PC_NAMES_AS_STORED}},
    };
    std::vector<e2e_case> cases;
    for (const fixture_row &row : rows) {
        const std::vector<dir_entry> entries = {file("MORVAX.TOP", *row.table)};
        cases.push_back(
            on_terminal({row.other_code_set.title, entries, *row.other_code_set.out, "", 0}, "C",
                        *row.on_pc_screen));
        cases.push_back(
            on_terminal({row.utf8_terminal.title, entries, *row.utf8_terminal.out, "", 0},
                        "C.UTF-8", *row.on_pc_screen));
        cases.push_back(in_locale({row.pipe.title, entries, *row.pipe.out, "", 0}, "C.UTF-8"));
    }
    return cases;
}

// Every key but the modifiers, the locks and the system's keys ends the
// wait, the keys Ctrl+C and Ctrl+Break (typed as key records) too, and so
// does a CTRL_C_EVENT signal; each keeps the run's status, after a listing
// and after the message.
std::vector<e2e_case> explorer_key_cases()
{
    struct key_row {
        const char *typing;
        const char *after_listing;
        const char *after_message;
    };
    const key_row rows[] = {
        {"x", "ExplorerStartWaitsAfterListing", "ExplorerStartWaitsAfterMessage"},
        {"esc", "ExplorerStartEscEndsWaitAfterListing", "ExplorerStartEscEndsWait"},
        {"tab", "ExplorerStartTabEndsWaitAfterListing", "ExplorerStartTabEndsWait"},
        {"backspace", "ExplorerStartBackspaceEndsWaitAfterListing",
         "ExplorerStartBackspaceEndsWait"},
        {"ctrl-c", "ExplorerStartCtrlCAfterListing", "ExplorerStartCtrlCAfterMessage"},
        {"ctrl-break", "ExplorerStartCtrlBreakAfterListing", "ExplorerStartCtrlBreakAfterMessage"},
        {"ctrl-c-event", "ExplorerStartCtrlCEventAfterListing",
         "ExplorerStartCtrlCEventAfterMessage"},
    };
    std::vector<e2e_case> cases;
    for (const key_row &row : rows) {
        cases.push_back(waiting(
            {row.after_listing, {file("MORVAX.TOP", OTHER)}, OTHER_OUT + KEY_PROMPT_ROW, "", 0},
            "explorer", row.typing));
        cases.push_back(waiting({row.after_message, {}, OPEN_FAILURE + KEY_PROMPT_ROW, "", 1},
                                "explorer", row.typing));
    }
    return cases;
}

// The cases written out one by one; the tables' are added to them below.
const std::vector<e2e_case> LISTED_CASES = {
    {"ListsEntriesInSlotOrder", {file("MORVAX.TOP", SAMPLE)}, SAMPLE_OUT, "", 0},
    {"MissingFile", {}, "", OPEN_FAILURE, 1},
    {"EmptyFile", {file("MORVAX.TOP", "")}, "", "", 0},
    {"File681Bytes",
     {file("MORVAX.TOP", build_table(with_length(sample_fixture(), 681)))},
     "",
     "",
     0},
    {"File700Bytes",
     {file("MORVAX.TOP", build_table(with_length(sample_fixture(), 700)))},
     SAMPLE_OUT,
     "",
     0},
    count_case("CountMinus32768", INT16_MIN),
    count_case("CountMinusOne", -1),
    count_case("CountZero", 0),
    count_case("CountTwenty", 20),
    count_case("CountTwentyOne", 21),
    count_case("Count32767", INT16_MAX),
    {"NameFillingItsSlot",
     {file("MORVAX.TOP", build_table({2, {{1, 2, std::string(22, 'V')}, {3, 4, "next"}}}))},
     " Top     1, gem.     2 pnt. van VVVVVVVVVVVVVVVVVVVVVV\n"
     " Top     3, gem.     4 pnt. van next\n",
     "",
     0},
    {"NameWithLineFeed",
     {file("MORVAX.TOP", build_table({1, {{7, 8, "twee\nregels"}}}))},
     " Top     7, gem.     8 pnt. van twee\nregels\n",
     "",
     0},
    {"ControlBytesInRecord",
     {file("MORVAX.TOP", build_table(control_bytes_fixture()))},
     " Top 168630810, gem. 436866330 pnt. van a\x1a\r\nb\n"
     " Top 218762506, gem. -437918234 pnt. van \x1a\x1a\n",
     "",
     0},
    {"ArgumentsIgnored",
     {file("MORVAX.TOP", SAMPLE)},
     SAMPLE_OUT,
     "",
     0,
     {"--help", "-v", "OTHER.TOP"}},
    {"ArgumentsIgnoredWhenMissing", {file("OTHER.TOP", OTHER)}, "", OPEN_FAILURE, 1, {"OTHER.TOP"}},
    {"ReadOnlyFile",
     {with_mode(file("MORVAX.TOP", SAMPLE), fs::perms::owner_read | fs::perms::group_read)},
     SAMPLE_OUT,
     "",
     0},
    requiring({"UnreadableFile",
               {with_mode(file("MORVAX.TOP", SAMPLE), fs::perms::none)},
               "",
               OPEN_FAILURE,
               1},
              ability::read_permission),
    {"LowercaseName", {file("morvax.top", SAMPLE)}, SAMPLE_OUT, "", 0},
    {"MixedCaseName", {file("Morvax.Top", SAMPLE)}, SAMPLE_OUT, "", 0},
    requiring({"ExactNameWins",
               {file("morvax.top", OTHER), file("MORVAX.TOP", SAMPLE)},
               SAMPLE_OUT,
               "",
               0},
              ability::case_distinct_names),
    requiring({"FirstVariantInByteOrder",
               {file("morvax.top", OTHER), file("MORVAX.top", SAMPLE), file("Morvax.Top", OTHER)},
               SAMPLE_OUT,
               "",
               0},
              ability::case_distinct_names),
    requiring({"VariantMustBeRegularFile",
               {directory("MORVAX.top"), file("morvax.top", SAMPLE)},
               SAMPLE_OUT,
               "",
               0},
              ability::case_distinct_names),
    // Names that sort after the name and before it, letter by letter.
    {"NearMissNames",
     {file("MORVAX.TOP~", SAMPLE), file("MORVAX.TO", SAMPLE), file("xMORVAX.TOP", SAMPLE),
      file("MORVAX_TOP", SAMPLE), file("MORVAX.TOO", SAMPLE), file("MORVAX-TOP", SAMPLE)},
     "",
     OPEN_FAILURE,
     1},
    {"DirectoryInPlace", {directory("MORVAX.TOP")}, "", OPEN_FAILURE, 1},
    requiring({"DirectoryWithExactNameWins",
               {directory("MORVAX.TOP"), file("morvax.top", SAMPLE)},
               "",
               OPEN_FAILURE,
               1},
              ability::case_distinct_names),
    {"OnlyVariantIsDirectory", {directory("morvax.top")}, "", OPEN_FAILURE, 1},
    // A variant is found only by listing the directory.
    in_unlistable_dir(
        {"VariantInUnlistableDirectory", {file("morvax.top", SAMPLE)}, "", OPEN_FAILURE, 1}),
    in_unlistable_dir(
        {"ExactNameInUnlistableDirectory", {file("MORVAX.TOP", SAMPLE)}, SAMPLE_OUT, "", 0}),
    {"SymlinkToTable",
     {file("tabel.dat", SAMPLE), symlink("MORVAX.TOP", "tabel.dat")},
     SAMPLE_OUT,
     "",
     0},
    {"VariantSymlinkToTable",
     {file("tabel.dat", SAMPLE), symlink("morvax.top", "tabel.dat")},
     SAMPLE_OUT,
     "",
     0},
    // Only a regular file is read, under either name, and a pipe is not
    // waited on.
    requiring({"FifoInPlace", {fifo("MORVAX.TOP")}, "", OPEN_FAILURE, 1}, ability::fifo),
    // A file on a shared folder that another machine has open: the open
    // waits for the server to let the lease go, then the table lists.
    requiring(
        {"LeasedFileListsOnceTheLeaseBreaks", {file("MORVAX.TOP", SAMPLE)}, SAMPLE_OUT, "", 0},
        ability::lease),
    requiring({"VariantFifoPassedOver",
               {fifo("MORVAX.top"), file("morvax.top", SAMPLE)},
               SAMPLE_OUT,
               "",
               0},
              ability::fifo),
    {"DanglingSymlink", {symlink("MORVAX.TOP", "nergens")}, "", OPEN_FAILURE, 1},
    requiring({"DanglingSymlinkWithExactNameWins",
               {symlink("MORVAX.TOP", "nergens"), file("morvax.top", SAMPLE)},
               "",
               OPEN_FAILURE,
               1},
              ability::case_distinct_names),
    {"SymlinkLoop", {symlink("MORVAX.TOP", "MORVAX.TOP")}, "", OPEN_FAILURE, 1},
    meeting({"ReadFailure", {file("MORVAX.TOP", SAMPLE)}, "", READ_FAILURE, 1}, "read-error"),
    meeting({"ReadFailureAfterPartOfRecord", {file("MORVAX.TOP", SAMPLE)}, "", READ_FAILURE, 1},
            "late-read-error"),
    // Git Bash's, MSYS2's and Cygwin's terminals are pipes of names of
    // their own, and take UTF-8; any other pipe gets the bytes as stored.
    on_pipe_named({"MsysTerminalPipeShowsControlBytesAsThePcsGlyphs",
                   {file("MORVAX.TOP", CONTROL_NAMES)},
                   CONTROL_NAMES_ON_UTF8_TERMINAL,
                   "",
                   0},
                  "msys-1888ae32e00d56aa-pty0-to-master"),
    on_pipe_named({"CygwinTerminalPipeShowsControlBytesAsThePcsGlyphs",
                   {file("MORVAX.TOP", CONTROL_NAMES)},
                   CONTROL_NAMES_ON_UTF8_TERMINAL,
                   "",
                   0},
                  "cygwin-e022582115c10879-pty3-to-master"),
    on_pipe_named({"OtherPipeKeepsEveryByteOfNames",
                   {file("MORVAX.TOP", CONTROL_NAMES)},
                   CONTROL_NAMES_AS_STORED,
                   "",
                   0},
                  "msys-1888ae32e00d56aa-pty0-from-master"),
    // A code set whose name sorts after UTF-8's is another code set too.
    requiring(on_terminal({"TerminalOfVisciiShowsLettersAsQuestionMarks",
                           {file("MORVAX.TOP", PC_NAMES)},
                           PC_NAMES_AS_QUESTION_MARKS,
                           "",
                           0},
                          "vi_VN.VISCII", PC_NAMES_ON_PC_SCREEN),
              ability::made_locale),
    on_terminal({"TerminalWithNothingToList", {file("MORVAX.TOP", build_table({}))}, "", "", 0},
                "C.UTF-8"),
    meeting({"StdoutFull", {file("MORVAX.TOP", SAMPLE)}, "", WRITE_FAILURE, 1}, "disk-full"),
    meeting({"StdoutFullEmptyTable", {file("MORVAX.TOP", build_table({}))}, "", "", 0},
            "disk-full"),
    cut_short(
        meeting({"StdoutNearlyFull", {file("MORVAX.TOP", SAMPLE)}, SAMPLE_OUT, WRITE_FAILURE, 1},
                "short-write")),
    cut_short(
        meeting({"LineEndWriteFailure", {file("MORVAX.TOP", SAMPLE)}, SAMPLE_OUT, WRITE_FAILURE, 1},
                "line-end-write-error")),
    meeting({"StdoutWriteError", {file("MORVAX.TOP", SAMPLE)}, "", WRITE_FAILURE, 1},
            "write-error"),
    on_terminal(meeting({"TerminalWriteError", {file("MORVAX.TOP", SAMPLE)}, "", WRITE_FAILURE, 1},
                        "write-error"),
                "C.UTF-8"),
    // The score file then opens as descriptor 0, which is a descriptor too.
    requiring({"StdinClosed", {file("MORVAX.TOP", SAMPLE)}, SAMPLE_OUT, "", 0},
              ability::closed_stdin),
    meeting({"StdoutClosed", {file("MORVAX.TOP", SAMPLE)}, "", WRITE_FAILURE, 1}, "stdout-closed"),
    meeting({"StdoutCloseIoError", {file("MORVAX.TOP", SAMPLE)}, SAMPLE_OUT, WRITE_FAILURE, 1},
            "close-io-error"),
    meeting({"StdoutCloseNoSpace", {file("MORVAX.TOP", SAMPLE)}, SAMPLE_OUT, WRITE_FAILURE, 1},
            "close-no-space"),
    meeting({"StdoutClosedEmptyTable", {file("MORVAX.TOP", build_table({}))}, "", "", 0},
            "stdout-closed"),
    // On a console of its own the run waits for a key, so that what it said
    // stays on screen; anywhere else it ends at once, as always.
    // The prompt speaks the user's language (wine takes it from LC_ALL)
    // where that is Dutch, English otherwise; the run's status is as ever.
    in_locale(waiting({"ExplorerStartDutchUserAfterListing",
                       {file("MORVAX.TOP", OTHER)},
                       OTHER_OUT + DUTCH_KEY_PROMPT_ROW,
                       "",
                       0},
                      "explorer"),
              "nl_NL.UTF-8"),
    in_locale(
        waiting(
            {"ExplorerStartDutchUserAfterMessage", {}, OPEN_FAILURE + DUTCH_KEY_PROMPT_ROW, "", 1},
            "explorer"),
        "nl_BE.UTF-8"),
    in_locale(
        waiting({"ExplorerStartBritishUserAfterMessage", {}, OPEN_FAILURE + KEY_PROMPT_ROW, "", 1},
                "explorer"),
        "en_GB.UTF-8"),
    // Mouse, focus, menu and buffer-size events, the lone modifiers and
    // locks, the Windows and Menu keys and a key's release each leave it
    // waiting; the Enter after them ends it.
    waiting({"ExplorerStartWaitsThroughNotKeys", {}, OPEN_FAILURE + KEY_PROMPT_ROW, "", 1},
            "explorer", "not-keys"),
    waiting({"ExplorerStartDropsKeysTypedAhead",
             {file("MORVAX.TOP", OTHER)},
             OTHER_OUT + KEY_PROMPT_ROW,
             "",
             0},
            "explorer", "typed-ahead"),
    // Only what the console shows is worth the wait: a listing sent to a
    // file is not, a message on the console is.
    started(
        {"ExplorerStartEmptyTableDoesNotWait", {file("MORVAX.TOP", build_table({}))}, "", "", 0},
        "explorer"),
    started(
        {"ExplorerStartListingToFileDoesNotWait", {file("MORVAX.TOP", SAMPLE)}, SAMPLE_OUT, "", 0},
        "stdout-file"),
    waiting(
        {"ExplorerStartMessageWithListingToFileWaits", {}, OPEN_FAILURE + KEY_PROMPT_ROW, "", 1},
        "stdout-file"),
    started({"ExplorerStartIntoFilesDoesNotWait", {file("MORVAX.TOP", SAMPLE)}, SAMPLE_OUT, "", 0},
            "output-file"),
    started({"ExplorerStartFromNulDoesNotWait", {file("MORVAX.TOP", OTHER)}, "", "", 0},
            "input-nul"),
    started({"ExplorerStartFromFileDoesNotWait", {}, "", "", 1}, "input-file"),
    started({"SharedNewConsoleDoesNotWait", {file("MORVAX.TOP", OTHER)}, "", "", 0}, "shared"),
    // The DOS program is 386 code: an older PC is told so, and nothing is
    // read or listed, where it would hang.
    on_cpu({"Cpu8086Refuses", {file("MORVAX.TOP", SAMPLE)}, "", CPU_FAILURE, 1}, "8086"),
    on_cpu({"Cpu80186Refuses", {file("MORVAX.TOP", SAMPLE)}, "", CPU_FAILURE, 1}, "80186"),
    on_cpu({"Cpu286Refuses", {file("MORVAX.TOP", SAMPLE)}, "", CPU_FAILURE, 1}, "286"),
    on_cpu({"Cpu386Lists", {file("MORVAX.TOP", SAMPLE)}, SAMPLE_OUT, "", 0}, "386"),
    // On DOS 1 the message is lost, as that DOS has no handles, and no
    // status reaches it; but the program ends, where it would run on into
    // its message as code.
    meeting(on_cpu({"Cpu8086OnDos1Ends", {file("MORVAX.TOP", SAMPLE)}, "", "", 0}, "8086"),
            "dos-1"),
};

std::vector<e2e_case> all_cases()
{
    std::vector<e2e_case> cases = LISTED_CASES;
    for (const std::vector<e2e_case> &table : {output_kind_cases(), explorer_key_cases()}) {
        cases.insert(cases.end(), table.begin(), table.end());
    }
    return cases;
}

const std::vector<e2e_case> CASES = all_cases();

// Waits for `pid` for at most `limit`; false, with the process killed, when
// it was still running by then.
bool wait_within(pid_t pid, std::chrono::milliseconds limit, int *wait_status)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
        const pid_t ended = waitpid(pid, wait_status, WNOHANG);
        if (ended == pid) {
            return true;
        }
        if (ended < 0 || std::chrono::steady_clock::now() > deadline) {
            kill(pid, SIGKILL);
            (void)waitpid(pid, wait_status, 0);
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

// Swaps a named pipe and a table in turns over MORVAX.TOP, as fast as it
// can, until killed: each rename puts the other in place at once.
[[noreturn]] void swap_forever(const fs::path &work)
{
    const std::string name = (work / "MORVAX.TOP").string();
    const std::string spare = (work / "spare").string();
    // The table stands there first: a rename onto a link to the same file
    // would leave the spare name behind.
    const std::string kinds[] = {(work / "pipe").string(), (work / "table").string()};
    for (;;) {
        for (const std::string &kind : kinds) {
            if (link(kind.c_str(), spare.c_str()) != 0 ||
                rename(spare.c_str(), name.c_str()) != 0) {
                _exit(1);
            }
        }
    }
}

// Kills the process when it goes out of scope, on a failed assertion too,
// so that it holds none of the test's streams open.
struct killed_at_end {
    pid_t pid;
    killed_at_end(const killed_at_end &) = delete;
    killed_at_end &operator=(const killed_at_end &) = delete;
    ~killed_at_end()
    {
        kill(pid, SIGKILL);
        (void)waitpid(pid, nullptr, 0);
    }
};

// What is under the name may change between a look at it and the open:
// each run lists the table or refuses the pipe, and none waits on the pipe.
TEST(EndToEndRace, PipeSwappedInUnderTheNameIsNeverWaitedOn)
{
    const target t = program_target();
    if (t != target::posix && t != target::wasi) {
        GTEST_SKIP() << "a named pipe is a POSIX file's kind";
    }
    constexpr int RUNS = 40;
    // A run takes milliseconds, and under valgrind well under a second.
    constexpr std::chrono::milliseconds LIMIT{10000};
    std::string base_template = (fs::temp_directory_path() / "gremsel-race-XXXXXX").string();
    ASSERT_NE(mkdtemp(base_template.data()), nullptr) << std::strerror(errno);
    const fs::path base = base_template;
    const fs::path work = base / "work";
    fs::create_directory(work);
    write_whole(work / "table", SAMPLE);
    ASSERT_EQ(mkfifo((work / "pipe").c_str(), 0600), 0) << std::strerror(errno);
    ASSERT_EQ(link((work / "table").c_str(), (work / "MORVAX.TOP").c_str()), 0);
    const pid_t swapper = fork();
    ASSERT_GE(swapper, 0);
    if (swapper == 0) {
        swap_forever(work);
    }
    int listed = 0;
    int refused = 0;
    {
        const killed_at_end swaps{swapper};
        const e2e_case plain{"Race", {}, "", "", 0};
        for (int run = 0; run < RUNS; ++run) {
            const pid_t pid = fork();
            if (pid == 0) {
                exec_program(work, base / "stdout", base / "stderr", -1, plain);
            }
            int wait_status = 0;
            ASSERT_TRUE(pid > 0 && wait_within(pid, LIMIT, &wait_status))
                << "run " << run << " hung";
            const int status = WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : -1;
            const std::string out = read_whole(base / "stdout");
            const std::string err = read_whole(base / "stderr");
            if (status == 0) {
                EXPECT_EQ(out, with_line_ends(SAMPLE_OUT));
                EXPECT_EQ(err, "");
                ++listed;
            } else {
                EXPECT_EQ(status, 1);
                EXPECT_EQ(out, "");
                EXPECT_EQ(err, with_line_ends(OPEN_FAILURE));
                ++refused;
            }
        }
        int swapper_status = 0;
        EXPECT_EQ(waitpid(swapper, &swapper_status, WNOHANG), 0) << "the swaps stopped";
    }
    std::printf("%d runs listed the table, %d refused the pipe\n", listed, refused);
    fs::remove_all(base);
}

// Whether `pid` waits in a write to its standard output, as /proc says:
// the call's number, then its first argument, the descriptor. (musl's
// stdio writes with writev.)
bool waits_in_output_write(pid_t pid)
{
    std::ifstream call("/proc/" + std::to_string(pid) + "/syscall");
    long number = -1;
    std::string descriptor;
    return call >> number >> descriptor && (number == SYS_write || number == SYS_writev) &&
           descriptor == "0x1";
}

// A pipe that takes no more: the program's first write to it waits until
// the test reads.
struct full_pipe {
    int reader = -1;
    int writer = -1;
    std::size_t filled = 0;
};

full_pipe make_full_pipe()
{
    full_pipe made;
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0 || fcntl(ends[1], F_SETFL, O_NONBLOCK) != 0) {
        return made;
    }
    made.reader = ends[0];
    made.writer = ends[1];
    const std::string chunk(256, 'x');
    for (ssize_t put = 0; (put = write(made.writer, chunk.data(), chunk.size())) > 0;) {
        made.filled += static_cast<std::size_t>(put);
    }
    (void)fcntl(made.writer, F_SETFL, 0);
    return made;
}

// The score file is closed before the first byte of the listing goes out,
// whatever call writes it: with standard output a pipe that is full
// already, the program stops in its first write, and then no descriptor of
// its names the file. The listing follows once the pipe is drained. (Into a
// pipe the C library hands the listing on at its end; a terminal, which
// gets each line at once, fills at a pace of the kernel's own, so no case
// stops a program on one.)
TEST(EndToEndOrder, ScoreFileIsClosedBeforeTheFirstWrite)
{
    if (program_target() != target::posix || !fs::exists("/proc/self/syscall")) {
        GTEST_SKIP() << "only /proc shows a POSIX program's descriptors and the call it waits in";
    }
    std::string base_template = (fs::temp_directory_path() / "gremsel-order-XXXXXX").string();
    ASSERT_NE(mkdtemp(base_template.data()), nullptr) << std::strerror(errno);
    const fs::path base = base_template;
    const fs::path work = base / "work";
    fs::create_directory(work);
    write_whole(work / "MORVAX.TOP", SAMPLE);
    const full_pipe output = make_full_pipe();
    ASSERT_GE(output.writer, 0) << std::strerror(errno);
    ASSERT_GT(output.filled, 0U);
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        exec_program(work, base / "stdout", base / "stderr", output.writer,
                     e2e_case{"Order", {}, "", "", 0});
    }
    close(output.writer);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    bool waiting = false;
    while (!(waiting = waits_in_output_write(pid)) && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_TRUE(waiting) << "the program never came to wait in its write";
    std::error_code gone;
    for (const auto &entry :
         fs::directory_iterator(fs::path("/proc") / std::to_string(pid) / "fd", gone)) {
        EXPECT_NE(fs::read_symlink(entry.path(), gone).filename(), "MORVAX.TOP")
            << entry.path() << " names the score file";
    }
    const std::string out = drain(output.reader);
    close(output.reader);
    int wait_status = 0;
    ASSERT_EQ(waitpid(pid, &wait_status, 0), pid);
    EXPECT_TRUE(WIFEXITED(wait_status) && WEXITSTATUS(wait_status) == 0);
    EXPECT_EQ(out, std::string(output.filled, 'x') + with_line_ends(SAMPLE_OUT));
    fs::remove_all(base);
}

INSTANTIATE_TEST_SUITE_P(Cases, EndToEnd, ::testing::ValuesIn(CASES),
                         [](const ::testing::TestParamInfo<e2e_case> &param) {
                             return param.param.title;
                         });

} // namespace
