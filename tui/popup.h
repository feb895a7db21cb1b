#pragma once
// Pop-up boxes: a framed rectangle drawn straight onto the screen with a growing and a
// shrinking animation, which puts back exactly the cells it covered. Not on the window
// stack: the owner keeps the record and closes it.
#include <cstdint>

#include "tui/scr.h"

struct Shadow;

struct Popup {
    int16_t left, top, right, bottom; // corners, column first
    int16_t fill_fg, fill_bg;
    int16_t border_fg, border_bg;
    int16_t cursor_col, cursor_row; // set by popup_goto
    int16_t style;                  // 0 none, -1 single, -2 double, else that character
    Cell *saved;                    // the covered cells, row after row
    Shadow *shadow;                 // or nullptr
};

extern int16_t popup_step; // cells each side moves per animation step

Popup *popup_open(int top, int left, int bottom, int right, int style, int fill_fg, int fill_bg,
                  int border_fg, int border_bg);
int popup_goto(Popup *p, int row, int col);
int popup_close(Popup *p);
int draw_frame(int top, int left, int bottom, int right, int fg, int bg, int style);
// Where a click on (row, col) falls: -1 with no box open, 1 on the newest open box, 0
// beside it.
int popup_hit(int row, int col);
