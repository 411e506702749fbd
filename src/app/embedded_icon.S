/* The application icon (icons/icon.ico), compiled into the executable. */
    .section .rodata
    .global quorva_icon_ico_begin
    .global quorva_icon_ico_end
    .balign 16
quorva_icon_ico_begin:
    .incbin QUORVA_ICON_FILE
quorva_icon_ico_end:
    .section .note.GNU-stack,"",@progbits
