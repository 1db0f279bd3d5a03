; What a game sees of its CD: for every CD-ROM drive that MSCDEX knows,
; the volume label (INT 21h AH=4Eh, attribute 08h) and the tracks (device
; requests, IOCTL input "Audio Disk Info" and "Audio Track Info"), written
; as text to the file that the command tail names (C:\CDINFO.TXT when it
; names none). DOSBox 0.74 has no %errorlevel%, so a test reads this file:
;
;   drive D
;   label BRUMVEL
;   tracks 1 3
;   track 1 data 150 1234         number, kind, start and length in frames
;   track 2 audio 1384 225        (75 a second; a disc starts at 150)
;   track 3 audio 1609 226
;   leadout 1835
;
; A length is the distance to the next track's start, or to the lead-out.
; "mscdex none" when MSCDEX is missing; "error N" (the request's status
; word) when a request fails. Ends with errorlevel 1 when the file cannot
; be written.
        cpu     8086
        org     100h

MAX_TRACK       equ     99

start:
        call    take_file_name
        mov     ax, 1500h               ; MSCDEX: how many CD-ROM drives?
        xor     bx, bx
        int     2Fh
        test    bx, bx
        jnz     have_mscdex
        mov     si, s_mscdex_none
        call    put_string
        jmp     write_file
have_mscdex:
        mov     [drive_count], bx
        push    ds
        pop     es
        mov     bx, letters             ; their letters, a byte each (0 for A)
        mov     ax, 150Dh
        int     2Fh
        xor     bx, bx
each_drive:
        cmp     bx, [drive_count]
        jae     write_file
        push    bx
        mov     al, [letters + bx]
        mov     [drive], al
        call    describe_drive
        pop     bx
        inc     bx
        jmp     each_drive

write_file:
        mov     dx, file_name
        xor     cx, cx
        mov     ah, 3Ch
        int     21h
        jc      cannot_write
        mov     bx, ax
        mov     dx, output
        mov     cx, [out_ptr]
        sub     cx, dx
        mov     ah, 40h
        int     21h
        jc      cannot_write
        mov     ah, 3Eh
        int     21h
        mov     ax, 4C00h
        int     21h
cannot_write:
        mov     ax, 4C01h
        int     21h

; The first word of the command tail as the output file's name, if any.
take_file_name:
        mov     si, 81h
        mov     cl, [80h]
        xor     ch, ch
.blank:
        jcxz    .done
        cmp     byte [si], ' '
        jne     .word
        inc     si
        dec     cx
        jmp     .blank
.word:
        mov     di, file_name
.copy:
        lodsb
        cmp     al, ' '
        jbe     .end
        cmp     di, file_name_end - 1
        jae     .end
        mov     [di], al
        inc     di
        loop    .copy
.end:
        mov     byte [di], 0
.done:
        ret

; The drive [drive]: its letter, label and tracks.
describe_drive:
        mov     si, s_drive
        call    put_string
        mov     al, [drive]
        add     al, 'A'
        call    put_char
        call    put_newline

        mov     si, s_label
        call    put_string
        mov     dx, dta
        mov     ah, 1Ah
        int     21h
        mov     al, [drive]
        add     al, 'A'
        mov     [pattern], al
        mov     dx, pattern
        mov     cx, 08h                 ; the volume label
        mov     ah, 4Eh
        int     21h
        jc      .no_label
        test    byte [dta + 15h], 08h
        jz      .no_label
        mov     si, dta + 1Eh
        call    put_string
.no_label:
        call    put_newline

        mov     byte [control], 0Ah     ; Audio Disk Info
        call    ioctl_input
        jc      .failed
        mov     si, s_tracks
        call    put_string
        mov     al, [control + 1]
        mov     [first], al
        call    put_byte
        mov     al, ' '
        call    put_char
        mov     al, [control + 2]
        mov     [last], al
        call    put_byte
        call    put_newline
        mov     si, control + 3
        call    msf_frames
        mov     [leadout], ax
        mov     [leadout + 2], dx

        ; The starts, from the first track to the last, and the lead-out
        ; after them.
        mov     al, [first]
        cmp     al, [last]
        ja      .print_leadout
        cmp     byte [last], MAX_TRACK
        ja      .print_leadout
        mov     [track], al
.start_of_track:
        mov     byte [control], 0Bh     ; Audio Track Info
        mov     al, [track]
        mov     [control + 1], al
        call    ioctl_input
        jc      .failed
        mov     si, control + 2
        call    msf_frames
        mov     bl, [track]
        xor     bh, bh
        shl     bx, 1
        shl     bx, 1
        mov     [starts + bx], ax
        mov     [starts + bx + 2], dx
        mov     al, [control + 6]
        mov     bl, [track]
        xor     bh, bh
        mov     [kinds + bx], al
        mov     al, [track]
        cmp     al, [last]
        je      .starts_known
        inc     byte [track]
        jmp     .start_of_track
