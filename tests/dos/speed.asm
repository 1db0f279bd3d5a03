; A game that measures its speed, as games of the time did to set their
; pace: the passes of a loop in each timer tick (18.2 a second), averaged
; over TICKS ticks, written in decimal to C:\SPEED.TXT.
        cpu     8086
        org     100h

TICKS           equ     4
BIOS_DATA       equ     40h
TIMER_TICKS     equ     6Ch

start:
        cld
        mov     ax, BIOS_DATA
        mov     es, ax
        mov     bx, [es:TIMER_TICKS]
edge:                                   ; from the start of a tick
        cmp     bx, [es:TIMER_TICKS]
        je      edge
        mov     bx, [es:TIMER_TICKS]
        xor     ax, ax                  ; DX:AX counts the passes
        xor     dx, dx
count:
        add     ax, 1
        adc     dx, 0
        mov     cx, [es:TIMER_TICKS]
        sub     cx, bx
        cmp     cx, TICKS
        jb      count

        mov     cx, TICKS               ; the average: DX:AX / TICKS
        call    divide
        mov     di, number_end
        mov     cx, 10
digits:
        call    divide                  ; DX:AX / 10, the digit in BX
        add     bl, '0'
        dec     di
        mov     [di], bl
        mov     bx, ax
        or      bx, dx
        jnz     digits

        push    ds
        pop     es
        push    di
        mov     dx, marker
        xor     cx, cx
        mov     ah, 3Ch
        int     21h
        pop     dx
        jc      fail
        mov     bx, ax
        mov     cx, number_end
        sub     cx, dx
        mov     ah, 40h
        int     21h
        jc      fail
        mov     ah, 3Eh
        int     21h
        mov     ax, 4C00h
        int     21h

fail:
        mov     dx, failed
        mov     al, 1
        jmp     say_and_exit

; DX:AX divided by CX: the quotient in DX:AX, the remainder in BX.
divide:
        push    ax
        mov     ax, dx
        xor     dx, dx
        div     cx                      ; the high word's quotient in AX
        mov     bx, ax
        pop     ax
        div     cx                      ; the low word with the high's remainder
        xchg    bx, dx                  ; BX the remainder, DX the high quotient
        ret

%include "dos.inc"

marker          db      'C:\SPEED.TXT', 0
failed          db      'Cannot write C:\SPEED.TXT.', 13, 10, '$'
number          times   10 db 0
number_end:
