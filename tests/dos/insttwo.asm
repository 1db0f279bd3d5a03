; Installs the second game into two new directories at the same depth,
; C:\ONE and C:\TWO, and leaves no record: where the game is cannot be
; told.
        cpu     8086
        org     100h
        jmp     install

directories     db      'C:\ONE', 0, 'C:\TWO', 0, 0
targets         db      'C:\ONE\OTHER.COM', 0, 'C:\TWO\OTHER.COM', 0, 0

%include "installer.inc"
