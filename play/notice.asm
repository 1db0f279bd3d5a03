; Shows a text file on the DOS screen, then waits for a key or WAIT_SECONDS
; (given at assembly), whichever comes first, so that what the play command has to
; say is seen even when DOSBox covers its terminal. The tail of the command
; line names the file. The key that ends the wait is taken, never passed on
; to the program after.
;
; The ticks are the BIOS's count at 0040:006C, 18.2 a second; only the low
; word is compared, so a wait across midnight, when the count starts again,
; ends early. Between ticks the processor halts until the next interrupt.
        cpu     8086
        org     100h

BIOS_DATA       equ     40h
TICKS           equ     6Ch
WAIT_TICKS      equ     WAIT_SECONDS * 182 / 10

start:
        call    tail_word
        mov     ax, 3D00h
        int     21h
        jc      wait_start
        mov     bx, ax
copy:
        mov     dx, buffer
        mov     cx, BUFFER_SIZE
        mov     ah, 3Fh
        int     21h
        jc      close
        or      ax, ax
        jz      close
        mov     cx, ax
        push    bx
        mov     bx, 1
        mov     ah, 40h
        int     21h
        pop     bx
        jmp     copy
close:
        mov     ah, 3Eh
        int     21h

wait_start:
        mov     ax, BIOS_DATA
        mov     es, ax
        mov     bx, [es:TICKS]
waiting:
        mov     ah, 01h
        int     16h
        jnz     take_key
        mov     ax, [es:TICKS]
        sub     ax, bx
        cmp     ax, WAIT_TICKS
        jae     done
        sti
        hlt
        jmp     waiting
take_key:
        xor     ah, ah
        int     16h
done:
        mov     ax, 4C00h
        int     21h

%include "command_tail.inc"

BUFFER_SIZE     equ     512
buffer:
