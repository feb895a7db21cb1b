#pragma once
// Screen, cursor and speaker primitives on the 80 x 25 text page: cells of a
// CP437 character and a colour attribute, rectangles of cells, formatted printing at
// the cursor, the console's teletype output. Everything above draws only through these.
#include <cstdint>

using Cell = uint16_t;
static_assert(sizeof(Cell) == 2);

extern int16_t max_row; // last row index, 24
extern int16_t max_col; // last column index, 79

// Attribute byte for a foreground 0 to 15 (16 to 31: that colour, blinking) on a
// background whose low three bits count.
int scr_attr(int fg, int bg);

// ==== Speaker, mouse ====
int speaker_tone(int freq, int ticks);
extern "C" int beep();
int mouse_hide();
int mouse_show();

// ==== Cursor and video state ====
int cursor_set(int row, int col);
int cursor_get(int *row_out, int *col_out);
int cursor_shape(int hidden, int start, int end);
// The arguments of the last cursor_shape, so a shape can be put back after a pop-up.
int cursor_get_shape(int *hidden_out, int *start_out, int *end_out);
int cursor_hide();
int cursor_show();
// Where the cursor waits on a terminal that cannot hide it, while it is not moved.
void cursor_park(int row, int col);
int cursor_advance();
int cursor_back();
int video_get_mode(int *mode_out, int *cols_out, int *page_out);
int video_is_mono();
int screen_rows(int *rows_out);

// ==== Writing characters ====
int scr_put_chars(int count, int ch);
int scr_put_cells(int count, int ch, int fg, int bg);
int scr_write_char(int ch, int fg, int bg);
int scr_write_str(const char *s, int fg, int bg);
int scr_teletype(int ch);
int scr_printf(int interpret, int fg, int bg, const char *fmt, ...)
    __attribute__((format(printf, 4, 5)));
int scr_puts_at(const char *s, int fg, int bg, int row, int col);
int scr_clear_to_end(int fg, int bg);
// Draws the outline of a rectangle with six characters: the corners top-left, top-right,
// bottom-left, bottom-right, then the horizontal and the vertical piece; each horizontal
// edge has run pieces from left + 1. The hardware cursor is left where it was.
int scr_frame(int top, int left, int bottom, int right, int fg, int bg, const int *pieces, int run);
// Standard output of the program: formatted, then typed at the hardware cursor with
// scr_teletype (scrolling at the bottom) and logged with the platform.
int con_printf(const char *fmt, ...) __attribute__((format(printf, 1, 2)));

// ==== Rectangles (top, left, bottom, right, inclusive) ====
int scr_save(int count, int offset, Cell *buf);
int scr_restore(int count, int offset, const Cell *buf);
int scr_save_rect(int top, int left, int bottom, int right, Cell *buf);
int scr_restore_rect(int top, int left, int bottom, int right, const Cell *buf);
int scr_swap_rect(int top, int left, int bottom, int right, Cell *buf);
int scr_scroll_rect(int lines, int fg, int bg, int top, int left, int bottom, int right, int down);
int scr_recolor(int top, int left, int bottom, int right, int fg, int bg);

// ==== Drive and directory ====
int get_current_drive(int *drive_out);
int get_current_dir(int drive, char *buf, int len);
