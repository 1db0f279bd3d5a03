; An installer that finds no room for the game: it says so on the screen,
; in colour as installers did, and ends with errorlevel 3. What it says is
; on DOSBox's screen alone.
        cpu     8086
        org     100h

start:
        mov     ax, 0920h               ; blanks in yellow on red, where the line goes
        mov     bx, 004Eh
        mov     cx, 22
        int     10h
        mov     dx, message
        mov     ah, 09h
        int     21h
        mov     ax, 4C03h
        int     21h

message db      'Not enough disk space!', 13, 10, '$'
