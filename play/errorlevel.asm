; How the play command learns what became of a DOS program, which DOSBox
; never reports: the start-up batch runs this program just before the
; command and again after it.
;
; Before (no command tail) it marks the moment: it ends resident, keeping
; one paragraph, so that DOS's last return mode is "stayed resident" until
; a program runs and ends. An unknown command or one of the shell's own
; leaves that mode as it was.
;
; So does a batch file that runs none but the shell's commands, though it
; ran: for a command that names a batch file that exists, the start-up
; batch runs this program once more after the mark, with the tail "/0".
; Then it only ends, with errorlevel 0, which stands as the batch file's
; unless a program that it runs ends with another.
;
; After (the tail names a file) it writes there the return code and the
; return mode that DOS keeps (int 21h AH=4Dh): mode 0 means the code is the
; command's errorlevel, mode 3 that no program ran. Then the text screen as
; the command left it, for the play command to show with a failure: its
; columns and rows (both 0 in a graphics mode), and its cells, row by row,
; each a character and its attribute, from the page shown. Last it frees
; the paragraph it kept, which it found through the intra-application area
; of the BIOS data area.
        cpu     8086
        org     100h

BIOS_DATA       equ     40h
VIDEO_MODE      equ     49h
COLUMNS         equ     4Ah
PAGE_START      equ     4Eh             ; the page shown, in video memory
LAST_ROW        equ     84h             ; rows less one; 0 before the EGA
NOTE            equ     0F0h            ; the intra-application area
SIGNATURE       equ     'BV'

start:
        call    tail_word
        cmp     al, '/'
        je      done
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
        mov     [record], ax
        call    measure_screen
        xor     cx, cx
        mov     ah, 3Ch
        int     21h
        jc      forget
        mov     bx, ax
        mov     dx, record
        mov     cx, 4
        mov     ah, 40h
        int     21h
        mov     cx, [screen_size]
        jcxz    close
        mov     dx, [es:PAGE_START]
        push    ds
        mov     ds, [screen_segment]
        mov     ah, 40h
        int     21h
        pop     ds
close:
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

; The text screen's columns, rows and size in bytes, and its video memory,
; from the BIOS data area (left in ES); none in a graphics mode. Keeps DX,
; the file's name.
measure_screen:
        mov     ax, BIOS_DATA
        mov     es, ax
        mov     bx, 0B800h
        mov     al, [es:VIDEO_MODE]
        cmp     al, 7
        je      monochrome
        cmp     al, 3
        jbe     text
        ret
monochrome:
        mov     bh, 0B0h
text:
        mov     [screen_segment], bx
        mov     al, [es:COLUMNS]
        mov     ah, [es:LAST_ROW]
        or      ah, ah
        jnz     counted
        mov     ah, 24
counted:
        inc     ah
        mov     bx, ax
        mul     ah
        shl     ax, 1
        jc      too_large
        mov     [record + 2], bx
        mov     [screen_size], ax
too_large:
        ret

%include "command_tail.inc"

record          dw      0               ; the code, then the mode
                db      0, 0            ; the columns, then the rows
screen_size     dw      0
screen_segment  dw      0
