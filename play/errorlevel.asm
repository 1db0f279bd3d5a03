; How the play command learns a DOS program's errorlevel, which DOSBox
; never reports: the start-up batch runs this program just before the
; command and again after it.
;
; Before (no command tail) it marks the moment: it ends resident, keeping
; one paragraph, so that DOS's last return mode is "stayed resident" until
; a program runs and ends. An unknown command or one of the shell's own
; leaves that mode as it was.
;
; After (the tail names a file) it writes two bytes there, the return code
; and the return mode that DOS keeps (int 21h AH=4Dh): mode 0 means the
; code is the command's errorlevel, mode 3 that no program ran. Then it
; frees the paragraph it kept, which it found through the intra-application
; area of the BIOS data area.
        cpu     8086
        org     100h

BIOS_DATA       equ     40h
NOTE            equ     0F0h            ; the intra-application area
SIGNATURE       equ     'BV'

start:
        call    tail_word
        cmp     al, 13
        jne     after

before:
        mov     ax, BIOS_DATA
        mov     es, ax
        mov     word [es:NOTE], SIGNATURE
        mov     [es:NOTE + 2], cs
        mov     es, [2Ch]               ; our environment is not kept
        mov     ah, 49h
        int     21h
        mov     dx, 1
        mov     ax, 3100h
        int     21h

after:
        mov     ah, 4Dh
        int     21h
        mov     [return], ax
        xor     cx, cx
        mov     ah, 3Ch
        int     21h
        jc      forget
        mov     bx, ax
        mov     dx, return
        mov     cx, 2
        mov     ah, 40h
        int     21h
        mov     ah, 3Eh
        int     21h
forget:
        mov     ax, BIOS_DATA
        mov     es, ax
        cmp     word [es:NOTE], SIGNATURE
        jne     done
        mov     word [es:NOTE], 0
        mov     es, [es:NOTE + 2]
        mov     ah, 49h
        int     21h
done:
        mov     ax, 4C00h
        int     21h

%include "command_tail.inc"

return          dw      0               ; the code, then the mode
