// Drop shadows one row below and two columns right of their box. Each strip keeps the
// cells it shades, so erasing puts back exactly what was there.
#include "tui/shadow.h"

#include <cstdlib>

#include "base/mem.h"
#include "tui/win.h"

// Shades an L of cells beside a box and puts the old cells back on demand. win_set_shadow stores
// the settings and installs the three hooks; shadow_create copies those settings into a Shadow,
// works out its two strips and draws them. After that, state decides what shadow_toggle does: 1 is
// erased, 2 is drawn, other values are left alone. shadow_free releases the strip buffers but not
// the Shadow itself.
int16_t shadow_placement; // 0 until win_set_shadow switches shadows on
int16_t shadow_fg, shadow_bg, shadow_ch;

int
win_set_shadow(int placement, int fg, int bg, int ch)
{
    win_lib_init();
    // Hooks go in once, after win_lib_init has moved the state from 0 to 1. A later call changes
    // only the settings, and shadows already created keep their own copy.
    if (shadow_hook_state == 1) {
        shadow_create_hook = shadow_create;
        shadow_toggle_hook = shadow_toggle;
        shadow_free_hook = shadow_free;
        shadow_hook_state = 2;
    }
    shadow_placement = static_cast<int16_t>(placement);
    shadow_fg = static_cast<int16_t>(fg);
    shadow_bg = static_cast<int16_t>(bg);
    shadow_ch = static_cast<int16_t>(ch);
    return 0;
}

int
shadow_attach(int row, int col, int height, int width, Shadow *s)
{
    if (s == nullptr) return 0;
    s->row = static_cast<int16_t>(row);
    s->col = static_cast<int16_t>(col);
    s->height = static_cast<int16_t>(height);
    s->width = static_cast<int16_t>(width);
    return shadow_create_hook(s);
}

// Frees s itself at the end, so s must come from the mem_ allocator and no pointer to it may be
// used afterwards.
void
shadow_detach(Shadow *s)
{
    if (s == nullptr) return;
    // Only a drawn shadow is toggled: toggling an erased one would draw it just before
    // its saved cells are thrown away.
    if (s->state == 1 || shadow_hook_state != 2) shadow_toggle_hook(s);
    shadow_free_hook(s);
    mem_free(s);
}

static void
shadow_draw(Shadow *s)
{
    // Saved afresh on each draw and before recolouring; in the other order the buffers would hold
    // shaded cells, and erasing would leave the shadow behind.
    scr_save_rect(s->h_row, s->h_left, s->h_row, s->h_right, s->h_save);
    scr_save_rect(s->v_top, s->v_left, s->v_bottom, s->v_right, s->v_save);
    scr_recolor(s->h_row, s->h_left, s->h_row, s->h_right, s->fg, s->bg);
    scr_recolor(s->v_top, s->v_left, s->v_bottom, s->v_right, s->fg, s->bg);
    if (s->ch != 0) {
        int row, col;
        cursor_get(&row, &col);
        cursor_set(s->h_row, s->h_left);
        scr_put_chars(s->h_right - s->h_left + 1, s->ch);
        for (int r = s->v_top; r <= s->v_bottom; r++) {
            cursor_set(r, s->v_left);
            scr_put_chars(2, s->ch);
        }
        cursor_set(row, col);
    }
    s->state = 1;
}

static void
shadow_erase(Shadow *s)
{
    scr_restore_rect(s->h_row, s->h_left, s->h_row, s->h_right, s->h_save);
    scr_restore_rect(s->v_top, s->v_left, s->v_bottom, s->v_right, s->v_save);
    s->state = 2;
}

int
shadow_create(Shadow *s)
{
    if (shadow_placement == 0) {
        s->placement = 0;
        return -3;
    }
    const int r = s->row, c = s->col, h = s->height, w = s->width;
    if (h < 2 || w < 2) {
        s->state = 0;
        return -4;
    }
    s->h_save = static_cast<Cell *>(mem_calloc(w, sizeof(Cell)));
    s->v_save = static_cast<Cell *>(mem_calloc(2 * (h - 1), sizeof(Cell)));
    if (s->h_save == nullptr || s->v_save == nullptr) {
        mem_free(s->h_save);
        mem_free(s->v_save);
        s->h_save = s->v_save = nullptr;
        s->state = 0;
        return -1;
    }
    s->placement = shadow_placement;
    s->ch = shadow_ch;
    s->fg = shadow_fg;
    s->bg = shadow_bg;
    s->state = 2;

    // A box at row 5, column 10, 4 high and 20 wide gets row 9, columns 12 to 31, and rows 6 to 8,
    // columns 30 to 31: 20 and 6 cells, the sizes allocated above. The corner belongs to the
    // horizontal strip alone.
    s->h_row = static_cast<int16_t>(r + h);
    s->h_left = static_cast<int16_t>(c + 2);
    s->h_right = static_cast<int16_t>(c + w + 1);
    s->v_left = static_cast<int16_t>(c + w);
    s->v_right = static_cast<int16_t>(c + w + 1);
    s->v_top = static_cast<int16_t>(r + 1);
    s->v_bottom = static_cast<int16_t>(r + h - 1);
    if (s->h_row < 0 || s->h_row > max_row || s->v_top < 0 || s->h_left < 0 ||
        s->v_right > max_col) {
        // The buffers stay allocated with placement set, so shadow_free still releases them;
        // toggling does nothing in state 3.
        s->state = 3;
        return -2;
    }
    shadow_draw(s);
    return 0;
}

void
shadow_toggle(Shadow *s)
{
    if (s->state == 1)
        shadow_erase(s);
    else if (s->state == 2)
        shadow_draw(s);
}

void
shadow_free(Shadow *s)
{
    if (s->placement != 0) {
        mem_free(s->h_save);
        mem_free(s->v_save);
        s->h_save = s->v_save = nullptr;
    }
    s->placement = 0;
    s->state = 0;
}
