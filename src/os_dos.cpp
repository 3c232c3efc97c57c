// DOS, over int 21h: the whole runtime the program needs, since no C library
// is at hand. A tiny-model .COM program: code, data and stack share one
// 64 KiB segment, and pointers are offsets into it.
//
// DOS matches names without regard to letter case and refuses to open a
// directory, so finding the file is one open call.
#include <cstddef>

#include "listing.h"
#include "os_dos.h"
#include "platform.h"
#include "score_table.h"

// DOS enters a .COM program at its first byte, the CPU check of
// os_dos_cpu_check.s, which comes here on a 386 or later. Every segment
// register is on the program's segment and SP at its top, but DOS leaves the
// memory after the image as it was: clear what C++ expects to start as zero,
// then run. The 32-bit stack pointer must not carry stale high bits into
// 16-bit code.
asm(R"(
    .section .start, "ax"
    .code16gcc
    .globl start_386
start_386:
    cld
    movzwl %sp, %esp
    movl $__bss_start, %edi
    movl $__bss_end, %ecx
    subl %edi, %ecx
    xorl %eax, %eax
    rep stosb
    calll main
    movb $0x4C, %ah
    int $0x21
    .text
)");

// What the compiler may call for copies and fills, and what the lister uses.
extern "C" {
void *memcpy(void *destination, const void *source, std::size_t size)
{
    void *start = destination;
    asm volatile("rep movsb" : "+D"(destination), "+S"(source), "+c"(size) : : "memory");
    return start;
}

void *memset(void *destination, int value, std::size_t size)
{
    void *start = destination;
    asm volatile("rep stosb" : "+D"(destination), "+c"(size) : "a"(value) : "memory");
    return start;
}

void *memchr(const void *bytes, int value, std::size_t size)
{
    const auto *at = static_cast<const unsigned char *>(bytes);
    for (; size > 0; --size, ++at) {
        if (*at == static_cast<unsigned char>(value)) {
            return const_cast<unsigned char *>(at);
        }
    }
    return nullptr;
}
}

namespace {

constexpr char DOS_LINE_END[] = "\r\n";

// True only when DOS took every byte: a full disk takes fewer. Nothing in
// the one 64 KiB segment is too long for a single call.
bool write_bytes(unsigned handle, const char *bytes, std::size_t length)
{
    dos_registers r{call_number(WRITE_FILE), handle, static_cast<unsigned>(length),
                    offset_of(bytes)};
    return length == 0 || (call_dos(&r) && r.ax == length);
}

// Stops at the first write DOS does not take whole, so that what reached a
// full disk is a prefix of the text rather than pieces of it.
bool write_text(unsigned handle, const char *text, std::size_t length)
{
    const char *end = text + length;
    while (text < end) {
        const auto *line_feed =
            static_cast<const char *>(memchr(text, '\n', static_cast<std::size_t>(end - text)));
        const char *stop = line_feed != nullptr ? line_feed : end;
        if (!write_bytes(handle, text, static_cast<std::size_t>(stop - text))) {
            return false;
        }
        if (line_feed == nullptr) {
            break;
        }
        if (!write_bytes(handle, DOS_LINE_END, length_of(DOS_LINE_END))) {
            return false;
        }
        text = line_feed + 1;
    }
    return true;
}

constexpr unsigned DEVICE_IS_CHARACTER = 0x80;
constexpr unsigned DEVICE_IS_CONSOLE_OUTPUT = 0x02;

unsigned score_handle;
bool output_lost;

} // namespace

// DOS's screen outlives the run; nothing is left to arrange.
void begin_run() {}

// What a run lists and its messages are all it says.
void note_outcome(const run_outcome & /*outcome*/) {}

bool open_score_file()
{
    dos_registers r{call_number(OPEN_FILE, OPEN_READ_ONLY), 0, 0, offset_of(SCORE_FILE)};
    if (!call_dos(&r)) {
        return false;
    }
    score_handle = r.ax;
    return true;
}

bool read_score_file(unsigned char *buffer, std::size_t size, std::size_t *arrived)
{
    *arrived = 0;
    while (*arrived < size) {
        // Nothing in the one 64 KiB segment is too long for a single call.
        dos_registers r{call_number(READ_FILE), score_handle,
                        static_cast<unsigned>(size - *arrived), offset_of(buffer + *arrived)};
        if (!call_dos(&r)) {
            return false;
        }
        if (r.ax == 0) {
            break;
        }
        *arrived += r.ax;
    }
    return true;
}

void close_score_file()
{
    dos_registers r{call_number(CLOSE_FILE), score_handle, 0, 0};
    (void)call_dos(&r);
}

// The screen draws the PC's character set itself: only its control bytes
// can be commands, to ANSI.SYS.
terminal output_terminal()
{
    dos_registers r{call_number(DEVICE_CONTROL, GET_DEVICE_INFO), STDOUT_HANDLE, 0, 0};
    constexpr unsigned console_output = DEVICE_IS_CHARACTER | DEVICE_IS_CONSOLE_OUTPUT;
    const bool console = call_dos(&r) && (r.dx & console_output) == console_output;
    return console ? terminal::pc_screen : terminal::none;
}

void write_output(const char *text, std::size_t length)
{
    if (!write_text(STDOUT_HANDLE, text, length)) {
        output_lost = true;
    }
}

// Nothing is buffered: every write has already reached DOS.
bool close_output()
{
    return !output_lost;
}

void write_error(const char *text, std::size_t length)
{
    (void)write_text(STDERR_HANDLE, text, length);
}

void exit_program(int status)
{
    dos_registers r{call_number(EXIT_PROGRAM, static_cast<unsigned>(status)), 0, 0, 0};
    (void)call_dos(&r);
    __builtin_unreachable();
}
