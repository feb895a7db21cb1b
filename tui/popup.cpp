// Pop-up boxes grow from their middle to full size and shrink back when closed; the
// cells they covered are saved once and put back after every shrinking step.
#include "tui/popup.h"

#include <cstdlib>

#include "base/mem.h"
#include "tui/kbd.h"
#include "tui/shadow.h"
#include "tui/win.h"

int16_t popup_step = 1;

// The boxes open now, oldest first, so that a click can be told whether it falls on the
// newest; boxes beyond the table's room are not told apart (a click there means nothing).
constexpr int OPEN_MAX = 8;
static const Popup *open_boxes[OPEN_MAX];
static int open_count;

int
popup_hit(int row, int col)
{
    if (open_count == 0) return -1;
    const Popup *p = open_boxes[open_count - 1];
    return row >= p->top && row <= p->bottom && col >= p->left && col <= p->right ? 1 : 0;
}

static void
forget_box(const Popup *p)
{
    for (int k = 0; k < open_count; k++)
        if (open_boxes[k] == p) {
            for (int j = k + 1; j < open_count; j++)
                open_boxes[j - 1] = open_boxes[j];
            open_count--;
            return;
        }
}

int
draw_frame(int top, int left, int bottom, int right, int fg, int bg, int style)
{
    // Top-left, top-right, bottom-left, bottom-right, horizontal, vertical.
    static constexpr int single_chars[6] = {0xDA, 0xBF, 0xC0, 0xD9, 0xC4, 0xB3};
    static constexpr int double_chars[6] = {0xC9, 0xBB, 0xC8, 0xBC, 0xCD, 0xBA};
    int own[6] = {style, style, style, style, style, style};
    const int *ch = style == -1 ? single_chars : style == -2 ? double_chars : own;
    return scr_frame(top, left, bottom, right, fg, bg, ch, left == right ? 1 : right - left - 1);
}

// The frame of a one-column rectangle puts its horizontal pieces one cell to the right;
// in the box's last column that cell lies outside the box, where nothing puts it back.
static void
frame_in_box(const Popup *p, int top, int left, int bottom, int right)
{
    if (left == right && right == p->right) return;
    draw_frame(top, left, bottom, right, p->border_fg, p->border_bg, p->style);
}

// Blanks the rectangle in the fill colours and frames it in the border colours.
static void
draw_step(const Popup *p, int top, int left, int bottom, int right)
{
    scr_scroll_rect(0, p->fill_fg, p->fill_bg, top, left, bottom, right, 0);
    frame_in_box(p, top, left, bottom, right);
}

Popup *
popup_open(int top, int left, int bottom, int right, int style, int fill_fg, int fill_bg,
           int border_fg, int border_bg)
{
    const int width = right - left + 1, height = bottom - top + 1;
    if (width <= 0 || height <= 0) return nullptr;
    Popup *p = static_cast<Popup *>(mem_calloc(1, sizeof(Popup)));
    if (p == nullptr) return nullptr;
    p->saved = static_cast<Cell *>(mem_malloc(static_cast<size_t>(width) * height * sizeof(Cell)));
    if (p->saved == nullptr) {
        mem_free(p);
        return nullptr;
    }
    p->fill_fg = static_cast<int16_t>(fill_fg);
    p->fill_bg = static_cast<int16_t>(fill_bg);
    p->border_fg = static_cast<int16_t>(border_fg);
    p->border_bg = static_cast<int16_t>(border_bg);
    scr_save_rect(top, left, bottom, right, p->saved);
    p->left = static_cast<int16_t>(left);
    p->top = static_cast<int16_t>(top);
    p->right = static_cast<int16_t>(right);
    p->bottom = static_cast<int16_t>(bottom);
    p->style = static_cast<int16_t>(style);
    int in = style != 0 ? 1 : 0;
    p->cursor_col = static_cast<int16_t>(left + in);
    p->cursor_row = static_cast<int16_t>(top + in);

    // Start next to the middle cell. Boxes one or two cells across would start outside
    // themselves, on cells that nothing saved, so the start is kept inside the box.
    const int hw = width / 2, hh = height / 2, step = popup_step > 0 ? popup_step : 1;
    int cr = right - hw - 1;
    int cl = left + hw - (width % 2 ? 1 : 2);
    int cb = bottom - hh - 1;
    int ct = top + hh - (height % 2 ? 1 : 2);
    if (cl < left) cl = left;
    if (cr < cl) cr = cl;
    if (ct < top) ct = top;
    if (cb < ct) cb = ct;
    while (cl > left || cr < right || ct > top || cb < bottom) {
        scr_scroll_rect(0, fill_fg, fill_bg, ct, cl, cb, cr, 0);
        if (style != 0) frame_in_box(p, ct, cl, cb, cr);
        cl = cl - step <= left ? left : cl - step;
        cr = cr + step >= right ? right : cr + step;
        ct = ct - step <= top ? top : ct - step;
        cb = cb + step >= bottom ? bottom : cb + step;
    }

    scr_scroll_rect(0, fill_fg, fill_bg, top + 1, left + 1, bottom - 1, right - 1, 0);
    if (style != 0)
        frame_in_box(p, top, left, bottom, right);
    else
        scr_scroll_rect(0, fill_fg, fill_bg, top, left, bottom, right, 0);

    p->shadow = nullptr;
    win_lib_init();
    if (shadow_placement != 0) {
        Shadow *s = static_cast<Shadow *>(mem_calloc(1, sizeof(Shadow)));
        if (s != nullptr) {
            p->shadow = s;
            shadow_attach(top, left, height, width, s);
        }
    }
    if (open_count < OPEN_MAX) open_boxes[open_count++] = p;
    kbd_set_box_hit(popup_hit);
    return p;
}

int
popup_goto(Popup *p, int row, int col)
{
    if (p == nullptr || row < 0 || col < 0) return -1;
    if (p->top + row >= p->bottom || p->left + col >= p->right) return -1;
    int in = p->style != 0 ? 1 : 0;
    p->cursor_row = static_cast<int16_t>(p->top + in + row);
    p->cursor_col = static_cast<int16_t>(p->left + in + col);
    cursor_set(p->cursor_row, p->cursor_col);
    return 0;
}

int
popup_close(Popup *p)
{
    if (p == nullptr) return 0;
    const int top = p->top, left = p->left, bottom = p->bottom, right = p->right;
    forget_box(p);
    shadow_detach(p->shadow);
    p->shadow = nullptr;

    // Each step draws the smaller box and wipes it again at once.
    const int step = popup_step > 0 ? popup_step : 1;
    int t = top, l = left, b = bottom, r = right;
    int drew = 0;
    while (l + step < r || t + step < b) {
        drew = 1;
        draw_step(p, t, l, b, r);
        if (l + step < r) {
            r -= step;
            if (l + step < r) l += step;
        }
        if (t + step < b) {
            b -= step;
            if (t + step < b) t += step;
        }
        scr_restore_rect(top, left, bottom, right, p->saved);
    }
    if (!drew) {
        draw_step(p, t, l, b, r);
        scr_restore_rect(top, left, bottom, right, p->saved);
    }
    mem_free(p->saved);
    mem_free(p);
    return drew;
}
