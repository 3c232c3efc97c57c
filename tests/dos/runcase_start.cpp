// RUNCASE's start and the little of a C library it needs, apart from the
// program's runtime (see runcase_dos.h).
#include <cstddef>

#include "runcase_dos.h"

// Entered from the CPU check on a 386 or later, with the memory after the
// image as DOS left it: clear what C++ expects to start as zero, keep no
// stale high bits in the stack pointer, and end with main's status.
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

// What the compiler may call for copies and fills.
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
}

namespace {

bool write_bytes(unsigned handle, const char *bytes, std::size_t length)
{
    dos_registers r{call_number(WRITE_FILE), handle, static_cast<unsigned>(length),
                    offset_of(bytes)};
    return length == 0 || (call_dos(&r) && r.ax == length);
}

} // namespace

bool write_text(unsigned handle, const char *text, std::size_t length)
{
    static const char line_end[] = "\r\n";
    const char *end = text + length;
    const char *from = text;
    for (const char *at = text; at < end; ++at) {
        if (*at == '\n') {
            if (!write_bytes(handle, from, static_cast<std::size_t>(at - from)) ||
                !write_bytes(handle, line_end, 2)) {
                return false;
            }
            from = at + 1;
        }
    }
    return write_bytes(handle, from, static_cast<std::size_t>(end - from));
}
