; The demo game: writes C:\PLAYED.TXT, which holds the directory it was
; started in and its command tail, each on a line of its own, then shows a
; screen of its own with the same until a key is pressed or WAIT_TICKS
; timer ticks (18.2 a second) have gone by, so that its window is seen.
; MARKER names another file in its place, for another game.
; When the first CD-ROM drive has an audio track 2, as the demo's CD image
; has, the music plays from there meanwhile, as a game of CD-ROM days
; played its own (MSCDEX's PLAY AUDIO), and stops when the game ends.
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
        call    play_music
        call    wait_for_key_or_time
        cmp     byte [playing], 0
        je      quiet
        mov     bx, stop_audio
        call    device_request
quiet:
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

; Track 2 of the first CD-ROM drive played to the disc's end, when it is
; an audio track.
play_music:
        mov     ax, 1500h               ; MSCDEX: the CD-ROM drives
        xor     bx, bx
        int     2Fh
        test    bx, bx
        jz      no_music
        mov     [cd_drive], cx
        mov     bx, track_info          ; IOCTL input: Audio Track Info of track 2
        mov     word [track_info + 0Eh], track_control
        mov     [track_info + 10h], ds
        call    device_request
        jc      no_music
        test    byte [track_control + 6], 40h   ; a data track
        jnz     no_music
        mov     ax, [track_control + 2] ; its start, Red Book: frame, second,
        mov     [play_audio + 0Eh], ax
        mov     ax, [track_control + 4] ; minute
        mov     [play_audio + 10h], ax
        mov     bx, play_audio
        call    device_request
        jc      no_music
        mov     byte [playing], 1
no_music:
        ret

; The device request at BX to the CD-ROM drive; CF set when the driver
; reports an error.
device_request:
        push    ds
        pop     es
        mov     cx, [cd_drive]
        mov     ax, 1510h
        int     2Fh
        test    word [bx + 3], 8000h
        jz      request_done
        stc
        ret
request_done:
        clc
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
cd_drive        dw      0
playing         db      0
track_info      db      1Ah, 0, 3       ; length, unit, IOCTL input
                times   0Eh - 3 db 0
                dd      0               ; the control block's address
                dw      7               ; its length
                times   1Ah - 14h db 0
track_control   db      0Bh, 2          ; Audio Track Info, track 2
                times   6 db 0
play_audio      db      16h, 0, 84h     ; PLAY AUDIO
                times   13 - 3 db 0
                db      1               ; Red Book addresses
                dd      0               ; the start
                dd      75 * 60 * 74    ; frames: on to the disc's end
stop_audio      db      0Dh, 0, 85h     ; STOP AUDIO
                times   13 - 3 db 0
text:
