# DOS enters a .COM program here, at its first byte. The rest of the program
# is 386 code, which an 8086 or a 286 runs as other instructions or traps on
# without end: so first, in instructions every x86 runs (the assembler is
# told to take no others), tell the CPU apart by its FLAGS register, and on
# one before the 386 say so and end.
#
#   8086, 80186: bits 12-15 of FLAGS cannot be cleared
#   80286 in real mode: bits 12-15 cannot be set
#   386 and later: they can be both
    .code16
    .arch i8086

    .set FLAGS_HIGH_BITS, 0xF000
    .set FLAGS_NT, 0x4000 # the nested-task bit, which a 386 lets real mode set
    .set DOS, 0x21
    .set WRITE_FILE, 0x40
    .set EXIT_PROGRAM, 0x4C
    .set TERMINATE, 0x20
    .set STDERR_HANDLE, 2
    .set FAILURE_STATUS, 1

    .section .cpu_check, "ax"
    .globl _start
_start:
    pushf
    pop %bx # FLAGS as DOS left them, put back before going on
    mov %bx, %ax
    and $~FLAGS_HIGH_BITS, %ax
    push %ax
    popf
    pushf
    pop %ax
    and $FLAGS_HIGH_BITS, %ax
    cmp $FLAGS_HIGH_BITS, %ax
    je before_386
    mov %bx, %ax
    or $FLAGS_HIGH_BITS, %ax
    push %ax
    popf
    pushf
    pop %ax
    push %bx
    popf
    test $FLAGS_NT, %ax
    jz before_386
    jmp start_386

before_386:
    mov $(WRITE_FILE << 8), %ax
    mov $STDERR_HANDLE, %bx
    mov $(needs_386_end - needs_386), %cx
    mov $needs_386, %dx
    int $DOS
    mov $(EXIT_PROGRAM << 8 | FAILURE_STATUS), %ax
    int $DOS
    # DOS 1 has no 4Ch and returns; its own end, with CS our PSP as in any
    # .COM program, takes no status.
    int $TERMINATE

needs_386:
    .ascii "gremsel: needs a 386 or later.\r\n"
needs_386_end:
