// The tables of what each target can make and do, which skipping reads,
// and the program under test.
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>

#include <unistd.h>

#include "fault_rows.h"
#include "harness.h"

namespace e2e {

namespace {

// A variable that is set but empty counts as set: the result is then the empty string, not the
// fallback. That is how a caller can turn off a default launcher or interposer.
std::string setting(const char *variable, const char *fallback)
{
    const char *value = std::getenv(variable);
    return value != nullptr ? value : fallback;
}

} // namespace

// The settings are read from the environment once, at the first call, and the same object is
// returned from then on, so a variable changed later has no effect.
const program_under_test &program()
{
    // The values are matched to the struct's fields by position, so their order here must follow
    // the declaration. Naming another program through GREMSEL_TEST_EXE drops the default
    // interposer and the sanitized flag, since both describe this build's own program.
    static const program_under_test configured{
        setting("GREMSEL_TEST_EXE", GREMSEL_DEFAULT_EXE),
        setting("GREMSEL_TEST_LAUNCHER", GREMSEL_DEFAULT_LAUNCHER),
        setting("GREMSEL_TEST_LINE_END", GREMSEL_DEFAULT_LINE_END) == "crlf",
        setting("GREMSEL_TEST_INTERPOSER",
                std::getenv("GREMSEL_TEST_EXE") ? "" : GREMSEL_DEFAULT_INTERPOSER),
        setting("GREMSEL_TEST_SIGNAL_HOLD", GREMSEL_DEFAULT_SIGNAL_HOLD),
        GREMSEL_OWN_PROGRAM_SANITIZED != 0 && std::getenv("GREMSEL_TEST_EXE") == nullptr,
    };
    return configured;
}

// What a text stream on the program's platform makes of "\n".
std::string with_line_ends(const std::string &text)
{
    if (!program().crlf) {
        return text;
    }
    // Each "\n" gains a CR whatever stands before it: "a\nb" becomes "a\r\nb", and "a\r\nb"
    // becomes "a\r\r\nb".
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

struct ability_row {
    ability what;
    // Indexed by the numeric value of target, so the columns of ABILITIES must keep the order of
    // that enum.
    bool has[TARGET_COUNT];
    // What reason_to_skip returns for a target whose column is false.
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
    // Keeps the unsigned subtraction below from wrapping round on a name shorter than the suffix.
    if (name.size() < length) {
        return false;
    }
    for (std::size_t i = 0; i < length; ++i) {
        // Only the name's letter is folded, so the suffix must be given in lower case: "A.EXE"
        // ends in ".exe", but no name would match ".EXE". The cast is needed because tolower is
        // undefined for a negative char.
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
    // A name with none of the three suffixes counts as a POSIX program.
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

// Settles who makes the case's fault on the current target. The answer nobody has two sources, a
// fault without a row and a row that says so; reason_to_skip looks the row up again to tell them
// apart.
maker fault_maker(const e2e_case &c)
{
    const fault_row *row = find_fault(c.meets);
    if (row == nullptr) {
        return maker::nobody;
    }
    const maker by = row->by[static_cast<std::size_t>(program_target())];
    // Resolved here by where the case's output goes, so that callers need to compare only with
    // tool, harness and nobody.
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

struct harness_fault_row {
    fault what;
    harness_way way;
    const char *needs; // a file this machine must have for it, or nullptr
    // The reason to skip when the needed file does not exist; nullptr where nothing is needed.
    const char *lacking;
};

// How the harness makes each fault that the table of faults gives it.
// clang-format off
constexpr harness_fault_row HARNESS_FAULTS[] = {
    {fault::disk_full,     harness_way::output_full,        "/dev/full",
     "no /dev/full to write to"},
    {fault::write_error,   harness_way::output_hung_up,     nullptr, nullptr},
    {fault::stdout_closed, harness_way::output_closed,      nullptr, nullptr},
    {fault::read_error,    harness_way::score_file_failing, "/proc/self/mem",
     "no /proc/self/mem to fail a read with"},
    {fault::close_io_error, harness_way::close_eio,         STRACE,
     "no strace to fail the close of standard output with (Debian: strace)"},
    {fault::close_no_space, harness_way::close_enospc,      STRACE,
     "no strace to fail the close of standard output with (Debian: strace)"},
};
// clang-format on

constexpr const harness_fault_row *find_harness_fault(fault what)
{
    for (const harness_fault_row &row : HARNESS_FAULTS) {
        if (row.what == what) {
            return &row;
        }
    }
    return nullptr;
}

// Whether every fault that the table gives the harness on some target has
// its way here, so that a row there without one here fails the build.
constexpr bool harness_makes_its_faults()
{
    for (const fault_row &row : FAULTS) {
        for (const maker by : row.by) {
            // ON_TERMINAL counts as well, because fault_maker hands such a fault to the harness
            // when the output is not a terminal.
            if ((by == HARNESS || by == ON_TERMINAL) && find_harness_fault(row.what) == nullptr) {
                return false;
            }
        }
    }
    return true;
}
static_assert(harness_makes_its_faults(),
              "a fault that tests/fixture/faults.txt gives the harness has no row in "
              "HARNESS_FAULTS");

} // namespace

std::optional<harness_way> harness_way_of(const e2e_case &c)
{
    const harness_fault_row *row = find_harness_fault(c.meets);
    // A row alone is not enough: the same fault may be the tool's on this target, and making it
    // here too would produce it twice.
    if (row == nullptr || fault_maker(c) != maker::harness) {
        return std::nullopt;
    }
    return row->way;
}

namespace {

// Whether the ELF program at `path` names a program interpreter (the
// dynamic loader), as every program but a static one does.
bool has_program_interpreter(const std::string &path)
{
    constexpr std::uint32_t PT_INTERP_TYPE = 3;
    std::ifstream file(path, std::ios::binary);
    // 64 bytes hold the whole header of a 64-bit ELF file and more than the 52 of a 32-bit one. A
    // shorter file fails the read and counts as having no interpreter.
    std::string elf(64, '\0');
    // The magic is split in two literals because E is a hex digit, which "\x7f" would otherwise
    // take into its escape.
    if (!file.read(elf.data(), static_cast<std::streamsize>(elf.size())) ||
        elf.compare(0, 4,
                    "\x7f"
                    "ELF") != 0) {
        return false;
    }
    // Byte 4 of the header gives the class, 2 for 64-bit, and byte 5 the byte order, 2 for
    // big-endian.
    const bool wide = elf[4] == 2;
    const bool big_endian = elf[5] == 2;
    // Reads an unsigned number from the most significant byte down, whatever this machine's own
    // byte order. The little-endian bytes 03 00 00 00 are taken from the last to the first and
    // give 3, as 00 00 00 03 does in a big-endian file.
    const auto field = [&](std::size_t at, std::size_t size, const std::string &from) {
        std::uint64_t value = 0;
        for (std::size_t i = 0; i < size; ++i) {
            const auto byte =
                static_cast<unsigned char>(from[at + (big_endian ? i : size - 1 - i)]);
            value = value << 8U | byte;
        }
        return value;
    };
    // The program header table's offset, entry size and entry count stand at different places in
    // the two classes, as the 64-bit header has wider addresses.
    const std::uint64_t table = wide ? field(0x20, 8, elf) : field(0x1C, 4, elf);
    const std::uint64_t entry_size = field(wide ? 0x36 : 0x2A, 2, elf);
    const std::uint64_t entries = field(wide ? 0x38 : 0x2C, 2, elf);
    std::string entry(static_cast<std::size_t>(entry_size), '\0');
    for (std::uint64_t i = 0; i < entries; ++i) {
        // With the table at 64 and entries of 56 bytes, entry 2 is read from 176.
        file.seekg(static_cast<std::streamoff>(table + i * entry_size));
        if (!file.read(entry.data(), static_cast<std::streamsize>(entry.size()))) {
            return false;
        }
        // The type is the first four bytes of an entry in both classes.
        if (field(0, 4, entry) == PT_INTERP_TYPE) {
            return true;
        }
    }
    return false;
}

} // namespace

// A fault without a row gets an empty name, not a null pointer.
const char *fault_name(fault what)
{
    const fault_row *row = find_fault(what);
    return row != nullptr ? row->name : "";
}

// Returns the first reason found, or nullptr when the case can run. What the target lacks comes
// first, then who makes the fault, then what this machine, this build or this user stands in the
// way of.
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
    // The row is checked because a case whose fault has no row also has nobody as its maker, and
    // must not be skipped for that.
    if (row != nullptr && by == maker::nobody) {
        return row->why_nobody;
    }
    const harness_fault_row *made_here = find_harness_fault(c.meets);
    if (by == maker::harness && made_here != nullptr && made_here->needs != nullptr &&
        !fs::exists(made_here->needs)) {
        return made_here->lacking;
    }
    // A missing strace has been reported by the check above, so here it is known to exist.
    if (by == maker::harness && made_here != nullptr && made_here->needs == STRACE &&
        !program().launcher.empty()) {
        return "strace fails the close of a program run as it is, not under a launcher";
    }
    if (by == maker::harness && made_here != nullptr && made_here->needs == STRACE &&
        program().sanitized) {
        return "AddressSanitizer's leak check stops under strace's ptrace";
    }
    if (by == maker::tool && program_target() == target::posix && program().interposer.empty()) {
        return "no interposer built for this program's machine makes this fault";
    }
    if (by == maker::tool && c.meets == fault::signal_thread_late &&
        program().signal_hold.empty()) {
        return "no signal-thread hold built for this machine holds newcons back";
    }
    // The check also fails for an executable that cannot be read or is no ELF file, so such a
    // program skips these cases too.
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