.starts_known:
        mov     bl, [last]
        inc     bl
        xor     bh, bh
        shl     bx, 1
        shl     bx, 1
        mov     ax, [leadout]
        mov     dx, [leadout + 2]
        mov     [starts + bx], ax
        mov     [starts + bx + 2], dx

        mov     al, [first]
        mov     [track], al
.print_track:
        mov     si, s_track
        call    put_string
        mov     al, [track]
        call    put_byte
        mov     bl, [track]
        xor     bh, bh
        mov     si, s_audio
        test    byte [kinds + bx], 40h
        jz      .kind
        mov     si, s_data
.kind:
        call    put_string
        shl     bx, 1
        shl     bx, 1
        mov     ax, [starts + bx]
        mov     dx, [starts + bx + 2]
        push    bx
        call    put_dword
        pop     bx
        mov     al, ' '
        call    put_char
        mov     ax, [starts + bx + 4]
        mov     dx, [starts + bx + 6]
        sub     ax, [starts + bx]
        sbb     dx, [starts + bx + 2]
        call    put_dword
        call    put_newline
        mov     al, [track]
        cmp     al, [last]
        je      .print_leadout
        inc     byte [track]
        jmp     .print_track
.print_leadout:
        mov     si, s_leadout
        call    put_string
        mov     ax, [leadout]
        mov     dx, [leadout + 2]
        call    put_dword
        call    put_newline
        ret
.failed:
        mov     si, s_error
        call    put_string
        mov     ax, [request + 3]
        xor     dx, dx
        call    put_dword
        call    put_newline
        ret

; A device request to drive [drive]: IOCTL input of the 7-byte control
; block. CF set when the driver reports an error.
ioctl_input:
        mov     di, request
        mov     cx, request_end - request
        push    ds
        pop     es
        xor     al, al
        rep     stosb
        mov     byte [request], request_end - request
        mov     byte [request + 2], 3   ; IOCTL input
        mov     word [request + 0Eh], control
        mov     [request + 10h], ds
        mov     word [request + 12h], 7
        mov     bx, request
        mov     cl, [drive]
        xor     ch, ch
        mov     ax, 1510h
        int     2Fh
        test    word [request + 3], 8000h
        jz      .done
        stc
        ret
.done:
        clc
        ret

; The Red Book address at SI (frame, second, minute) in frames, in DX:AX.
msf_frames:
        mov     al, [si + 2]
        xor     ah, ah
        mov     cx, 4500
        mul     cx
        mov     bx, ax
        mov     cx, dx
        mov     al, [si + 1]
        mov     ah, 75
        mul     ah
        add     bx, ax
        adc     cx, 0
        mov     al, [si]
        xor     ah, ah
        add     bx, ax
        adc     cx, 0
        mov     ax, bx
        mov     dx, cx
        ret

put_byte:
        xor     ah, ah
        xor     dx, dx
; DX:AX in decimal.
put_dword:
        xor     cx, cx
        mov     bx, 10
.divide:
        push    ax
        mov     ax, dx
        xor     dx, dx
        div     bx
        mov     si, ax
        pop     ax
        div     bx
        push    dx
        inc     cx
        mov     dx, si
        mov     di, ax
        or      di, dx
        jnz     .divide
.digit:
        pop     ax
        add     al, '0'
        call    put_char
        loop    .digit
        ret

put_newline:
        mov     al, 13
        call    put_char
        mov     al, 10
; AL to the output, while there is room.
put_char:
        push    di
        mov     di, [out_ptr]
        cmp     di, output_end
        jae     .full
        mov     [di], al
        inc     word [out_ptr]
.full:
        pop     di
        ret

; The zero-ended string at SI.
put_string:
        lodsb
        test    al, al
        jz      .done
        call    put_char
        jmp     put_string
.done:
        ret

s_mscdex_none   db      'mscdex none', 13, 10, 0
s_drive         db      'drive ', 0
s_label         db      'label ', 0
s_tracks        db      'tracks ', 0
s_track         db      'track ', 0
s_data          db      ' data ', 0
s_audio         db      ' audio ', 0
s_leadout       db      'leadout ', 0
s_error         db      'error ', 0
pattern         db      '?:\*.*', 0
file_name       db      'C:\CDINFO.TXT', 0
                times   80 - ($ - file_name) db 0
file_name_end:
out_ptr         dw      output

section .bss
drive_count     resw    1
letters         resb    26
drive           resb    1
first           resb    1
last            resb    1
track           resb    1
leadout         resd    1
request         resb    1Ah
request_end:
control         resb    8
dta             resb    43
kinds           resb    MAX_TRACK + 2
starts          resd    MAX_TRACK + 2
output          resb    16384
output_end:
