; The demo game: writes C:\PLAYED.TXT, which holds the directory it was
; started in and its command tail, each on a line of its own, then shows a
; screen of its own with the same until a key is pressed or WAIT_TICKS
; timer ticks (18.2 a second) have gone by, so that its window is seen.
; MARKER names another file in its place, for another game.
        cpu     8086
        org     100h

%ifndef WAIT_TICKS
%define WAIT_TICKS 91                   ; five seconds
%endif
%ifndef MARKER
%define MARKER 'C:\PLAYED.TXT'
%endif

SCREEN_SEGMENT  equ     0B800h
COLOUR          equ     1Fh             ; bright white on blue
BIOS_DATA       equ     40h
TIMER_TICKS     equ     6Ch             ; in the BIOS data area

start:
        cld
        mov     di, text
        mov     ah, 19h                 ; current drive, 0 for A
        int     21h
        add     al, 'A'
        stosb
        mov     ax, ':\'                ; the low byte, ':', goes first
        stosw
        mov     si, di                  ; the directory below the root
        xor     dl, dl
        mov     ah, 47h
        int     21h
find_end:
        lodsb
        test    al, al
        jnz     find_end
        lea     di, [si - 1]
        mov     [directory_end], di
        mov     ax, 0A0Dh
        stosw

        mov     si, 81h                 ; the command tail, as typed
        mov     cl, [80h]
        xor     ch, ch
        mov     [tail_length], cx
        rep     movsb
        mov     ax, 0A0Dh
        stosw
        mov     [text_end], di

        mov     dx, marker
        xor     cx, cx
        mov     ah, 3Ch
        int     21h
        jc      fail
        mov     bx, ax
        mov     dx, text
        mov     cx, [text_end]
        sub     cx, dx
        mov     ah, 40h
        int     21h
        jc      fail
        mov     ah, 3Eh
        int     21h

        call    show_screen
        call    wait_for_key_or_time
        mov     ax, 0003h               ; the DOS prompt comes back on a clear screen
        int     10h
        mov     ax, 4C00h
        int     21h

fail:
        mov     dx, failed
        mov     al, 1
        jmp     say_and_exit

; The game's screen: blue, with the title, where it runs and with what.
show_screen:
        mov     ax, 0003h               ; 80x25 colour text, cleared
        int     10h
        mov     ah, 01h                 ; no cursor
        mov     cx, 2000h
        int     10h
        mov     ax, SCREEN_SEGMENT
        mov     es, ax
        xor     di, di
        mov     ax, COLOUR << 8 | ' '
        mov     cx, 80 * 25
        rep     stosw

        mov     si, title
        mov     di, (6 * 80 + 30) * 2
        call    put_text
        mov     si, running
        mov     di, (9 * 80 + 10) * 2
        call    put_text
        mov     si, text                ; the directory
        mov     cx, [directory_end]
        sub     cx, si
        mov     di, (11 * 80 + 14) * 2
        call    put_bytes
        mov     si, arguments
        mov     di, (13 * 80 + 10) * 2
        call    put_text
        mov     si, 81h                 ; the command tail, blank first
        mov     cx, [tail_length]
        mov     di, (15 * 80 + 13) * 2
        call    put_bytes
        mov     si, leaving
        mov     di, (19 * 80 + 10) * 2
        call    put_text
        push    ds
        pop     es
        ret

; Puts the NUL-ended text at SI, or the CX bytes at SI, into the screen at
; ES:DI, at most to the end of the row.
put_text:
        mov     cx, 80
put_bytes:
        jcxz    put_done
        lodsb
        test    al, al
        jz      put_done
        mov     ah, COLOUR
        stosw
        loop    put_bytes
put_done:
        ret

; Returns once a key was pressed (and takes it) or WAIT_TICKS have passed.
wait_for_key_or_time:
        mov     ax, BIOS_DATA
        mov     es, ax
        mov     bx, [es:TIMER_TICKS]
wait_more:
        mov     ax, [es:TIMER_TICKS]
        sub     ax, bx
        cmp     ax, WAIT_TICKS
        jae     waited
        mov     ah, 01h                 ; a key waiting?
        int     16h
        jz      wait_more
        xor     ah, ah
        int     16h
waited:
        push    ds
        pop     es
        ret

%include "dos.inc"

marker          db      MARKER, 0
title           db      'B R U M V E L', 0
running         db      'The demo game is running, started in', 0
arguments       db      'with the arguments', 0
leaving         db      'Press a key to go back, or wait five seconds.', 0
failed          db      'Cannot write ', MARKER, '.', 13, 10, '$'
directory_end   dw      0
tail_length     dw      0
text_end        dw      0
text:
