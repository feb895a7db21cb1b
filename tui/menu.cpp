// The pick-list. It draws straight onto the screen, not on the window stack, so it can
// stand over windows and pop-ups; everything it covers is saved and put back on close.
#include "tui/menu.h"

#include <cstdlib>
#include <cstring>

#include "base/keys.h"
#include "base/mem.h"
#include "tui/kbd.h"
#include "tui/popup.h"
#include "tui/scr.h"
#include "tui/shadow.h"
#include "tui/win.h"

int16_t menu_depth;

namespace {
// One menu call's view of its box: the items, where they stand, the bar and help line.
struct MenuView {
    const char *const *items;
    int n, v;                // item count, rows shown
    int fg, bg;              // box colours; the bar is bg on fg
    int first, last;         // screen rows of the first and last item rows
    int item_col, bar_right; // columns of the items and the bar's right end
    int i, r;                // highlighted item and the bar's screen row
    const MenuHelp *help;    // or nullptr
    int help_row;            // screen row the help line covers, or -1 when none shown
    Cell help_saved[80];     // that row as it was
};
} // namespace

static const char *
item_text(const MenuView *m, int k)
{
    return m->items[k] != nullptr ? m->items[k] : "";
}

static void
write_item(const MenuView *m, int k, int row)
{
    scr_puts_at(item_text(m, k), m->fg, m->bg, row, m->item_col);
}

// Blanks the item rows and shows v items from item `from` on.
static void
show_items_from(const MenuView *m, int from)
{
    scr_scroll_rect(0, m->fg, m->bg, m->first, m->item_col, m->last, m->bar_right, 0);
    for (int k = 0; k < m->v; k++)
        write_item(m, from + k, m->first + k);
}

static void
help_show(MenuView *m)
{
    if (m->help == nullptr || m->help[m->i].text == nullptr) return;
    const MenuHelp *h = &m->help[m->i];
    scr_save_rect(h->row, 0, h->row, max_col, m->help_saved);
    m->help_row = h->row;
    scr_puts_at(h->text, h->fg, h->bg, h->row, h->col);
}

static void
help_hide(MenuView *m)
{
    if (m->help_row < 0) return;
    scr_restore_rect(m->help_row, 0, m->help_row, max_col, m->help_saved);
    m->help_row = -1;
}

// Before the bar moves: the help line goes and the bar's row gets the box colours back.
static void
bar_off(MenuView *m)
{
    help_hide(m);
    scr_recolor(m->r, m->item_col, m->r, m->bar_right, m->fg, m->bg);
}

static void
bar_on(MenuView *m)
{
    scr_recolor(m->r, m->item_col, m->r, m->bar_right, m->bg, m->fg);
    help_show(m);
}

// First character that is not a blank, upper-cased the way the list compares keys.
static int
first_letter(const char *s)
{
    const unsigned char *p = reinterpret_cast<const unsigned char *>(s);
    if (*p == 0) return 0;
    while (*p == ' ')
        p++;
    int c = *p != 0 ? *p : ' ';
    return c > 90 ? c - 32 : c;
}

static const MenuView *pointer_menu; // the innermost menu waiting for a key, or nullptr

// A click on an item row of the waiting menu chooses that item.
static uint16_t
menu_pointer(int row, int col)
{
    const MenuView *m = pointer_menu;
    if (m == nullptr || row < m->first || row > m->last || col < m->item_col || col > m->bar_right)
        return 0;
    return KEY_CODE_POINTER;
}

// Runs the key loop until a choice is made; returns the menu's result.
static int
menu_loop(MenuView *m, const int16_t *firsts, int distinct)
{
    const int scrolls = m->v < m->n;
    for (;;) {
        int16_t code;
        int kind;
        while ((kind = kbd_poll(&code)) < 0) {
        }
        int key = kind == 1 ? -code : code;
        if (key == ' ') key = KB_DOWN;

        if (key == KB_POINTER) { // the item on the clicked row: the rows show a run of items
            int row, col;
            kbd_pointer_cell(&row, &col);
            if (row >= m->first && row <= m->last)
                return m->i - (m->r - m->first) + (row - m->first);
            continue;
        }
        if (key == KB_ENTER) return m->i;
        if (key == KB_ESC) return -1;
        if (key == KB_UP) {
            bar_off(m);
            if (m->r > m->first) {
                m->r--;
                m->i--;
            } else if (scrolls && m->i > 0) {
                scr_scroll_rect(1, m->fg, m->bg, m->first, m->item_col, m->last, m->bar_right, 1);
                m->i--;
                write_item(m, m->i, m->first);
            } else {
                m->r = m->last;
                m->i = m->v - 1;
            }
            bar_on(m);
            continue;
        }
        if (key == KB_DOWN) {
            bar_off(m);
            if (m->r < m->last) {
                m->r++;
                m->i++;
            } else if (scrolls && m->i < m->n - 1) {
                scr_scroll_rect(1, m->fg, m->bg, m->first, m->item_col, m->last, m->bar_right, 0);
                m->i++;
                write_item(m, m->i, m->last);
            } else {
                m->r = m->first;
                m->i = m->n - m->v;
            }
            bar_on(m);
            continue;
        }
        if (scrolls && key == KB_PGUP) {
            if (m->i == 0) continue;
            bar_off(m);
            if (m->i < 2 * m->v) {
                show_items_from(m, 0);
                m->i = 0;
                m->r = m->first;
            } else {
                int from = m->i - m->v - (m->r - m->first);
                show_items_from(m, from);
                m->i = from + (m->r - m->first);
            }
            bar_on(m);
            continue;
        }
        if (scrolls && key == KB_PGDN) {
            if (m->i == m->n - 1) continue;
            bar_off(m);
            if (m->i + m->v > m->n - m->v) {
                show_items_from(m, m->n - m->v);
                m->i = m->n - 1;
                m->r = m->last;
            } else {
                int from = m->i + m->v - (m->r - m->first);
                show_items_from(m, from);
                m->i = from + (m->r - m->first);
            }
            bar_on(m);
            continue;
        }
        if (key == KB_HOME || key == KB_END) {
            bar_off(m);
            if (key == KB_HOME) {
                show_items_from(m, 0);
                m->i = 0;
                m->r = m->first;
            } else {
                show_items_from(m, m->n - m->v);
                m->i = m->n - 1;
                m->r = m->last;
            }
            bar_on(m);
            continue;
        }

        if (!distinct) {
            if (key != 0) beep();
            continue;
        }
        int c = key > 90 ? key - 32 : key;
        for (int k = 0; k < m->n; k++)
            if (firsts[k] == c) return k;
        if (key == 0) return -2;
        beep();
    }
}

