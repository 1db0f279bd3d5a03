; An installer that installs only from a CD-ROM drive, as many did: it asks
; MSCDEX whether the current drive is one, and refuses with errorlevel 2
; when it is not. Installing here is writing C:\CDROM.TXT, which holds the
; letter of the drive it ran on.
        cpu     8086
        org     100h

start:
        mov     ah, 19h                 ; current drive, 0 for A
        int     21h
        mov     cl, al
        xor     ch, ch
        add     al, 'A'
        mov     [letter], al
        mov     ax, 150Bh               ; MSCDEX: is drive CX a CD-ROM drive?
        xor     bx, bx
        int     2Fh
        cmp     bx, 0ADADh              ; MSCDEX is there
        jne     refuse
        test    ax, ax
        jz      refuse

        mov     dx, marker
        xor     cx, cx
        mov     ah, 3Ch
        int     21h
        jc      refuse
        mov     bx, ax
        mov     dx, letter
        mov     cx, 1
        mov     ah, 40h
        int     21h
        mov     ah, 3Eh
        int     21h
        mov     dx, done
        mov     al, 0
        jmp     say_and_exit

refuse:
        mov     dx, not_a_cd
        mov     al, 2
        jmp     say_and_exit

%include "dos.inc"

marker          db      'C:\CDROM.TXT', 0
done            db      'Installed from the CD-ROM drive.', 13, 10, '$'
not_a_cd        db      'This is not a CD-ROM drive: install from the CD.', 13, 10, '$'
letter          db      0
