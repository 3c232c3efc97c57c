// How a case runs and is compared: the program starts in a fresh folder
// that holds the case's entries, and then, for every target,
//   - its standard error and its exit status must be the case's, byte for
//     byte (line ends as the target writes them);
//   - its standard output must be the case's byte for byte, but for these:
//     a run that waits for a key is compared as the rows its console's
//     screen shows; a run on a terminal of the Windows build is compared as
//     the screen wine draws, and under a code set other than UTF-8 by each
//     line's start up to the name only; a run on a terminal under DOS
//     against what the PC's own screen shows, where the case says; and a
//     run cut short by a full disk as a prefix of the listing;
//   - no entry of the folder may be made or removed, and no file's bytes or
//     modification time may change.
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "cases.h"
#include "harness.h"
#include "lease_holder.h"

namespace e2e {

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

killed_at_end::~killed_at_end()
{
    kill(pid, SIGKILL);
    (void)waitpid(pid, nullptr, 0);
}

fs::path make_base(const char *kind)
{
    std::string base_template =
        (fs::temp_directory_path() / ("gremsel-" + std::string(kind) + "-XXXXXX")).string();
    if (mkdtemp(base_template.data()) == nullptr) {
        return {};
    }
    fs::path base = base_template;
    fs::create_directory(base / "work");
    return base;
}

namespace {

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

struct run_result {
    std::string out;
    std::string err;
    int status;
};

// Where a case's made locale is kept: beside its folder, not in it.
fs::path locales_of(const fs::path &work)
{
    return work.parent_path() / "locales";
}

// Where the interposer adds up the program's pauses: beside its folder too.
fs::path pauses_of(const fs::path &work)
{
    return work.parent_path() / "pauses";
}

bool pauses_counted(const e2e_case &c)
{
    return c.pauses && program_target() == target::posix && !program().interposer.empty();
}

// The program's pauses in all and the longest, as the interposer added
// them up; none when it paused not once.
void check_pauses(const fs::path &work, const pause_bounds &bounds)
{
    long total = 0;
    long longest = 0;
    std::ifstream record(pauses_of(work));
    if (record) {
        ASSERT_TRUE(record >> total >> longest)
            << "the interposer's record of pauses is unreadable";
    }
    EXPECT_GE(total, bounds.least_total) << "the program paused too little in all (ms)";
    EXPECT_LE(total, bounds.most_total) << "the program paused too long in all (ms)";
    EXPECT_LE(longest, bounds.longest) << "the program paused too long at once (ms)";
}

} // namespace

namespace {

// The fault's name the target's tool is told: the one a test spells, else
// the case's, when the tool makes it; none otherwise.
std::string told_fault(const e2e_case &c, const char *spelt_fault)
{
    if (spelt_fault != nullptr) {
        return spelt_fault;
    }
    return tool_makes_fault(c) ? fault_name(c.meets) : "";
}

} // namespace

// Standard input is empty, and nothing of the test's own streams leaks in.
[[noreturn]] void exec_program(const fs::path &work, const fs::path &out_file,
                               const fs::path &err_file, int terminal_fd, const e2e_case &c,
                               const char *spelt_fault)
{
    const std::optional<harness_way> harness_fault = harness_way_of(c);
    const bool posix_interposed =
        program_target() == target::posix && !program().interposer.empty();
    // What the program or its launcher is told, a variable each: set to the
    // value, or taken away when that is empty, so that nothing of an earlier
    // run's reaches it. LC_ALL, LD_PRELOAD and the signal hold are only
    // ever set: otherwise the run has the test's own.
    struct variable {
        const char *name;
        std::string value;
        bool only_set;
    };
    const variable told[] = {
        {"LC_ALL", c.locale, true},
        {"LOCPATH", needs(c, ability::made_locale) ? locales_of(work).string() : "", true},
        {"GREMSEL_TEST_FAULT", told_fault(c, spelt_fault), false},
        {"GREMSEL_TEST_START", c.start, false},
        {"GREMSEL_TEST_INPUT", c.start.empty() ? "" : c.typing, false},
        {"LD_PRELOAD", posix_interposed ? program().interposer : "", true},
        {"GREMSEL_TEST_PAUSES", pauses_counted(c) ? pauses_of(work).string() : "", false},
        {"GREMSEL_TEST_SIGNAL_HOLD", program().signal_hold, true},
        {"GREMSEL_TEST_PIPE", c.pipe, false},
        {"GREMSEL_TEST_OUTPUT_FILE", c.output_file, false},
        {"GREMSEL_TEST_CPU", c.cpu, false},
    };
    for (const variable &each : told) {
        if (!each.value.empty()) {
            if (setenv(each.name, each.value.c_str(), 1) != 0) {
                _exit(126);
            }
        } else if (!each.only_set) {
            (void)unsetenv(each.name);
        }
    }
    const std::vector<std::string> &args = c.args;
    const int in_fd = open("/dev/null", O_RDONLY);
    int out_fd = terminal_fd;
    if (out_fd < 0) {
        out_fd = harness_fault == harness_way::output_full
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
    if (harness_fault == harness_way::output_closed) {
        close(STDOUT_FILENO);
    }
    if (needs(c, ability::closed_stdin)) {
        close(STDIN_FILENO);
    }
    std::vector<std::string> words;
    if (harness_fault == harness_way::close_eio || harness_fault == harness_way::close_enospc) {
        // Only standard output's close: the calls on its file alone are
        // traced, and so failed.
        const char *error = harness_fault == harness_way::close_eio ? "EIO" : "ENOSPC";
        words = {STRACE, "-qq",
                 "-o",   "/dev/null",
                 "-P",   out_file.string(),
                 "-e",   "trace=close",
                 "-e",   std::string("inject=close:error=") + error};
    }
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

namespace {

// A pseudo-terminal whose far side the program writes to. Raw mode, so the
// line discipline hands over exactly the bytes written.
struct terminal {
    int controller = -1;
    int program_side = -1;
};

terminal open_terminal()
{
    terminal t;
    // Not every system takes O_CLOEXEC here (macOS does not).
    t.controller = posix_openpt(O_RDWR | O_NOCTTY);
    if (t.controller < 0 || fcntl(t.controller, F_SETFD, FD_CLOEXEC) != 0 ||
        grantpt(t.controller) != 0 || unlockpt(t.controller) != 0) {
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

} // namespace

// Everything the program wrote to the terminal, read until its side closes.
std::string drain(int reader)
{
    std::string text;
    char chunk[4096];
    for (;;) {
        const ssize_t got = read(reader, chunk, sizeof chunk);
        if (got > 0) {
            text.append(chunk, static_cast<std::size_t>(got));
        } else if (got == 0 || errno != EINTR) {
            return text; // EIO: no process holds the far side any more
        }
    }
}

namespace {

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
    return harness_way_of(c) == harness_way::output_hung_up;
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
    if (pid > 0 && pauses_counted(c)) {
        // Its pauses are added up, not waited: a run that goes on is one
        // whose pauses never reach their end.
        constexpr std::chrono::seconds LIMIT{30};
        if (!wait_within(pid, LIMIT, &wait_status)) {
            ADD_FAILURE() << "the program did not end within " << LIMIT.count()
                          << " s, its pauses not waited";
            return {"", "", -1};
        }
    } else if (pid < 0 || waitpid(pid, &wait_status, 0) != pid) {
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
    fs::file_time_type modified;
};

// A regular file's, to the nanosecond where the file system keeps it.
fs::file_time_type modification_time(const fs::path &path)
{
    std::error_code gone;
    return fs::last_write_time(path, gone);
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

// A status the program never ends with, but a run that never reached it
// does: 126 and 127, as a shell reports a command it could not execute or
// find (and this harness's child, when it cannot set up the run); 125, a
// launcher that refuses what the case asks of it.
bool is_harness_failure(int status)
{
    constexpr int LAUNCHER_REFUSED = 125;
    constexpr int NOT_EXECUTABLE = 126;
    constexpr int NOT_FOUND = 127;
    return status == LAUNCHER_REFUSED || status == NOT_EXECUTABLE || status == NOT_FOUND;
}

class EndToEnd : public ::testing::TestWithParam<e2e_case> {};

TEST_P(EndToEnd, Run)
{
    const e2e_case &c = GetParam();
    if (const char *reason = reason_to_skip(c)) {
        GTEST_SKIP() << reason;
    }
    if (uses_terminal(c)) {
        if (const char *why = reason_no_terminal()) {
            GTEST_SKIP() << "no pseudo-terminal to be had here: " << why;
        }
    }
    const fs::path base = make_base("e2e");
    ASSERT_FALSE(base.empty()) << std::strerror(errno);
    const fs::path work = base / "work";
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
    if (harness_way_of(c) == harness_way::score_file_failing) {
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
    if (is_harness_failure(result.status) && result.status != c.expected_status) {
        fs::remove_all(base);
        FAIL() << "the harness could not run "
               << (program().launcher.empty() ? program().executable : program().launcher)
               << " for this case (status " << result.status << "): " << result.err;
    }
    if (lease) {
        EXPECT_TRUE(lease->broken()) << "no open of the program broke the lease";
    }

    check_output(base, c, result.out);
    // The bounds are tested here, where the check reads them, as well.
    if (c.pauses && pauses_counted(c)) {
        check_pauses(work, *c.pauses);
    }
    EXPECT_EQ(result.err, with_line_ends(c.expected_err));
    EXPECT_EQ(result.status, c.expected_status);
    EXPECT_EQ(names_in(work), names_before) << "the program created or removed an entry";
    for (const snapshot &shot : files) {
        fs::permissions(shot.path, fs::perms::owner_read | fs::perms::owner_write);
        EXPECT_EQ(read_whole(shot.path), shot.bytes) << shot.path << " changed";
        EXPECT_TRUE(modification_time(shot.path) == shot.modified) << shot.path << " was touched";
    }
    fs::remove_all(base);
}

std::vector<e2e_case> all_cases()
{
    std::vector<e2e_case> cases;
    for (const std::vector<e2e_case> &table : {listing_cases(), name_cases(), fault_cases(),
                                               console_cases(), outcome_cases(), old_cpu_cases()}) {
        cases.insert(cases.end(), table.begin(), table.end());
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Cases, EndToEnd, ::testing::ValuesIn(all_cases()),
                         [](const ::testing::TestParamInfo<e2e_case> &param) {
                             return param.param.title;
                         });

} // namespace

} // namespace e2e
