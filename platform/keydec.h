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
int keydec_next(const unsigned char *buf, int len, int complete, int utf8, uint16_t *code_out);
