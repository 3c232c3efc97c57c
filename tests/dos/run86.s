# RUN86.COM: runs D:\GREMSEL.COM for the end-to-end cases on any x86 from
# the 8086 on, where RUNCASE.COM, which is 386 code, cannot run. Standard
# output goes to D:\STDOUT.TXT, standard error to D:\STDERR.TXT, and the
# program's exit code, in decimal, to D:\STATUS.TXT; the program gets an
# empty command tail. When a step fails, STATUS.TXT is not written, or not
# whole, which tells the launcher that the program did not run.
#
#   RUN86 [/1]
#
# DOS only loads the program (int 21h 4B01h); RUN86 enters it itself, as a
# debugger does, with the carry and every other low flag set and AX FFFFh,
# which no DOS promises otherwise. With /1 the program meets DOS 1, where
# every call from 2Fh on, the handle calls and 4Ch among them, returns at
# once with AL 0 and does nothing: a handler in front of DOS answers them
# for the program's run. The instruction after the 4Ch that so returns
# must end the program: one that runs on instead runs what follows as code,
# and is ended after that one instruction, traced, with exit code 126.
#
# A program that ends other than normally (that stays resident, say) is
# given exit code 124.
    .code16
    .arch i8086

    .set DOS, 0x21
    .set SET_VECTOR, 0x25
    .set GET_VECTOR, 0x35
    .set CREATE_FILE, 0x3C
    .set CLOSE_FILE, 0x3E
    .set WRITE_FILE, 0x40
    .set FORCE_DUPLICATE, 0x46
    .set RESIZE_MEMORY, 0x4A
    .set EXECUTE_PROGRAM, 0x4B
    .set LOAD_ONLY, 0x01
    .set EXIT_PROGRAM, 0x4C
    .set GET_RETURN_CODE, 0x4D
    .set SET_PSP, 0x50
    .set LAST_DOS1_FUNCTION, 0x2E
    .set STDOUT_HANDLE, 1
    .set STDERR_HANDLE, 2
    .set SEGMENT_PARAGRAPHS, 0x1000 # the whole 64 KiB segment, and no more
    # In the program segment prefix:
    .set PSP_END_ADDRESS, 0x0A # where DOS goes when the program ends: offset, segment
    .set PSP_SAVED_STACK, 0x2E # SP, SS
    .set FIRST_FCB, 0x5C
    .set SECOND_FCB, 0x6C
    .set COMMAND_TAIL, 0x81
    .set DOS1_OPTION, 0x312F # "/1", as a word read from memory
    # Room below our stack for what DOS puts on the one it comes back on.
    .set END_STACK_ROOM, 0x40
    .set ENTRY_FLAGS, 0x06D7 # IF, DF, SF, ZF, AF, PF and CF set
    .set ENTRY_AX, 0xFFFF # as DOS gives it when neither FCB names a drive
    .set DECIMAL_BASE, 10
    .set NOT_RUN, 127
    .set NOT_ENDED_NORMALLY, 124
    .set TRAP_FLAG, 0x0100
    .set SINGLE_STEP, 0x01
    .set RAN_ON, 126

    .section .start, "ax"
    .globl _start
_start:
    cmpw $DOS1_OPTION, COMMAND_TAIL + 1
    jne 1f
    movb $1, dos1
1:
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
    mov $(EXECUTE_PROGRAM << 8 | LOAD_ONLY), %ax
    int $DOS
    call restore_segments
    jc fail

    # When the program ends, DOS comes back to child_ended, on a stack a
    # little below ours; a DOS need not set either for a program it only
    # loads, nor make the program current.
    mov saved_sp, %ax
    sub $END_STACK_ROOM, %ax
    mov %ax, PSP_SAVED_STACK
    mov %cs, PSP_SAVED_STACK + 2
    mov initial_cs, %bx
    mov $(SET_PSP << 8), %ax
    int $DOS
    mov initial_cs, %es
    movw $child_ended, %es:PSP_END_ADDRESS
    mov %cs, %es:PSP_END_ADDRESS + 2
    cmpb $0, dos1
    je enter_program
    mov $DOS, %al
    mov $dos1_handler, %dx
    mov $dos_vector, %di
    call install_handler
    mov $SINGLE_STEP, %al
    mov $single_step, %dx
    mov $step_vector, %di
    call install_handler

enter_program:
    mov initial_ip, %ax
    mov initial_cs, %bx
    mov initial_ss, %cx
    mov initial_sp, %dx
    # A .COM program's segment is its PSP's, which DS and ES point at.
    mov %bx, %ds
    mov %bx, %es
    cli
    mov %cx, %ss
    mov %dx, %sp
    sti
    # The word DOS leaves on the stack for AX.
    pop %cx
    mov $ENTRY_FLAGS, %cx
    push %cx
    push %bx
    push %ax
    mov $ENTRY_AX, %ax
    iret

child_ended:
    call restore_segments
    cmpb $0, dos1
    je 1f
    mov $DOS, %al
    mov $dos_vector, %di
    call restore_vector
    mov $SINGLE_STEP, %al
    mov $step_vector, %di
    call restore_vector
1:
    mov $(GET_RETURN_CODE << 8), %ax
    int $DOS
    # AH is how it ended: 0 for an end of its own, by int 20h or 4Ch.
    test %ah, %ah
    jz 2f
    mov $NOT_ENDED_NORMALLY, %al
2:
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

# DOS may come back with any register but CS:IP changed: the data segments
# and the stack are set again from CS and saved_sp. Keeps the flags.
restore_segments:
    pop %si # the return address, off the stack that is left behind
    mov %cs, %cx
    mov %cx, %ds
    mov %cx, %es
    cli
    mov %cx, %ss
    mov saved_sp, %sp
    sti
    jmp *%si

# Puts the handler at DX in front of interrupt AL, its vector kept at DI.
install_handler:
    push %ax
    mov $GET_VECTOR, %ah
    int $DOS
    mov %bx, (%di)
    mov %es, 2(%di)
    pop %ax
    mov $SET_VECTOR, %ah
    int $DOS
    ret

# Gives interrupt AL back the vector kept at DI.
restore_vector:
    push %ds
    mov $SET_VECTOR, %ah
    lds (%di), %dx
    int $DOS
    pop %ds
    ret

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

# In front of DOS for a program run as on DOS 1: DS is the program's, so
# what it needs is found through CS.
dos1_handler:
    cmp $LAST_DOS1_FUNCTION, %ah
    ja 1f
    ljmp *%cs:dos_vector
1:
    cmp $EXIT_PROGRAM, %ah
    jne 2f
    # The program's flags, as the iret takes them back: the next instruction
    # is traced.
    push %bp
    mov %sp, %bp
    orw $TRAP_FLAG, 6(%bp)
    pop %bp
2:
    mov $0, %al
    iret

# Reached only after an instruction that did not end the program.
single_step:
    mov $(EXIT_PROGRAM << 8 | RAN_ON), %ax
    ljmp *%cs:dos_vector

program_name: .asciz "D:\\GREMSEL.COM"
stdout_name: .asciz "D:\\STDOUT.TXT"
stderr_name: .asciz "D:\\STDERR.TXT"
status_name: .asciz "D:\\STATUS.TXT"
command_tail: .byte 0, '\r'
status_digits: .ascii "   "
status_end:
dos1: .byte 0
exit_returned: .byte 0

    .balign 2
saved_sp: .word 0
dos_vector: .word 0, 0
step_vector: .word 0, 0
# EXECUTE_PROGRAM's parameter block: the environment is ours (0), then far
# pointers to the command tail and the two FCBs; DOS fills in the program's
# stack and entry.
parameters:
    .word 0
    .word command_tail
command_tail_segment: .word 0
    .word FIRST_FCB
first_fcb_segment: .word 0
    .word SECOND_FCB
second_fcb_segment: .word 0
initial_sp: .word 0
initial_ss: .word 0
initial_ip: .word 0
initial_cs: .word 0
