/* A tiny-model .COM image: DOS loads it at offset 0x100 of its segment, after
   the program segment prefix, and starts it at its first byte, which is the
   CPU check's. */
SECTIONS
{
    . = 0x100;
    .text : { KEEP(*(.cpu_check)) *(.start) *(.text .text.*) }
    .rodata : { *(.rodata .rodata.*) }
    .data : { *(.data .data.*) }
    .bss (NOLOAD) : {
        __bss_start = .;
        *(.bss .bss.*) *(COMMON)
        __bss_end = .;
    }
    /DISCARD/ : { *(.comment) *(.note*) *(.eh_frame*) }
}

/* Code, data and stack share the one 64 KiB segment; the stack grows down
   from its top towards the zeroed data. */
ASSERT(_start == 0x100, "the CPU check is not the image's first byte")
ASSERT(__bss_end <= 0x10000 - 0x1000, "the image leaves less than 4 KiB of its segment for the stack")
