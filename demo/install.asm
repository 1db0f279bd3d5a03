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

        mov     dx, source              ; open for reading
        mov     ax, 3D00h
        int     21h
        jc      fail
        mov     [in_handle], ax
        mov     dx, copy
        call    create
        mov     [out_handle], ax
copy_block:
        mov     bx, [in_handle]
        mov     dx, buffer
        mov     cx, BUFFER_SIZE
        mov     ah, 3Fh
        int     21h
        jc      fail
        test    ax, ax
        jz      copied
        mov     cx, ax
        mov     bx, [out_handle]
        call    write
        jmp     copy_block
copied:
        mov     bx, [out_handle]
        call    close
        mov     bx, [in_handle]
        call    close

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

; Creates the file named at DX; returns its handle in AX.
create:
        xor     cx, cx
        mov     ah, 3Ch
        int     21h
        jc      fail
        ret

; Writes CX bytes from DX to handle BX, all of them or fails.
write:
        mov     ah, 40h
        int     21h
        jc      fail
        cmp     ax, cx
        jne     fail
        ret

close:
        mov     ah, 3Eh
        int     21h
        jc      fail
        ret

fail:
        mov     dx, failed
        mov     al, 1
        jmp     say_and_exit

%include "dos.inc"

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

in_handle       dw      0
out_handle      dw      0
BUFFER_SIZE     equ     512
buffer:
