// The int 21h calls of the DOS runtime.
#ifndef GREMSEL_OS_DOS_H
#define GREMSEL_OS_DOS_H

#include <cstddef>
#include <cstdint>

constexpr unsigned STDOUT_HANDLE = 1;
constexpr unsigned STDERR_HANDLE = 2;

constexpr unsigned FUNCTION_SHIFT = 8; // the function number goes in AH
constexpr unsigned OPEN_FILE = 0x3D;
constexpr unsigned OPEN_READ_ONLY = 0x00; // in AL: a read-only file opens too
constexpr unsigned CLOSE_FILE = 0x3E;
constexpr unsigned READ_FILE = 0x3F;
constexpr unsigned WRITE_FILE = 0x40;
constexpr unsigned DEVICE_CONTROL = 0x44;
constexpr unsigned GET_DEVICE_INFO = 0x00; // in AL
constexpr unsigned EXIT_PROGRAM = 0x4C;

constexpr unsigned REGISTER_MASK = 0xFFFF;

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
// Always inlined, so that the registers are loaded straight from the values
// and no structure is built: the program is meant to stay small.
[[gnu::always_inline]] inline bool call_dos(dos_registers *r)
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

#endif