int
menu_pick(int top, int left, const char *const *items, int n, int rows, int fg, int bg, int border,
          const char *title, int title_at_bottom, const MenuHelp *help)
{
    if (items == nullptr || n < 1) return -1;
    int v = rows < 1 ? 1 : rows > n ? n : rows;

    int16_t *lens = static_cast<int16_t *>(mem_calloc(n, sizeof(int16_t)));
    int16_t *firsts = static_cast<int16_t *>(mem_calloc(n, sizeof(int16_t)));
    if (lens == nullptr || firsts == nullptr) {
        mem_free(lens);
        mem_free(firsts);
        return -1;
    }
    if (title == nullptr) title = "";
    const int title_len = static_cast<int>(std::strlen(title));
    int w = title_len;
    int distinct = 1;
    bool seen[256] = {};
    for (int k = 0; k < n; k++) {
        const char *s = items[k] != nullptr ? items[k] : "";
        lens[k] = static_cast<int16_t>(std::strlen(s));
        firsts[k] = static_cast<int16_t>(first_letter(s));
        if (lens[k] > w) w = lens[k];
        if (seen[firsts[k] & 0xFF]) distinct = 0;
        seen[firsts[k] & 0xFF] = true;
    }

    MenuView *m = static_cast<MenuView *>(mem_calloc(1, sizeof(MenuView)));
    int box_w, box_h;
    if (border != 0) {
        box_w = w + 2;
        box_h = v + 2;
    } else {
        box_w = w;
        box_h = v + (title_len > 0 ? 1 : 0);
    }
    Cell *saved = static_cast<Cell *>(
        mem_malloc(static_cast<size_t>(box_w > 0 ? box_w : 1) * box_h * sizeof(Cell)));
    if (m == nullptr || saved == nullptr) {
        mem_free(m);
        mem_free(saved);
        mem_free(lens);
        mem_free(firsts);
        return -1;
    }
    m->items = items;
    m->n = n;
    m->v = v;
    m->fg = fg;
    m->bg = bg;
    m->help = help;
    m->help_row = -1;
    if (border != 0) {
        m->first = top + 1;
        m->item_col = left + 1;
    } else {
        m->first = top + (title_len > 0 && !title_at_bottom ? 1 : 0);
        m->item_col = left;
    }
    m->last = m->first + v - 1;
    m->bar_right = m->item_col + w - 1;
    const int bottom = top + box_h - 1, right = left + box_w - 1;

    int cur_r, cur_c;
    cursor_get(&cur_r, &cur_c);
    cursor_shape(1, 0, 0);

    scr_save_rect(top, left, bottom, right, saved);
    scr_scroll_rect(0, fg, bg, top, left, bottom, right, 0);
    if (border != 0) draw_frame(top, left, bottom, right, fg, bg, border);
    win_lib_init();
    Shadow *shadow = nullptr;
    if (shadow_placement != 0) {
        shadow = static_cast<Shadow *>(mem_calloc(1, sizeof(Shadow)));
        if (shadow != nullptr) shadow_attach(top, left, box_h, box_w, shadow);
    }
    if (title_len > 0)
        scr_puts_at(title, fg, bg, title_at_bottom ? m->last + 1 : top,
                    left + (box_w - title_len) / 2);
    for (int k = 0; k < v; k++)
        write_item(m, k, m->first + k);
    m->i = 0;
    m->r = m->first;
    bar_on(m);
    menu_depth++;

    const MenuView *outer_menu = pointer_menu;
    pointer_menu = m;
    PointerHook outer_hook = kbd_set_pointer_hook(menu_pointer);
    int result = menu_loop(m, firsts, distinct);
    kbd_set_pointer_hook(outer_hook);
    pointer_menu = outer_menu;

    help_hide(m);
    shadow_detach(shadow);
    scr_restore_rect(top, left, bottom, right, saved);
    if (--menu_depth == 0) {
        if (video_is_mono())
            cursor_shape(0, 11, 12);
        else
            cursor_shape(0, 6, 7);
    }
    cursor_set(cur_r, cur_c);
    mem_free(saved);
    mem_free(m);
    mem_free(lens);
    mem_free(firsts);
    return result;
}
