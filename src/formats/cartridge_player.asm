; psgtune's cartridge player: plays a PSG stream (docs/real-machines.md, "The PSG stream") on
; the SG-1000 and on the Master System / Mark III, one frame of chip writes at each frame
; interrupt of the video chip, from the moment the machine is switched on.
;
; Assembled with z80asm (Debian package z80asm) by scripts/assemble-cartridge-player, which
; writes the bytes to cartridge_player_code.h; tests/formats/cartridge_player_test.sh assembles
; this file again and compares.
;
; The machines, as their hardware documents describe them:
; - A Z80 at 3,579,545 Hz (NTSC) or 3,546,893 Hz (PAL). The cartridge is mapped from 0x0000, so
;   the reset starts the code at 0x0000.
; - The sound chip takes a byte written to I/O port 0x7F (the ports 0x40-0x7F all reach it).
; - The video chip's control port is 0xBF: two bytes written there (the value, then 0x80 + the
;   register's number) set a register; a read gives the status and clears the frame interrupt.
;   Register 1 bit 5 enables the frame interrupt, raised at the start of each vertical blank
;   (60 or 50 times a second, at the console's own rate); bit 6 would show the picture, and is
;   left clear: the screen stays blank. Bit 7 selects the 16 KiB video RAM of the SG-1000's
;   TMS9918A; the Master System's video chip ignores it. Register 0 is cleared, which keeps the
;   Master System's line interrupt off (bit 4).
; - The frame interrupt reaches the Z80's INT line; in interrupt mode 1 it calls 0x0038.
; - The pause button raises a non-maskable interrupt at 0x0066 (ended by retn).
; - RAM at 0xC000: 1 KiB on the SG-1000 (repeated up to 0xFFFF), 8 KiB on the Master System.
;   The player uses the sixteen bytes from 0xC000 (below) and a stack below 0xC3F0, which both
;   machines have. The bytes 0xC3F0-0xC3FF are left alone: on the SG-1000 they are also
;   0xFFF0-0xFFFF, where the Master System's mapper registers lie.
; - Master System images larger than 32 KiB use the Sega mapper: a byte written to 0xFFFF
;   selects the 16 KiB bank of the cartridge seen in slot 2 (0x8000-0xBFFF); 0xFFFC-0xFFFE set
;   the control and slots 0 and 1 (banks 0 and 1 here, as at power-on).
;
; How the data is read: the image builder writes the stream's first address and, for a mapped
; image, the page at which the data goes on in slot 2 into the parameters at 0x0010. The stream
; runs from there through the fixed part of the cartridge; in a mapped image it stops at 0x7F00
; (the header lies at 0x7FF0) and goes on at 0x8000 in bank 2, then bank 3 and so on, each
; read through slot 2. Each frame interrupt writes the bytes of one frame to the chip: every
; byte from 0x40 up is a chip write (latch bytes as they are, data bytes with bit 6 set, which
; the chip ignores); 0x38 + n ends the frame and waits n frames more; 0x01 marks the loop's
; start; 0x00 ends the data: the stream goes on at the loop mark, or, with none, the voices are
; silenced and the player halts.
;
; The pause button stops the music: the next frame interrupt silences the four channels and
; the stream waits; pressed again, the volumes last written come back (every frame begins with
; a latch byte, so writing volumes between two frames leaves no data byte without its latch)
; and the music goes on where it stopped.

PSG_PORT:       equ 0x7F
VDP_CONTROL:    equ 0xBF
MAPPER_CONTROL: equ 0xFFFC
MAPPER_SLOT0:   equ 0xFFFD
MAPPER_SLOT1:   equ 0xFFFE
MAPPER_SLOT2:   equ 0xFFFF
FIRST_PAGED_BANK: equ 2         ; banks 0 and 1 stay in slots 0 and 1
SLOT2_START:    equ 0x80        ; the page (address / 256) where slot 2 begins
SLOT2_END:      equ 0xC0        ; and the page after it
END_OF_DATA:    equ 0x00
LOOP_START:     equ 0x01
END_OF_FRAME:   equ 0x38        ; + n: and n more frames to wait
FIRST_WRITE:    equ 0x40        ; bytes from here up are chip writes

; RAM
stream_at:      equ 0xC000      ; 2 bytes: the next byte of the stream
bank:           equ 0xC002      ; the bank in slot 2
frames_to_wait: equ 0xC003      ; whole frames before the next frame's writes
loop_at:        equ 0xC004      ; 2 bytes: the first byte after the loop mark
loop_bank:      equ 0xC006      ; the bank in slot 2 there
has_loop:       equ 0xC007      ; 1 once the loop mark was read
paused:         equ 0xC008      ; toggled by the pause button
muted:          equ 0xC009      ; 1 while the voices are silenced for the pause
volumes:        equ 0xC00A      ; 4 bytes: the last volume byte written to each channel
STACK_TOP:      equ 0xC3F0

        org 0x0000
reset:
        di
        im 1
        ld sp, STACK_TOP
        jp start

        ds 0x0010 - $
; Parameters, written by the image builder.
data_start:
        dw 0                    ; the stream's first address
paged_from:
        db 0                    ; the page at which the data goes on in slot 2; 0: no mapper

        ds 0x0038 - $
; The frame interrupt: acknowledged by reading the status, then one frame played.
frame_interrupt:
        push af
        push bc
        push de
        push hl
        in a, (VDP_CONTROL)
        call play_frame
        pop hl
        pop de
        pop bc
        pop af
        ei
        reti

        ds 0x0066 - $
; The pause button.
pause_button:
        push af
        ld a, (paused)
        xor 1
        ld (paused), a
        pop af
        retn

start:
        ; The variables: the stream from its start, no loop, the voices as at power-on (off).
        ld hl, (data_start)
        ld (stream_at), hl
        xor a
        ld (frames_to_wait), a
        ld (has_loop), a
        ld (paused), a
        ld (muted), a
        ld a, FIRST_PAGED_BANK
        ld (bank), a
        ld (loop_bank), a
        ld hl, volumes
        ld a, 0x9F              ; channel 0's volume off; + 0x20 for each channel after it
        ld b, 4
init_volume:
        ld (hl), a
        inc hl
        add a, 0x20
        djnz init_volume
        call silence
        ; The mapper, for a mapped image: slots 0, 1, 2 at banks 0, 1, 2.
        ld a, (paged_from)
        or a
        jr z, no_mapper
        xor a
        ld (MAPPER_CONTROL), a
        ld (MAPPER_SLOT0), a
        inc a
        ld (MAPPER_SLOT1), a
        inc a
        ld (MAPPER_SLOT2), a
no_mapper:
        ; The video chip: its two-byte latch reset by a status read, then register 0 cleared
        ; and register 1 with the frame interrupt on and the picture off.
        in a, (VDP_CONTROL)
        xor a
        out (VDP_CONTROL), a
        ld a, 0x80 + 0
        out (VDP_CONTROL), a
        ld a, 0xA0
        out (VDP_CONTROL), a
        ld a, 0x80 + 1
        out (VDP_CONTROL), a
        ei
idle:
        halt
        jr idle

; One frame: nothing while paused or waiting, else the frame's writes.
play_frame:
        ld a, (paused)
        or a
        jr z, playing
        ld a, (muted)
        or a
        ret nz
        inc a
        ld (muted), a
        jp silence
playing:
        ld a, (muted)
        or a
        jr z, not_muted
        xor a
        ld (muted), a
        ld hl, volumes
        ld b, 4
restore_volume:
        ld a, (hl)
        out (PSG_PORT), a
        inc hl
        djnz restore_volume
not_muted:
        ld a, (frames_to_wait)
        or a
        jr z, read_frame
        dec a
        ld (frames_to_wait), a
        ret
read_frame:
        ld hl, (stream_at)
next_byte:
        call fetch
        cp FIRST_WRITE
        jr c, control_byte
        out (PSG_PORT), a
        ; A volume latch byte (1cc1vvvv) is kept for the pause: channel cc's place.
        ld c, a
        and 0x90
        cp 0x90
        jr nz, next_byte
        ld a, c
        rlca
        rlca
        rlca
        and 3
        ld e, a
        ld d, 0
        push hl
        ld hl, volumes
        add hl, de
        ld (hl), c
        pop hl
        jr next_byte
control_byte:
        cp END_OF_FRAME
        jr c, not_frame_end
        sub END_OF_FRAME
        ld (frames_to_wait), a
        ld (stream_at), hl
        ret
not_frame_end:
        cp LOOP_START
        jr nz, end_of_data
        ld (loop_at), hl
        ld a, (bank)
        ld (loop_bank), a
        ld a, 1
        ld (has_loop), a
        jr next_byte
end_of_data:
        ld a, (has_loop)
        or a
        jr z, stop
        ld hl, (loop_at)
        ld a, (loop_bank)
        call select_bank
        jr next_byte
stop:
        call silence
        di
halted:
        halt                    ; only the pause button's NMI ends a halt now, and it returns here
        jr halted

; A = the byte at HL; HL moves on to the next, across into slot 2 and its next bank.
fetch:
        ld a, (hl)
        inc l
        ret nz
        inc h
        push af
        ld a, (paged_from)
        cp h
        ld a, FIRST_PAGED_BANK
        jr z, into_slot2
        ld a, h
        cp SLOT2_END
        jr nz, fetched
        ld a, (bank)
        inc a
into_slot2:
        call select_bank
        ld h, SLOT2_START
fetched:
        pop af
        ret

; Bank A into slot 2 (in a mapped image only: elsewhere 0xFFFF is RAM).
select_bank:
        ld (bank), a
        push af
        ld a, (paged_from)
        or a
        jr z, selected
        pop af
        ld (MAPPER_SLOT2), a
        ret
selected:
        pop af
        ret

; All four channels off.
silence:
        ld a, 0x9F
        ld b, 4
silence_channel:
        out (PSG_PORT), a
        add a, 0x20
        djnz silence_channel
        ret
