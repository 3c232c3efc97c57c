// The int 21h calls RUNCASE makes, of its own: the tool that records the
// program's screen and status shares no code with the program it records,
// so that a fault in the program's runtime cannot hide itself here.
#ifndef GREMSEL_RUNCASE_DOS_H
#define GREMSEL_RUNCASE_DOS_H

#include <cstddef>
#include <cstdint>

constexpr unsigned STDOUT_HANDLE = 1;
constexpr unsigned STDERR_HANDLE = 2;

constexpr unsigned FUNCTION_SHIFT = 8; // the function number goes in AH
constexpr unsigned SET_VECTOR = 0x25;
constexpr unsigned GET_VECTOR = 0x35;
constexpr unsigned DOS_VECTOR = 0x21; // in AL, for the two above
constexpr unsigned CREATE_FILE = 0x3C;
constexpr unsigned CLOSE_FILE = 0x3E;
constexpr unsigned READ_FILE = 0x3F;
constexpr unsigned WRITE_FILE = 0x40;
constexpr unsigned FORCE_DUPLICATE = 0x46;
constexpr unsigned RESIZE_MEMORY = 0x4A;
constexpr unsigned GET_RETURN_CODE = 0x4D;

constexpr unsigned REGISTER_MASK = 0xFFFF;
constexpr unsigned BYTE_MASK = 0xFF;

constexpr unsigned call_number(unsigned function, unsigned subfunction = 0)
{
    return function << FUNCTION_SHIFT | subfunction;
}

struct dos_registers {
    unsigned ax;
    unsigned bx;
    unsigned cx;
    unsigned dx;
};

// One int 21h call; false when DOS sets the carry flag, its sign of failure.
inline bool call_dos(dos_registers *r)
{
    bool carry = false;
    asm volatile("int $0x21"
                 : "+a"(r->ax), "+b"(r->bx), "+c"(r->cx), "+d"(r->dx), "=@ccc"(carry)
                 :
                 : "memory");
    r->ax &= REGISTER_MASK;
    r->dx &= REGISTER_MASK;
    return !carry;
}

// A pointer as DOS takes it: an offset into the program's one segment.
inline unsigned offset_of(const void *pointer)
{
    return static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(pointer));
}

// Writes to `handle` with each LF as CR LF, as DOS's own programs write
// text; false once DOS takes less than it was given.
bool write_text(unsigned handle, const char *text, std::size_t length);

#endif
