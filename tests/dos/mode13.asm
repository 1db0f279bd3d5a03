; Shows the 320x200 graphics mode of most games (13h) for five seconds,
; so that a test can look at DOSBox's window while a game's picture is up.
        cpu     8086
        org     100h

        mov     ax, 13h
        int     10h
        mov     ax, 40h
        mov     es, ax
        mov     bx, [es:6Ch]
waiting:
        sti
        hlt
        mov     ax, [es:6Ch]
        sub     ax, bx
        cmp     ax, 91                  ; 18.2 ticks a second
        jb      waiting
        mov     ax, 3
        int     10h
        mov     ax, 4C00h
        int     21h
