; Installs the second game into a new directory at the top of drive C,
; C:\MYGAME, and leaves no record.
        cpu     8086
        org     100h
        jmp     install

directories     db      'C:\MYGAME', 0, 0
targets         db      'C:\MYGAME\OTHER.COM', 0, 0

%include "installer.inc"
