; Installs the second game into a new directory under one that may be
; there already, C:\GAMES\NEW, and leaves no record.
        cpu     8086
        org     100h
        jmp     install

directories     db      'C:\GAMES', 0, 'C:\GAMES\NEW', 0, 0
targets         db      'C:\GAMES\NEW\OTHER.COM', 0, 0

%include "installer.inc"
