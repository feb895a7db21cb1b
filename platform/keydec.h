#pragma once
// Terminal input bytes to PC key codes (scan code high byte, character low byte): plain
// characters with the scan code of their US-keyboard key, Escape and Alt-letters, and
// the CSI and SS3 sequences of xterm, tmux, screen, rxvt and the Linux console.
#include <cstdint>

// What byte 3 decodes to. The terminal platform turns it into SIGINT instead of a key.
constexpr uint16_t KEY_CODE_CTRL_C = 0x2E03;
// What byte 26 decodes to. The terminal platform suspends the program instead (SIGTSTP).
constexpr uint16_t KEY_CODE_CTRL_Z = 0x2C1A;

// Decodes the key at the front of buf[0..len). Returns the number of bytes it took,
// with the key code in *code_out, which is 0 when those bytes make no key the program
// knows (they are to be dropped). Returns 0, taking nothing, when buf holds only the
// start of a longer sequence; once the caller has waited long enough for the rest, it
// calls again with `complete` set and gets the start decoded as it stands (a lone ESC
// is Escape). `utf8` says the terminal sends UTF-8: a character of the upper half of
// code page 437 then arrives as that byte, anything else outside ASCII is dropped;
// otherwise a byte of 128 to 255 is delivered as itself.
// A press of the first mouse button, as xterm's SGR report (ESC [ < b ; x ; y M) or its
// older X10 form (ESC [ M and three bytes), decodes to KEY_CODE_POINTER; other buttons,
// releases, motion and the wheel to 0. The start of a bracketed paste (ESC [ 200 ~)
// decodes to KEYDEC_PASTE_BEGIN: what follows goes to keydec_paste_next.
int keydec_next(const unsigned char *buf, int len, int complete, int utf8, uint16_t *code_out);

// Not keys: the edges of a bracketed paste, which the platform answers itself.
constexpr uint16_t KEYDEC_PASTE_BEGIN = 0xFE00;
constexpr uint16_t KEYDEC_PASTE_END = 0xFE01;

// The cell (row and column from 0) of the last click keydec_next decoded.
void keydec_pointer_cell(int *row_out, int *col_out);

// Decodes the front of buf inside a bracketed paste, as keydec_next does outside one: the
// text comes as typed keys, each line break (CR, LF or CR LF) as Enter, every other
// control byte dropped (code 0), and ESC [ 201 ~ as KEYDEC_PASTE_END.
int keydec_paste_next(const unsigned char *buf, int len, int complete, int utf8,
                      uint16_t *code_out);
