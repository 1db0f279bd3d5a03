; Ends with the errorlevel that its command tail gives in decimal
; ("EXITWITH 3"), as an installer or a game that failed does.
        cpu     8086
        org     100h

start:
        mov     si, 81h
        xor     bx, bx                  ; the number so far
next:
        lodsb
        cmp     al, ' '
        je      next
        sub     al, '0'
        cmp     al, 9
        ja      done                    ; the tail's end, CR, or any other byte
        xor     ah, ah
        xchg    ax, bx
        mov     cl, 10
        mul     cl
        add     bx, ax
        jmp     next
done:
        mov     al, bl
        mov     ah, 4Ch
        int     21h
