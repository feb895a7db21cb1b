#pragma once
// Stacked text windows with borders, titles and a save-under buffer each, and the
// word-wrapped formatted output into the top window. Shadows are reached only through
// the three hooks, whose defaults do nothing.
#include <cstdint>

#include "tui/scr.h"

struct Shadow;

struct Window {
    int16_t row, col;             // top-left corner, border included
    int16_t height, width;        // outer size, border included
    int16_t fg, bg;               // interior colours
    int16_t border;               // 0 none, 1 single line, 2 or more double line
    int16_t border_fg, border_bg; // set only with a border
    int16_t title_fg, title_bg;
    int16_t footer_fg, footer_bg;
    int16_t cur_row, cur_col;   // text cursor, relative to the interior
    int16_t row_limit;          // row + interior rows
    int16_t col_limit;          // col + interior columns
    const char *title, *footer; // the caller's strings, not copied; only with a border
    Cell *save;                 // cells hidden by the window (its own image when off)
    Window *above, *below;      // stack links; above is nullptr for the top
    Shadow *shadow;             // nullptr without a shadow
};

using ShadowCreateHook = int (*)(Shadow *s);
using ShadowToggleHook = void (*)(Shadow *s);
using ShadowFreeHook = void (*)(Shadow *s);
extern ShadowCreateHook shadow_create_hook;
extern ShadowToggleHook shadow_toggle_hook;
extern ShadowFreeHook shadow_free_hook;
extern int16_t shadow_hook_state; // 0 none, 1 defaults installed, 2 real shadows installed

extern Window *win_top; // nullptr when no window is open

int win_lib_init();
Window *win_open(int row, int col, int rows, int cols, int fg, int bg, int border, int border_fg,
                 int border_bg, const char *title, int title_fg, int title_bg, const char *footer,
                 int footer_fg, int footer_bg);
int win_destroy(Window *w);
int win_raise(Window *w);
int win_clear(Window *w);
int win_scroll(Window *w, int lines, int down);
int win_set_cursor(int row, int col);
int win_goto(int row, int col);
int win_sync_cursor(Window *w);
int win_swap(Window *w);
int scr_box(int top, int left, int bottom, int right, int fg, int bg, int double_line);
// mode 0 raw (every byte a glyph), any other interpreting (newline, tab, backspace act).
int win_printf(Window *w, int mode, const char *fmt, ...) __attribute__((format(printf, 3, 4)));
int win_write_raw(Window *w, const char *text);
int win_scroll_check(Window *w);
// The key of the top window's menu choice "L = text" under (row, col), or 0: a choice
// runs from its letter to the next choice of the row or the end of its text. The
// keyboard asks it what a click means (win_open installs it there).
uint16_t win_choice_key(int row, int col);
