# RUN86.COM: runs D:\GREMSEL.COM for the end-to-end cases on any x86 from
# the 8086 on, where RUNCASE.COM, which is 386 code, cannot run. Standard
# output goes to D:\STDOUT.TXT, standard error to D:\STDERR.TXT, and the
# program's exit code, in decimal, to D:\STATUS.TXT; the program gets an
# empty command tail. When a step fails, STATUS.TXT is not written, or not
# whole, which tells the launcher that the program did not run.
    .code16
    .arch i8086

    .set DOS, 0x21
    .set CREATE_FILE, 0x3C
    .set CLOSE_FILE, 0x3E
    .set WRITE_FILE, 0x40
    .set FORCE_DUPLICATE, 0x46
    .set RESIZE_MEMORY, 0x4A
    .set EXECUTE_PROGRAM, 0x4B
    .set EXIT_PROGRAM, 0x4C
    .set GET_RETURN_CODE, 0x4D
    .set STDOUT_HANDLE, 1
    .set STDERR_HANDLE, 2
    .set SEGMENT_PARAGRAPHS, 0x1000 # the whole 64 KiB segment, and no more
    .set FIRST_FCB, 0x5C # in the program segment prefix
    .set SECOND_FCB, 0x6C
    .set DECIMAL_BASE, 10
    .set NOT_RUN, 127

    .section .start, "ax"
    .globl _start
_start:
    # A .COM program owns all free memory; give back what the child needs.
    mov $(RESIZE_MEMORY << 8), %ax
    mov $SEGMENT_PARAGRAPHS, %bx
    int $DOS
    jc fail
    mov $stdout_name, %dx
    mov $STDOUT_HANDLE, %cx
    call redirect
    mov $stderr_name, %dx
    mov $STDERR_HANDLE, %cx
    call redirect

    mov %cs, %ax
    mov %ax, command_tail_segment
    mov %ax, first_fcb_segment
    mov %ax, second_fcb_segment
    mov %ax, %es
    mov $parameters, %bx
    mov $program_name, %dx
    mov %sp, saved_sp
    mov $(EXECUTE_PROGRAM << 8), %ax
    int $DOS
    # DOS may return with any register but CS:IP changed.
    mov %cs, %cx
    mov %cx, %ds
    mov %cx, %es
    cli
    mov %cx, %ss
    mov saved_sp, %sp
    sti
    jc fail
    mov $(GET_RETURN_CODE << 8), %ax
    int $DOS
    xor %ah, %ah

    # The code in decimal, from the last digit back.
    mov $status_end, %di
    mov $DECIMAL_BASE, %bl
next_digit:
    div %bl
    add $'0', %ah
    dec %di
    mov %ah, (%di)
    xor %ah, %ah
    test %al, %al
    jnz next_digit
    mov $status_name, %dx
    mov $(CREATE_FILE << 8), %ax
    xor %cx, %cx
    int $DOS
    jc fail
    mov %ax, %bx
    mov $status_end, %cx
    sub %di, %cx
    mov %di, %dx
    mov $WRITE_FILE, %ah
    push %cx
    int $DOS
    pop %cx
    jc fail
    # Every digit, or the launcher would read a wrong code.
    cmp %cx, %ax
    jne fail
    mov $CLOSE_FILE, %ah
    int $DOS
    jc fail
    mov $(EXIT_PROGRAM << 8), %ax
    int $DOS

fail:
    mov $(EXIT_PROGRAM << 8 | NOT_RUN), %ax
    int $DOS

# Creates the file named at DS:DX and makes handle CX a copy of it.
redirect:
    push %cx
    mov $(CREATE_FILE << 8), %ax
    xor %cx, %cx
    int $DOS
    pop %cx
    jc fail
    mov %ax, %bx
    mov $(FORCE_DUPLICATE << 8), %ax
    int $DOS
    jc fail
    mov $CLOSE_FILE, %ah
    int $DOS
    ret

program_name: .asciz "D:\\GREMSEL.COM"
stdout_name: .asciz "D:\\STDOUT.TXT"
stderr_name: .asciz "D:\\STDERR.TXT"
status_name: .asciz "D:\\STATUS.TXT"
command_tail: .byte 0, '\r'
status_digits: .ascii "   "
status_end:

    .balign 2
saved_sp: .word 0
# EXECUTE_PROGRAM's parameter block: the environment is ours (0), then far
# pointers to the command tail and the two FCBs.
parameters:
    .word 0
    .word command_tail
command_tail_segment: .word 0
    .word FIRST_FCB
first_fcb_segment: .word 0
    .word SECOND_FCB
second_fcb_segment: .word 0
