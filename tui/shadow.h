#pragma once
// Drop shadows: two strips below and right of a box whose cells take the shadow colours
// while keeping their characters, saved so they can be erased and drawn again.
#include <cstdint>

#include "tui/scr.h"

struct Shadow {
    int16_t row, col, height, width; // outer geometry of the box that casts it
    int16_t placement;               // 0 none, 1 below and to the right
    int16_t ch;                      // shadow character; 0 keeps the cells' characters
    int16_t fg, bg;                  // shadow colours
    int16_t h_row, h_left, h_right;  // horizontal strip
    Cell *h_save;                    // cells under the horizontal strip
    int16_t v_left, v_right;         // the two columns of the vertical strip
    int16_t v_top, v_bottom;
    Cell *v_save;  // cells under the vertical strip
    int16_t state; // 0 none, 1 drawn, 2 ready or erased, 3 off screen
};

// Library-wide settings copied into each new shadow; placement is 0 until shadows are on.
extern int16_t shadow_placement;
extern int16_t shadow_fg, shadow_bg, shadow_ch;

int win_set_shadow(int placement, int fg, int bg, int ch);
int shadow_attach(int row, int col, int height, int width, Shadow *s);
void shadow_detach(Shadow *s);
// 0 drawn, -1 no memory, -2 off screen, -3 shadows off, -4 too small.
int shadow_create(Shadow *s);
void shadow_toggle(Shadow *s);
void shadow_free(Shadow *s);
