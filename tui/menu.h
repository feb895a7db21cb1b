#pragma once
// The scrolling pick-list: items in a box drawn over the screen, a highlight bar moved
// with the cursor keys, paging and first-letter choice. Saves and restores what it covers.
#include <cstdint>

struct MenuHelp {
    const char *text; // or nullptr for no help line
    int16_t fg, bg;
    int16_t row, col;
};

extern int16_t menu_depth; // pick-lists open at the moment

// Returns the chosen index, -1 on Escape or without memory, -2 for a refused character
// while all first letters differ.
int menu_pick(int top, int left, const char *const *items, int n, int rows, int fg, int bg,
              int border, const char *title, int title_at_bottom, const MenuHelp *help);
