#pragma once
// The headless platform: tests queue PC key codes, run the real program code and read
// back the screen cells, the cursor, the beeps and the console text.
#include <cstdint>
#include <cstdio>
#include <string>

#include "platform/platform.h"

// In the key queue: raises the Ctrl-C request when it comes to the front.
constexpr uint16_t FAKE_CTRL_C = 0xFFFF;

extern int fake_cursor_row, fake_cursor_col;   // hardware cursor
extern int fake_cursor_start, fake_cursor_end; // its scan lines
extern int fake_beeps;                         // plat_beep calls since fake_reset
extern int fake_flushes;                       // plat_flush calls since fake_reset
extern int fake_mono;                          // what plat_is_mono answers
extern int fake_park_row, fake_park_col;       // last plat_cursor_park, -1 before one

// Blank page (0x0720), cursor at (0, 0), empty key queue, counters and console cleared.
void fake_reset();
void fake_type(uint16_t code);
// A click or tap on the cell (row, col), as the page and a mouse-reporting terminal send it.
void fake_click(int row, int col);
// Each byte as the key that types it (key_code_for_char).
void fake_type_text(const char *text);
int fake_keys_left();
// Called when the program waits for a key after the script has run out, so that a test
// can look at the screen the program is waiting on (and end the process); when it
// returns, the test aborts as it would without it. fake_reset clears it.
using FakeIdleHook = void (*)();
void fake_set_idle_hook(FakeIdleHook hook);
// Everything written to the console since fake_reset.
std::string fake_console();
// The characters of row, from col on, len cells (to the row's end when len < 0).
std::string fake_row_text(int row, int col = 0, int len = -1);
uint16_t fake_cell(int row, int col);
// Gives every cell a character and colour of its own, so that a cell copied to the
// wrong place or not put back shows.
void fake_fill_pattern();
// Everything written to f so far (it is flushed and rewound).
std::string fake_read_stream(FILE *f);
