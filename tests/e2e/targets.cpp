// The tables of what each target can make and do, which skipping reads,
// and the program under test.
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>

#include <unistd.h>

#include "harness.h"

namespace e2e {

namespace {

std::string setting(const char *variable, const char *fallback)
{
    const char *value = std::getenv(variable);
    return value != nullptr ? value : fallback;
}

} // namespace

const program_under_test &program()
{
    static const program_under_test configured{
        setting("GREMSEL_TEST_EXE", GREMSEL_DEFAULT_EXE),
        setting("GREMSEL_TEST_LAUNCHER", GREMSEL_DEFAULT_LAUNCHER),
        setting("GREMSEL_TEST_LINE_END", GREMSEL_DEFAULT_LINE_END) == "crlf",
        setting("GREMSEL_TEST_INTERPOSER",
                std::getenv("GREMSEL_TEST_EXE") ? "" : GREMSEL_DEFAULT_INTERPOSER),
        setting("GREMSEL_TEST_SIGNAL_HOLD", GREMSEL_DEFAULT_SIGNAL_HOLD),
    };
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

namespace {

// Who makes a fault for a run of each target. The harness makes it around
// the run (run_case.cpp): /dev/full, a terminal that has hung up, a closed
// descriptor, /proc/self/mem in the score file's place. The target's own
// test tool (the interposer preloaded into a POSIX program, the launcher of
// the others) makes it from GREMSEL_TEST_FAULT, which holds the fault's name
// as FAULTS below spells it; each tool takes the names of its column
// (tool_on_terminal: the tool on a terminal, the harness elsewhere):
//   posix    tests/posix/interposer.cpp, at the program's calls
//   windows  tests/windows/launcher, through wincase.exe
//            (tests/windows/wincase.cpp), on a terminal only; or, for
//            signal-thread-late, by preloading
//            tests/posix/signal_thread_hold.cpp into newcons.exe; or, for
//            no-wait-event and windows-utf8-flags, by starting
//            gremsel_no_wait_event.exe or gremsel_windows_utf8_flags.exe
//            (tests/windows/CMakeLists.txt) in the program's place
//   dos      tests/dos/launcher, through RUNCASE.COM's /F:
//            (tests/dos/runcase.cpp), or RUN86.COM's /1 for dos-1
//   wasi     tests/wasi/run.mjs, at the program's WASI calls
// A name new here must be added to the makers of its column.
enum class maker { harness, tool, tool_on_terminal, nobody };

struct fault_row {
    fault what;
    const char *name; // as the launchers and the interposer take it
    maker by[TARGET_COUNT];
    const char *why_nobody;
};

constexpr maker HARNESS = maker::harness;
constexpr maker TOOL = maker::tool;
constexpr maker ON_TERMINAL = maker::tool_on_terminal;
constexpr maker NOBODY = maker::nobody;

// The faults a case can meet (its `meets`).
// clang-format off
constexpr fault_row FAULTS[] = {
    // A maker per target, in this order: posix, windows, dos, wasi.
    // The listing cannot be written: the disk takes nothing.
    {fault::disk_full, "disk-full",
     {HARNESS,     HARNESS,     TOOL,        TOOL}, nullptr},
    // The disk takes only part of each write: it is nearly full.
    {fault::short_write, "short-write",
     {NOBODY,      NOBODY,      TOOL,        NOBODY},
     "only DOS's write, through RUNCASE, takes fewer bytes than asked; a POSIX write that "
     "does is retried, not failed"},
    // A write to standard output fails with an error.
    {fault::write_error, "write-error",
     {HARNESS,     ON_TERMINAL, TOOL,        TOOL}, nullptr},
    // Standard output is closed when the program starts.
    {fault::stdout_closed, "stdout-closed",
     {HARNESS,     HARNESS,     TOOL,        TOOL}, nullptr},
    // Reading the score file fails.
    {fault::read_error, "read-error",
     {HARNESS,     HARNESS,     TOOL,        TOOL}, nullptr},
    // A write of a line end alone fails as on a full disk: only a writer
    // that writes the line end apart from the text meets it (DOS's).
    {fault::line_end_write_error, "line-end-write-error",
     {NOBODY,      NOBODY,      TOOL,        NOBODY},
     "only RUNCASE can fail the write of a line end alone"},
    // The first read of the score file delivers part, the next fails.
    {fault::late_read_error, "late-read-error",
     {NOBODY,      NOBODY,      TOOL,        TOOL},
     "only the DOS and WASI launchers fail a read after part of the record"},
    // Closing standard output fails once all was written, as on NFS or a
    // full quota, where the data goes out only then.
    {fault::close_io_error, "close-io-error",
     {TOOL,        NOBODY,      NOBODY,      TOOL},
     "only the POSIX interposer and the WASI launcher fail the close of standard output"},
    {fault::close_no_space, "close-no-space",
     {TOOL,        NOBODY,      NOBODY,      TOOL},
     "only the POSIX interposer and the WASI launcher fail the close of standard output"},
    // DOS 1, whose calls stop at 2Eh: a handle call or 4Ch returns at once
    // with AL 0 and does nothing.
    {fault::dos_1, "dos-1",
     {NOBODY,      NOBODY,      TOOL,        NOBODY},
     "only the DOS program is run on DOS 1"},
    // The thread that runs the handler of newcons, which started the
    // program as Explorer does, for the signal it sent, starts only as
    // newcons ends: the order a loaded machine may give.
    {fault::signal_thread_late, "signal-thread-late",
     {NOBODY,      TOOL,        NOBODY,      NOBODY},
     "only newcons, under wine, sends a console signal"},
    // The event that a console signal sets during the wait for a key cannot
    // be made, as on a system out of handles.
    {fault::no_wait_event, "no-wait-event",
     {NOBODY,      TOOL,        NOBODY,      NOBODY},
     "only gremsel.exe waits for a key, on a console of its own"},
    // MultiByteToWideChar refuses UTF-8 with a flag, as Windows does.
    {fault::windows_utf8_flags, "windows-utf8-flags",
     {NOBODY,      TOOL,        NOBODY,      NOBODY},
     "only gremsel.exe converts the listing for a console"},
    // A lease on the score file that its holder never lets go: each open
    // that may not wait is refused with EWOULDBLOCK.
    {fault::lease_kept, "lease-kept",
     {TOOL,        NOBODY,      NOBODY,      NOBODY},
     "only the POSIX program opens the file directly, where a lease refuses it"},
    // The same, until the program has paused for 3 s in all.
    {fault::lease_kept_3s, "lease-kept-3s",
     {TOOL,        NOBODY,      NOBODY,      NOBODY},
     "only the POSIX program opens the file directly, where a lease refuses it"},
};
// clang-format on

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

} // namespace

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

namespace {

const fault_row *find_fault(fault what)
{
    for (const fault_row &row : FAULTS) {
        if (what == row.what) {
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
    if (by == maker::tool_on_terminal) {
        return c.out == output_to::terminal ? maker::tool : maker::harness;
    }
    return by;
}

} // namespace

bool tool_makes_fault(const e2e_case &c)
{
    return fault_maker(c) == maker::tool;
}

namespace {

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

} // namespace

const char *fault_name(fault what)
{
    const fault_row *row = find_fault(what);
    return row != nullptr ? row->name : nullptr;
}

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
    const fault_row *row = find_fault(c.meets);
    const maker by = fault_maker(c);
    if (row != nullptr && by == maker::nobody) {
        return row->why_nobody;
    }
    if (by == maker::harness && c.meets == fault::disk_full && !fs::exists("/dev/full")) {
        return "no /dev/full to write to";
    }
    if (by == maker::harness && c.meets == fault::read_error && !fs::exists("/proc/self/mem")) {
        return "no /proc/self/mem to fail a read with";
    }
    if (by == maker::tool && program_target() == target::posix && program().interposer.empty()) {
        return "no interposer built for this program's machine makes this fault";
    }
    if (by == maker::tool && c.meets == fault::signal_thread_late &&
        program().signal_hold.empty()) {
        return "no signal-thread hold built for this machine holds newcons back";
    }
    if (needs(c, ability::made_locale) && !has_program_interpreter(program().executable)) {
        return "a program with no ELF interpreter (a static one, on musl, which knows no code "
               "set but UTF-8) reads no locale made here for glibc";
    }
    if (needs(c, ability::read_permission) && geteuid() == 0) {
        return "permissions do not stop root from reading";
    }
    return nullptr;
}

} // namespace e2e
