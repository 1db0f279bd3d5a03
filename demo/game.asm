; The demo game: writes C:\PLAYED.TXT, which holds the directory it was
; started in and its command tail, each on a line of its own, and says the
; same on the screen.
        cpu     8086
        org     100h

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
        mov     ax, 0A0Dh
        stosw

        mov     si, 81h                 ; the command tail, as typed
        mov     cl, [80h]
        xor     ch, ch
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

        mov     dx, running             ; and on the screen
        mov     ah, 09h
        int     21h
        mov     cx, [text_end]
        sub     cx, text
        mov     dx, text
        mov     bx, 1
        mov     ah, 40h
        int     21h
        mov     ax, 4C00h
        int     21h

fail:
        mov     dx, failed
        mov     al, 1
        jmp     say_and_exit

%include "dos.inc"

marker          db      'C:\PLAYED.TXT', 0
running         db      'Brumvel is running. Its directory and arguments:', 13, 10, '$'
failed          db      'Cannot write C:\PLAYED.TXT.', 13, 10, '$'
text_end        dw      0
text:
