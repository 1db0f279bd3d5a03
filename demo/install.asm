; The demo game's installer: makes C:\GAMES\BRUMVEL, copies GAME.COM from
; the current directory into it, and only then writes the install record
; C:\BRUMVEL.DIR, so that a failed installation leaves no record behind.
        cpu     8086
        org     100h

start:
        mov     dx, games               ; either may exist from an earlier run
        mov     ah, 39h
        int     21h
        mov     dx, target
        mov     ah, 39h
        int     21h

        mov     si, source
        mov     di, copy
        call    copy_file

        mov     dx, record_name
        call    create
        mov     bx, ax
        mov     dx, record
        mov     cx, RECORD_SIZE
        call    write
        call    close

        mov     dx, done
        mov     al, 0
        jmp     say_and_exit

fail:
        mov     dx, failed
        mov     al, 1
        jmp     say_and_exit

%include "dos.inc"
%include "copy.inc"

games           db      'C:\GAMES', 0
target          db      'C:\GAMES\BRUMVEL', 0
source          db      'GAME.COM', 0
copy            db      'C:\GAMES\BRUMVEL\GAME.COM', 0
record_name     db      'C:\BRUMVEL.DIR', 0
record          db      'C:\GAMES\BRUMVEL'
                times   67 - ($ - record) db 0
RECORD_SIZE     equ     $ - record
done            db      'Brumvel is installed in C:\GAMES\BRUMVEL.', 13, 10, '$'
failed          db      'The installation failed.', 13, 10, '$'

BUFFER_SIZE     equ     512
buffer:
