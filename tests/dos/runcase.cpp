// RUNCASE.COM: runs one DOS program for the end-to-end cases under DOSBox,
// whose shell can neither redirect standard error nor hand an exit code to
// the host:
//
//   RUNCASE [/S] [/F:FAULT] [/E:N:CODE] OUTDIR PROGRAM [ARGUMENTS]
//
// Standard output goes to OUTDIR\STDOUT.TXT, standard error to
// OUTDIR\STDERR.TXT, and the program's exit code, in decimal, to
// OUTDIR\STATUS.TXT. ARGUMENTS reach the program as its command tail.
//
// With /S standard output stays on the console, as when a user runs the
// program at the prompt: the screen is cleared first, and what it shows
// afterwards, row by row without trailing blanks, goes to STDOUT.TXT.
//
// /F: makes one fault for the program, as an old PC would meet it:
//   FULL    a write to standard output takes nothing: the disk is full
//   SHORT   such a write takes half of what it is given: a nearly full disk
//   ERROR   such a write fails with an error
//   READ    a read of the file the program opened fails with an error
//   EOL     a write of a line end alone (two bytes) to standard output fails
//           as on a full disk
//   LATE    the first read of the file the program opened delivers half of
//           what it asks for, and the next one fails with an error
//   CLOSED  standard output is closed when the program starts
// /E: fails the N-th int 21h call of the program's, counted from its first
// open of a file, whatever the call is, with the DOS error CODE (decimal),
// for the sweep of failing calls (tests/posix/syscall_sweep.py); its end
// (4Ch) is never failed. Each call from that open on goes to
// OUTDIR\CALLS.TXT, a line each, as its AH and BL in hex, and the one
// failed marked "(INJECTED)".
//
// The others come from a handler on int 21h that RUNCASE puts in front of
// DOS for the program's run only. The handler also watches every run: a
// write to standard output while the file the program opened is still open
// adds "RUNCASE: standard output written while the score file is open" to
// STDERR.TXT, which fails the case, since the program closes the file
// before it writes.
#include <cstddef>
#include <cstdint>

#include "runcase_dos.h"

// The child runs in memory that this program gives back. DOS only loads it
// (int 21h 4B01h); RUNCASE enters it itself, so that it sees what no DOS
// promises otherwise: AX as DOS gives it when neither FCB names a drive
// (FFFFh), and stale high halves of EAX and ESP; in FLAGS, the carry and
// every other low flag set, and the direction flag, and the nested-task
// flag clear, which the emulators start programs with. As a debugger does,
// RUNCASE makes the child current, has its end come back to `child_ended`,
// and gives DOS a stack to come back on, below its own: a DOS need not set
// any of them for a program it only loads. DOS may come back with anything
// in the registers, so the stack and the data segments are set again from
// what was saved. Returns zero when the program ran.
asm(R"(
    .data
    .balign 2
exec_block:     .word 0
saved_sp:       .word 0
    .set INITIAL_SP, 0x0E # where DOS puts them in the parameter block
    .set INITIAL_SS, 0x10
    .set INITIAL_IP, 0x12
    .set INITIAL_CS, 0x14
    .set PSP_END_ADDRESS, 0x0A # in the program segment prefix: offset, segment
    .set PSP_SAVED_STACK, 0x2E # SP, SS
    .set END_STACK_ROOM, 0x40 # for what DOS puts on the stack it comes back on
    .set SET_PSP, 0x50
    .set ENTRY_FLAGS, 0x06D7 # IF, DF, SF, ZF, AF, PF and CF set; NT clear
    .set ENTRY_EAX, 0x5A5AFFFF
    .set STALE_HIGH_HALF, 0x5A5A0000
    .text
    .code16gcc
    .globl execute_program
execute_program:
    pushl %ebp
    pushl %ebx
    pushl %esi
    pushl %edi
    movl 20(%esp), %edx
    movl 24(%esp), %ebx
    movw %bx, exec_block
    movw %sp, saved_sp
    movw %cs, %ax
    movw %ax, %es
    movw $0x4B01, %ax
    int $0x21
    jc .Lnot_run
    .code16
    movw %cs, %ax
    movw %ax, %ds
    movw saved_sp, %ax
    subw $END_STACK_ROOM, %ax
    movw %ax, PSP_SAVED_STACK
    movw %cs, PSP_SAVED_STACK + 2
    movw exec_block, %si
    movw INITIAL_CS(%si), %bx
    movb $SET_PSP, %ah
    int $0x21
    movw %bx, %es
    movw $child_ended, %es:PSP_END_ADDRESS
    movw %cs, %es:PSP_END_ADDRESS + 2
    movw INITIAL_IP(%si), %ax
    movw INITIAL_SS(%si), %cx
    movw INITIAL_SP(%si), %dx
    # A .COM program's segment is its PSP's, which DS and ES point at.
    movw %bx, %ds
    cli
    movw %cx, %ss
    movw %dx, %sp
    sti
    # The word DOS leaves on the stack for AX.
    popw %cx
    pushw $ENTRY_FLAGS
    pushw %bx
    pushw %ax
    movl $ENTRY_EAX, %eax
    orl $STALE_HIGH_HALF, %esp
    iretw
child_ended:
    movw %cs, %ax
    cli
    movw %ax, %ss
    movw %cs:saved_sp, %sp
    sti
    .code16gcc
    xorl %eax, %eax
    jmp .Lback
.Lnot_run:
    movl $1, %eax
.Lback:
    cld
    movw %cs, %cx
    movw %cx, %ds
    movw %cx, %es
    movzwl %sp, %esp
    popl %edi
    popl %esi
    popl %ebx
    popl %ebp
    retl
)");

// Its arguments come on the stack, whatever the rest of the program passes in registers.
extern "C" [[gnu::regparm(0)]] unsigned execute_program(const char *program,
                                                        const void *parameters);

// The handler that fails one call of the program's. It lives in RUNCASE's
// own memory, which stays allocated while the program runs, and finds its
// settings through CS, since DS is the caller's. Every call it does not fail
// goes on to DOS with a far jump, so DOS sees the caller's own registers and
// flags. A failed call returns through the flags image that the interrupt
// pushed, only its carry changed, so that the caller gets back its own
// interrupt and direction flags. Plain 16-bit code: under .code16gcc iret
// and the far jump would take their 32-bit forms.
asm(R"(
    .data
    .globl fault_function, fault_handle, fault_answer, fault_carry
    .globl fault_halves, fault_tracks_open, fault_count, fault_passes, dos_vector
    .globl watched_handle, watched_open, written_while_open
    .globl sweep_counting, sweep_calls, sweep_fail_at, sweep_error, sweep_log
fault_function:    .word 0
fault_handle:      .word 0
fault_answer:      .word 0
fault_carry:       .word 0
fault_halves:      .word 0
fault_tracks_open: .word 0
fault_count:       .word 0
fault_passes:      .word 0
dos_vector:        .word 0, 0
watched_handle:    .word 0xFFFF
watched_open:      .word 0
written_while_open: .word 0
sweep_counting:    .word 0
sweep_calls:       .word 0
sweep_fail_at:     .word 0
sweep_error:       .word 0
sweep_log:         .space 2 * 64
    .text
    .code16
    .globl fault_handler
fault_handler:
    cmpb $0x3E, %ah
    jne .Lfault_not_close
    cmpw %cs:watched_handle, %bx
    jne .Lfault_not_close
    movw $0, %cs:watched_open
.Lfault_not_close:
    cmpb $0x40, %ah
    jne .Lfault_not_written
    cmpw $1, %bx
    jne .Lfault_not_written
    cmpw $0, %cs:watched_open
    je .Lfault_not_written
    movw $1, %cs:written_while_open
.Lfault_not_written:
    cmpb $0x3D, %ah
    jne .Lsweep_count
    movw $1, %cs:sweep_counting
.Lsweep_count:
    cmpw $0, %cs:sweep_counting
    je .Lsweep_done
    pushw %si
    movw %cs:sweep_calls, %si
    cmpw $64, %si
    jae .Lsweep_logged
    shlw %si
    movb %bl, %cs:sweep_log(%si)
    movb %ah, %cs:sweep_log+1(%si)
.Lsweep_logged:
    incw %cs:sweep_calls
    movw %cs:sweep_calls, %si
    cmpw %cs:sweep_fail_at, %si
    popw %si
    jne .Lsweep_done
    cmpb $0x4C, %ah
    je .Lsweep_done
    movw %cs:sweep_error, %ax
    jmp .Lfault_set_carry
.Lsweep_done:
    cmpb $0x3D, %ah
    je .Lfault_open
    cmpb %cs:fault_function, %ah
    je .Lfault_matching_function
.Lfault_chain:
    ljmpw *%cs:dos_vector
.Lfault_matching_function:
    cmpw %cs:fault_handle, %bx
    jne .Lfault_chain
    cmpw $0, %cs:fault_count
    je .Lfault_any_count
    cmpw %cs:fault_count, %cx
    jne .Lfault_chain
.Lfault_any_count:
    cmpw $0, %cs:fault_passes
    je .Lfault_no_passes
    decw %cs:fault_passes
    jmp .Lfault_halve
.Lfault_no_passes:
    cmpw $0, %cs:fault_halves
    je .Lfault_answer
.Lfault_halve:
    cmpw $1, %cx
    jbe .Lfault_chain
    shrw %cx
    jmp .Lfault_chain
.Lfault_answer:
    movw %cs:fault_answer, %ax
    cmpw $0, %cs:fault_carry
    jne .Lfault_set_carry
    jmp .Lfault_clear_carry
.Lfault_open:
    pushfw
    lcallw *%cs:dos_vector
    jc .Lfault_set_carry
    movw %ax, %cs:watched_handle
    movw $1, %cs:watched_open
    cmpw $0, %cs:fault_tracks_open
    je .Lfault_clear_carry
    movw %ax, %cs:fault_handle
.Lfault_clear_carry:
    pushw %bp
    movw %sp, %bp
    andw $0xFFFE, 6(%bp)
    popw %bp
    iretw
.Lfault_set_carry:
    pushw %bp
    movw %sp, %bp
    orw $1, 6(%bp)
    popw %bp
    iretw
    .code16gcc
)");

extern "C" {
void fault_handler();
extern std::uint16_t fault_function;     // AH of the call to fail
extern std::uint16_t fault_handle;       // and BX
extern std::uint16_t fault_answer;       // AX it answers with
extern std::uint16_t fault_carry;        // nonzero: it answers with the carry set
extern std::uint16_t fault_halves;       // nonzero: it passes the call on with CX halved
extern std::uint16_t fault_tracks_open;  // nonzero: BX is the handle the program opens
extern std::uint16_t fault_count;        // nonzero: only a call with this CX
extern std::uint16_t fault_passes;       // calls passed on with CX halved before the first failed
extern std::uint16_t dos_vector[2];      // DOS's own handler: offset, segment
extern std::uint16_t watched_handle;     // the handle of the file the program opened
extern std::uint16_t watched_open;       // nonzero: that file is open
extern std::uint16_t written_while_open; // nonzero: standard output was written meanwhile
extern std::uint16_t sweep_counting;     // nonzero: the program has opened a file
extern std::uint16_t sweep_calls;        // the calls since, that one among them
extern std::uint16_t sweep_fail_at;      // nonzero: the call to fail, counted so
extern std::uint16_t sweep_error;        // the DOS error it fails with
extern std::uint8_t sweep_log[];         // each call's BL and AH, up to SWEEP_LOG_CALLS
}

namespace {

constexpr std::uintptr_t COMMAND_TAIL_LENGTH = 0x80; // in the program segment prefix
constexpr std::uintptr_t COMMAND_TAIL = 0x81;
constexpr std::uintptr_t FIRST_FCB = 0x5C;
constexpr std::uintptr_t SECOND_FCB = 0x6C;
constexpr unsigned SEGMENT_PARAGRAPHS = 0x1000; // the whole 64 KiB, and no more
constexpr unsigned ALLOCATE_MEMORY = 0x48;
constexpr unsigned FREE_MEMORY = 0x49;
constexpr unsigned MORE_THAN_ANY_BLOCK = 0xFFFF; // paragraphs: DOS answers with the largest
constexpr unsigned PARAGRAPH_BYTES = 16;
constexpr unsigned PARAGRAPHS_PER_FILL = 0x800; // 32 KiB, which one count register holds
// What a flag that is set holds: a flag the program does not clear itself
// starts set. (0xFF is no value a bool may hold, and the compiled tests of
// one may take it either way.)
constexpr unsigned char STALE_BYTE = 0x01;
constexpr std::size_t PATH_CAPACITY = 128;
constexpr std::size_t TAIL_CAPACITY = 128;
constexpr unsigned NOT_RUN = 127;
constexpr unsigned DECIMAL_BASE = 10;
constexpr char CARRIAGE_RETURN = '\r';
constexpr char SCREEN_OPTION[] = "/S";
constexpr char FAULT_OPTION[] = "/F:";
constexpr char SWEEP_OPTION[] = "/E:";
constexpr unsigned SWEEP_LOG_CALLS = 64;
constexpr char INJECTED[] = " (INJECTED)";

constexpr unsigned ACCESS_DENIED = 5; // the DOS error a failed call answers with
constexpr std::uint16_t NO_HANDLE = 0xFFFF;

constexpr std::uint16_t LINE_END_LENGTH = 2; // CR LF, which DOS text writers write alone

// How the handler fails a call; CLOSED needs no handler.
struct fault {
    const char *name;
    std::uint16_t function;
    std::uint16_t handle;
    std::uint16_t answer;
    bool carry;
    bool halves;
    bool tracks_open;
    std::uint16_t count;
    std::uint16_t passes;
};
constexpr fault FAULTS[] = {
    {"FULL", WRITE_FILE, STDOUT_HANDLE, 0, false, false, false, 0, 0},
    {"SHORT", WRITE_FILE, STDOUT_HANDLE, 0, false, true, false, 0, 0},
    {"ERROR", WRITE_FILE, STDOUT_HANDLE, ACCESS_DENIED, true, false, false, 0, 0},
    {"READ", READ_FILE, NO_HANDLE, ACCESS_DENIED, true, false, true, 0, 0},
    {"EOL", WRITE_FILE, STDOUT_HANDLE, 0, false, false, false, LINE_END_LENGTH, 0},
    {"LATE", READ_FILE, NO_HANDLE, ACCESS_DENIED, true, false, true, 0, 1},
};
constexpr char CLOSED_FAULT[] = "CLOSED";
// A run that meets no fault: no call has this function, AH FFh, which DOS
// does not define.
constexpr fault NO_FAULT = {"", 0xFF, NO_HANDLE, 0, false, false, false, 0, 0};
constexpr char WRITTEN_WHILE_OPEN[] =
    "RUNCASE: standard output written while the score file is open\n";

// The colour text screen, 80 columns of character and attribute bytes.
constexpr std::uint16_t TEXT_SCREEN_SEGMENT = 0xB800;
constexpr unsigned SCREEN_COLUMNS = 80;
constexpr unsigned SCREEN_CELL_SIZE = 2;
constexpr unsigned SET_TEXT_MODE = 0x0003; // int 10h: 80x25 colour text, cleared
constexpr unsigned GET_CURSOR = 0x0300;    // int 10h: DH row, DL column
constexpr unsigned BYTE_SHIFT = 8;

// The parameter block of int 21h 4B01h: far pointers are offset, segment.
struct exec_parameters {
    std::uint16_t environment; // zero: a copy of ours
    std::uint16_t tail_offset;
    std::uint16_t tail_segment;
    std::uint16_t first_fcb_offset;
    std::uint16_t first_fcb_segment;
    std::uint16_t second_fcb_offset;
    std::uint16_t second_fcb_segment;
    std::uint16_t initial_sp; // set by DOS: the child's stack and entry
    std::uint16_t initial_ss;
    std::uint16_t initial_ip;
    std::uint16_t initial_cs;
};

char stdout_path[PATH_CAPACITY];
char stderr_path[PATH_CAPACITY];
char status_path[PATH_CAPACITY];
char calls_path[PATH_CAPACITY];
char program_path[PATH_CAPACITY];
char child_tail[TAIL_CAPACITY];
exec_parameters parameters;

// The program segment prefix sits at fixed offsets of the one segment.
const char *prefix_byte(std::uintptr_t offset)
{
    return reinterpret_cast<const char *>(offset); // NOLINT(performance-no-int-to-ptr)
}

std::uint16_t own_segment()
{
    std::uint16_t segment = 0;
    asm("movw %%cs, %0" : "=r"(segment));
    return segment;
}

// Fills `bytes` bytes from the start of `segment` with STALE_BYTE.
void fill_segment(std::uint16_t segment, unsigned bytes)
{
    asm volatile("pushw %%es\n\t"
                 "movw %0, %%es\n\t"
                 "xorw %%di, %%di\n\t"
                 "rep stosb %%al, %%es:(%%di)\n\t"
                 "popw %%es"
                 : "+r"(segment), "+c"(bytes)
                 : "a"(STALE_BYTE)
                 : "di", "memory");
}

// DOS hands a program its memory as the last one left it, and the
// emulators hand over memory that is all zeros. So all of the free memory,
// which the program is loaded into, is filled and given back: a program
// that expects its statics zeroed without clearing them shows it.
void fill_free_memory()
{
    dos_registers largest{call_number(ALLOCATE_MEMORY), MORE_THAN_ANY_BLOCK, 0, 0};
    (void)call_dos(&largest);
    unsigned left = largest.bx & REGISTER_MASK;
    dos_registers block{call_number(ALLOCATE_MEMORY), left, 0, 0};
    if (!call_dos(&block)) {
        return;
    }
    const auto start = static_cast<std::uint16_t>(block.ax);
    for (auto segment = start; left > 0;) {
        const unsigned paragraphs = left < PARAGRAPHS_PER_FILL ? left : PARAGRAPHS_PER_FILL;
        fill_segment(segment, paragraphs * PARAGRAPH_BYTES);
        segment = static_cast<std::uint16_t>(segment + paragraphs);
        left -= paragraphs;
    }
    unsigned call = call_number(FREE_MEMORY);
    asm volatile("pushw %%es\n\t"
                 "movw %1, %%es\n\t"
                 "int $0x21\n\t"
                 "popw %%es"
                 : "+a"(call)
                 : "r"(start)
                 : "memory", "cc");
}

// Copies the next blank-separated word of `tail` into `word`.
const char *take_word(const char *tail, const char *end, char *word)
{
    while (tail < end && *tail == ' ') {
        ++tail;
    }
    std::size_t length = 0;
    while (tail < end && *tail != ' ' && length + 1 < PATH_CAPACITY) {
        word[length++] = *tail++;
    }
    word[length] = '\0';
    return tail;
}

// What follows `prefix` in `word`, in either case, or nullptr.
const char *option_value(const char *word, const char *prefix)
{
    constexpr char CASE_BIT = 0x20;
    for (; *prefix != '\0'; ++word, ++prefix) {
        if ((*word | CASE_BIT) != (*prefix | CASE_BIT)) {
            return nullptr;
        }
    }
    return word;
}

// Whether `word` is `option`, in either case.
bool is_option(const char *word, const char *option)
{
    const char *rest = option_value(word, option);
    return rest != nullptr && *rest == '\0';
}

void join_path(char *path, const char *directory, const char *name)
{
    std::size_t length = 0;
    for (; *directory != '\0' && length + 1 < PATH_CAPACITY; ++directory) {
        path[length++] = *directory;
    }
    if (length > 0 && path[length - 1] != '\\' && path[length - 1] != ':') {
        path[length++] = '\\';
    }
    for (; *name != '\0' && length + 1 < PATH_CAPACITY; ++name) {
        path[length++] = *name;
    }
    path[length] = '\0';
}

// NO_HANDLE when DOS refuses: handle 0 is standard input, which a caller
// would otherwise put where the file was to go.
unsigned create_file(const char *path)
{
    dos_registers r{call_number(CREATE_FILE), 0, 0, offset_of(path)};
    return call_dos(&r) ? r.ax : NO_HANDLE;
}

void close_file(unsigned handle)
{
    dos_registers r{call_number(CLOSE_FILE), handle, 0, 0};
    (void)call_dos(&r);
}

// Points `standard` at a new file of `path`, for the child to inherit;
// false when the file cannot be made.
bool redirect(unsigned standard, const char *path)
{
    const unsigned file = create_file(path);
    if (file == NO_HANDLE) {
        return false;
    }
    dos_registers r{call_number(FORCE_DUPLICATE), file, standard, 0};
    const bool forced = call_dos(&r);
    close_file(file);
    return forced;
}

// The decimal number at `text`, and `text` moved past it and one separator.
unsigned take_decimal(const char *&text)
{
    unsigned value = 0;
    for (; *text >= '0' && *text <= '9'; ++text) {
        value = value * DECIMAL_BASE + static_cast<unsigned>(*text - '0');
    }
    if (*text != '\0') {
        ++text;
    }
    return value;
}

// The calls of the program's since its first open, as /E: asks.
void write_calls()
{
    static const char HEX_DIGITS[] = "0123456789ABCDEF";
    constexpr unsigned NIBBLE = 4;
    constexpr unsigned NIBBLE_MASK = 0xF;
    const unsigned file = create_file(calls_path);
    if (file == NO_HANDLE) {
        return;
    }
    const unsigned logged = sweep_calls < SWEEP_LOG_CALLS ? sweep_calls : SWEEP_LOG_CALLS;
    for (unsigned i = 0; i < logged; ++i) {
        const unsigned function = sweep_log[2 * i + 1];
        const unsigned handle = sweep_log[2 * i];
        const char line[] = {HEX_DIGITS[function >> NIBBLE], HEX_DIGITS[function & NIBBLE_MASK],
                             ' ', HEX_DIGITS[handle >> NIBBLE], HEX_DIGITS[handle & NIBBLE_MASK]};
        (void)write_text(file, line, sizeof line);
        if (i + 1 == sweep_fail_at) {
            (void)write_text(file, INJECTED, sizeof INJECTED - 1);
        }
        (void)write_text(file, "\n", 1);
    }
    close_file(file);
}

void write_status(unsigned code)
{
    char digits[3];
    std::size_t count = 0;
    do {
        digits[count++] = static_cast<char>('0' + code % DECIMAL_BASE);
        code /= DECIMAL_BASE;
    } while (code != 0);
    char text[sizeof digits] = {};
    for (std::size_t i = 0; i < count; ++i) {
        text[i] = digits[count - 1 - i];
    }
    const unsigned file = create_file(status_path);
    if (file == NO_HANDLE) {
        return;
    }
    (void)write_text(file, text, count);
    close_file(file);
}

// The arguments after the program's name, as DOS hands a tail over: a
// length byte, the text, and a carriage return that the length leaves out.
void set_child_tail(const char *rest, const char *end)
{
    std::size_t length = 0;
    for (; rest < end && length + 2 < TAIL_CAPACITY; ++rest) {
        child_tail[1 + length++] = *rest;
    }
    child_tail[0] = static_cast<char>(length);
    child_tail[1 + length] = CARRIAGE_RETURN;
}

unsigned call_video(unsigned ax)
{
    unsigned dx = 0;
    asm volatile("int $0x10" : "+a"(ax), "=d"(dx) : "b"(0U) : "cc", "memory");
    return dx;
}

char screen_character(unsigned row, unsigned column)
{
    const unsigned offset = (row * SCREEN_COLUMNS + column) * SCREEN_CELL_SIZE;
    char c = 0;
    asm volatile("pushw %%es\n\t"
                 "movw %2, %%es\n\t"
                 "movb %%es:(%1), %0\n\t"
                 "popw %%es"
                 : "=q"(c)
                 : "r"(offset), "r"(TEXT_SCREEN_SEGMENT)
                 : "memory");
    return c;
}

// The rows the program wrote, up to the cursor, as text lines.
void save_screen(const char *path)
{
    const unsigned cursor = call_video(GET_CURSOR);
    const unsigned cursor_row = cursor >> BYTE_SHIFT & BYTE_MASK;
    const unsigned rows = cursor_row + ((cursor & BYTE_MASK) != 0 ? 1 : 0);
    const unsigned file = create_file(path);
    if (file == NO_HANDLE) {
        return;
    }
    for (unsigned row = 0; row < rows; ++row) {
        char line[SCREEN_COLUMNS + 1];
        unsigned length = 0;
        for (unsigned column = 0; column < SCREEN_COLUMNS; ++column) {
            line[column] = screen_character(row, column);
            if (line[column] != ' ') {
                length = column + 1;
            }
        }
        if (row < cursor_row) {
            line[length++] = '\n';
        }
        (void)write_text(file, line, length);
    }
    close_file(file);
}

// Puts the handler in front of DOS, set up for `f`.
void install_fault(const fault &f)
{
    fault_function = f.function;
    fault_handle = f.handle;
    fault_answer = f.answer;
    fault_carry = f.carry ? 1 : 0;
    fault_halves = f.halves ? 1 : 0;
    fault_tracks_open = f.tracks_open ? 1 : 0;
    fault_count = f.count;
    fault_passes = f.passes;
    std::uint16_t offset = 0;
    std::uint16_t segment = 0;
    asm volatile("pushw %%es\n\t"
                 "int $0x21\n\t"
                 "movw %%es, %1\n\t"
                 "popw %%es"
                 : "=b"(offset), "=r"(segment)
                 : "a"(call_number(GET_VECTOR, DOS_VECTOR))
                 : "memory");
    dos_vector[0] = offset;
    dos_vector[1] = segment;
    dos_registers r{call_number(SET_VECTOR, DOS_VECTOR), 0, 0,
                    offset_of(reinterpret_cast<const void *>(&fault_handler))};
    (void)call_dos(&r);
}

// Gives DOS its own vector back, before anything else can run: the handler's
// memory is freed when RUNCASE ends.
void remove_fault()
{
    asm volatile("pushw %%ds\n\t"
                 "movw %2, %%ds\n\t"
                 "int $0x21\n\t"
                 "popw %%ds"
                 :
                 : "a"(call_number(SET_VECTOR, DOS_VECTOR)), "d"(dos_vector[0]), "r"(dos_vector[1])
                 : "memory");
}

unsigned run_program()
{
    const std::uint16_t segment = own_segment();
    parameters = {0,       static_cast<std::uint16_t>(offset_of(child_tail)),
                  segment, static_cast<std::uint16_t>(FIRST_FCB),
                  segment, static_cast<std::uint16_t>(SECOND_FCB),
                  segment, 0,
                  0,       0,
                  0};
    dos_registers shrink{call_number(RESIZE_MEMORY), SEGMENT_PARAGRAPHS, 0, 0};
    if (!call_dos(&shrink)) {
        return NOT_RUN;
    }
    fill_free_memory();
    if (execute_program(program_path, &parameters) != 0) {
        return NOT_RUN;
    }
    dos_registers code{call_number(GET_RETURN_CODE), 0, 0, 0};
    (void)call_dos(&code);
    return code.ax & BYTE_MASK;
}

} // namespace

int main()
{
    const char *tail = prefix_byte(COMMAND_TAIL);
    const char *end = tail + static_cast<unsigned char>(*prefix_byte(COMMAND_TAIL_LENGTH));
    char directory[PATH_CAPACITY];
    tail = take_word(tail, end, directory);
    const bool on_screen = is_option(directory, SCREEN_OPTION);
    if (on_screen) {
        tail = take_word(tail, end, directory);
    }
    char fault_word[PATH_CAPACITY];
    const char *fault_name = option_value(directory, FAULT_OPTION);
    if (fault_name != nullptr) {
        // The next word goes where this one is.
        join_path(fault_word, "", fault_name);
        fault_name = fault_word;
        tail = take_word(tail, end, directory);
    }
    const char *sweep = option_value(directory, SWEEP_OPTION);
    if (sweep != nullptr) {
        sweep_fail_at = static_cast<std::uint16_t>(take_decimal(sweep));
        sweep_error = static_cast<std::uint16_t>(take_decimal(sweep));
        tail = take_word(tail, end, directory);
    }
    tail = take_word(tail, end, program_path);
    set_child_tail(tail, end);
    join_path(stdout_path, directory, "STDOUT.TXT");
    join_path(stderr_path, directory, "STDERR.TXT");
    join_path(status_path, directory, "STATUS.TXT");
    join_path(calls_path, directory, "CALLS.TXT");

    const bool stdout_closed = fault_name != nullptr && is_option(fault_name, CLOSED_FAULT);
    bool ready = true;
    if (on_screen) {
        (void)call_video(SET_TEXT_MODE);
    } else if (stdout_closed) {
        const unsigned file = create_file(stdout_path);
        ready = file != NO_HANDLE;
        close_file(file);
        close_file(STDOUT_HANDLE);
    } else {
        ready = redirect(STDOUT_HANDLE, stdout_path);
    }
    // A run whose output would go elsewhere than its files is no run.
    if (!ready || !redirect(STDERR_HANDLE, stderr_path)) {
        write_status(NOT_RUN);
        return 0;
    }
    const fault *injected = &NO_FAULT;
    for (const fault &f : FAULTS) {
        if (fault_name != nullptr && is_option(fault_name, f.name)) {
            injected = &f;
        }
    }
    install_fault(*injected);
    const unsigned status = run_program();
    remove_fault();
    if (sweep != nullptr) {
        write_calls();
    }
    // After the program's own messages, on the file they went to.
    if (written_while_open != 0) {
        (void)write_text(STDERR_HANDLE, WRITTEN_WHILE_OPEN, sizeof WRITTEN_WHILE_OPEN - 1);
    }
    if (on_screen) {
        save_screen(stdout_path);
    }
    write_status(status);
    return 0;
}
