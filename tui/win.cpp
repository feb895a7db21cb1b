// The window stack and win_printf. A window on the screen keeps in `save` what it hides;
// taking one off or putting it back is one exchange of its rectangle with that buffer.
#include "tui/win.h"

#include <cstdarg>
#include <cstdlib>
#include <cstring>

#include "base/fmt.h"
#include "base/keys.h"
#include "base/mem.h"
#include "platform/platform.h"
#include "tui/kbd.h"
#include "tui/shadow.h"

// Keeps overlapping text windows as a doubly linked stack and writes wrapped text into the top
// one. Opening a window links it at win_top, saves the cells it will cover and draws it. win_swap
// then takes it off or puts it back, so windows above a lower one must come off from the top down
// and return from the bottom up. Text output keeps its position in the Window, relative to the
// interior, and moves the hardware cursor while writing.
constexpr int WIN_TEXT_MAX = 450; // win_printf's buffer, terminator included

static int
default_shadow_create(Shadow *s)
{
    return 0;
}

static void
default_shadow_toggle(Shadow *s)
{}

static void
default_shadow_free(Shadow *s)
{}

// Pointing at the no-op defaults from the start means a hook is never null, even
// before win_lib_init has run.
ShadowCreateHook shadow_create_hook = default_shadow_create;
ShadowToggleHook shadow_toggle_hook = default_shadow_toggle;
ShadowFreeHook shadow_free_hook = default_shadow_free;
int16_t shadow_hook_state;

Window *win_top;

int
win_lib_init()
{
    // Acts only in state 0, so a repeated call cannot replace real shadow hooks with the defaults.
    if (shadow_hook_state == 0) {
        shadow_create_hook = default_shadow_create;
        shadow_toggle_hook = default_shadow_toggle;
        shadow_free_hook = default_shadow_free;
        shadow_hook_state = 1;
    }
    return 0;
}

// 1 when the window has a border, which its interior lies inside.
static int
border_width(const Window *w)
{
    return w->border > 0 ? 1 : 0;
}

static int
on_stack(const Window *w)
{
    for (const Window *x = win_top; x != nullptr; x = x->below)
        if (x == w) return 1;
    return 0;
}

int
scr_box(int top, int left, int bottom, int right, int fg, int bg, int double_line)
{
    // Corners top-left, top-right, bottom-left, bottom-right, then horizontal, vertical.
    static constexpr int single_chars[6] = {218, 191, 192, 217, 196, 179};
    static constexpr int double_chars[6] = {201, 187, 200, 188, 205, 186};
    // The run fills the gap between the corners: left 10 and right 19 give 8 pieces, columns 11 to
    // 18.
    return scr_frame(top, left, bottom, right, fg, bg, double_line ? double_chars : single_chars,
                     right - left - 1);
}

Window *
win_open(int row, int col, int rows, int cols, int fg, int bg, int border, int border_fg,
         int border_bg, const char *title, int title_fg, int title_bg, const char *footer,
         int footer_fg, int footer_bg)
{
    int cur_r, cur_c;
    cursor_get(&cur_r, &cur_c);
    int e = border > 0 ? 2 : 0;
    int title_len = 0, footer_len = 0;
    if (border > 0) {
        if (title != nullptr) title_len = static_cast<int>(std::strlen(title));
        if (footer != nullptr) footer_len = static_cast<int>(std::strlen(footer));
    }
    int height = rows + e, width = cols + e;
    if (height <= 0 || width <= 0) return nullptr;

    Window *w = static_cast<Window *>(mem_calloc(1, sizeof(Window)));
    if (w == nullptr) return nullptr;
    w->save = static_cast<Cell *>(mem_calloc(static_cast<size_t>(height) * width, sizeof(Cell)));
    if (w->save == nullptr) {
        mem_free(w);
        return nullptr;
    }
    w->row = static_cast<int16_t>(row);
    w->col = static_cast<int16_t>(col);
    w->height = static_cast<int16_t>(height);
    w->width = static_cast<int16_t>(width);
    w->row_limit = static_cast<int16_t>(row + rows);
    w->col_limit = static_cast<int16_t>(col + cols);
    w->fg = static_cast<int16_t>(fg);
    w->bg = static_cast<int16_t>(bg);
    if (border != 0) {
        w->border = static_cast<int16_t>(border);
        w->border_fg = static_cast<int16_t>(border_fg);
        w->border_bg = static_cast<int16_t>(border_bg);
        w->title_fg = static_cast<int16_t>(title_fg);
        w->title_bg = static_cast<int16_t>(title_bg);
        w->footer_fg = static_cast<int16_t>(footer_fg);
        w->footer_bg = static_cast<int16_t>(footer_bg);
        w->title = title;
        w->footer = footer;
    }

    w->below = win_top;
    if (win_top != nullptr) win_top->above = w;
    win_top = w;
    kbd_set_choice_hit(win_choice_key);

    int bottom = row + height - 1, right = col + width - 1;
    scr_save_rect(row, col, bottom, right, w->save);
    scr_scroll_rect(0, fg, bg, row, col, bottom, right, 0);
    if (border > 0) {
        scr_box(row, col, bottom, right, border_fg, border_bg, border >= 2);
        if (title_len > 0)
            scr_puts_at(title, title_fg, title_bg, row, col + (width - title_len) / 2);
        if (footer_len > 0)
            scr_puts_at(footer, footer_fg, footer_bg, bottom, col + (width - footer_len) / 2);
    }
    if (shadow_placement != 0) {
        Shadow *s = static_cast<Shadow *>(mem_calloc(1, sizeof(Shadow)));
        if (s != nullptr) {
            w->shadow = s;
            shadow_attach(row, col, height, width, s);
        }
    }
    cursor_set(cur_r, cur_c);
    return w;
}

// Exchanges the window's rectangle with save, so the same call removes a shown window and restores
// a removed one. Nothing may lie over the window at that moment, or cells of the window above
// would end up in save.
int
win_swap(Window *w)
{
    if (scr_swap_rect(w->row, w->col, w->row + w->height - 1, w->col + w->width - 1, w->save) != 0)
        return -1;
    if (w->shadow != nullptr) shadow_toggle_hook(w->shadow);
    return 0;
}

// Takes w out of the middle of the stack: every window above it comes off, w comes off,
// the ones above go back on without it. Leaves w unlinked and off the screen.
static int
pull_out(Window *w)
{
    // w must be on the stack and below win_top: this walk has no null test, and above is
    // dereferenced further down. Each removal uncovers the next window whole, so its save receives
    // a complete image.
    for (Window *x = win_top; x != w; x = x->below)
        if (win_swap(x) != 0) return -1;
    if (win_swap(w) != 0) return -1;
    Window *above = w->above, *below = w->below;
    if (below != nullptr) below->above = above;
    above->below = below;
    // Bottom up, so each window saves what now lies beneath it. With A, B, C stacked and A pulled
    // out, C, B, A come off, then B and C go back.
    for (Window *x = above; x != nullptr; x = x->above)
        if (win_swap(x) != 0) return -1;
    w->above = w->below = nullptr;
    return 0;
}

int
win_raise(Window *w)
{
    if (w == nullptr || !on_stack(w)) return -1;
    if (w == win_top) return 0;
    if (pull_out(w) != 0) return -1;
    // After pull_out, save holds w's own image, so this swap draws it over the others. win_top is
    // still non-null because w was not the top.
    if (win_swap(w) != 0) return -1;
    w->below = win_top;
    win_top->above = w;
    w->above = nullptr;
    win_top = w;
    return 0;
}

int
win_destroy(Window *w)
{
    if (w == nullptr || !on_stack(w)) return -1;
    int was_top = w == win_top;
    if (was_top) {
        // The swap comes before any freeing: it needs save, and it also erases a drawn shadow from
        // the strip buffers.
        if (win_swap(w) != 0) return -1;
        win_top = w->below;
        if (win_top != nullptr) win_top->above = nullptr;
    } else if (pull_out(w) != 0) {
        return -1;
    }
    mem_free(w->save);
    if (w->shadow != nullptr) {
        shadow_free_hook(w->shadow);
        mem_free(w->shadow);
    }
    mem_free(w);
    return 0;
}

int
win_clear(Window *w)
{
    // Only the top window may be drawn on; cells written to a lower one could land on a window
    // covering it.
    if (w == nullptr || w != win_top) return -1;
    int b = border_width(w);
    scr_scroll_rect(0, w->fg, w->bg, w->row + b, w->col + b, w->row + w->height - 1 - b,
                    w->col + w->width - 1 - b, 0);
    w->cur_row = w->cur_col = 0;
    return 0;
}

int
win_scroll(Window *w, int lines, int down)
{
    if (w == nullptr || w != win_top) return -1;
    int b = border_width(w);
    scr_scroll_rect(lines, w->fg, w->bg, w->row + b, w->col + b, w->row + w->height - 1 - b,
                    w->col + w->width - 1 - b, down);
    return 0;
}

// Stores the position for later text output without a range check and leaves the hardware cursor
// alone, unlike win_goto.
int
win_set_cursor(int row, int col)
{
    if (win_top == nullptr) return 0;
    win_top->cur_row = static_cast<int16_t>(row);
    win_top->cur_col = static_cast<int16_t>(col);
    return 0;
}

int
win_goto(int row, int col)
{
    Window *w = win_top;
    if (w == nullptr) return -1;
    // One past the last row or column is accepted, since write_text steps there after a full line
    // and win_scroll_check then scrolls. With 10 rows, row 10 passes; row 11 fails and leaves both
    // cursors as they were.
    if (row < 0 || col < 0 || row > w->row_limit - w->row || col > w->col_limit - w->col) return -1;
    int b = border_width(w);
    w->cur_row = static_cast<int16_t>(row);
    w->cur_col = static_cast<int16_t>(col);
    cursor_set(w->row + b + row, w->col + b + col);
    return 0;
}

int
win_sync_cursor(Window *w)
{
    if (w == nullptr || w != win_top) return -1;
    int b = border_width(w);
    int row, col;
    cursor_get(&row, &col);
    w->cur_row = static_cast<int16_t>(row - w->row - b);
    w->cur_col = static_cast<int16_t>(col - w->col - b);
    return 0;
}

// With 10 rows, cur_row 10 scrolls the text up one line and puts the cursor at row 9, column 0.
// win_goto works on win_top, so w has to be the top window.
int
win_scroll_check(Window *w)
{
    int rows = w->row_limit - w->row;
    if (w->cur_row < rows) return 0;
    win_scroll(w, 1, 0);
    win_goto(rows - 1, 0);
    return 1;
}

// ==== Word-wrapped text output ====

// Writes text at the window's text cursor, breaking lines at blanks; interpreting mode
// acts on newline, tab and backspace and drops other control bytes and 128 to 255.
static void
write_text(Window *w, const char *text, int interpret)
{
    int save_r, save_c;
    cursor_get(&save_r, &save_c);
    const int b = border_width(w);
    const int wcols = w->col_limit - w->col;
    const int first_col = w->col + b;
    const int len = static_cast<int>(std::strlen(text));
    win_goto(w->cur_row, w->cur_col);

    int p = 0;
    while (wcols > 0) {
        win_scroll_check(w);
        int hr, hc;
        cursor_get(&hr, &hc);
        int k = hc > first_col ? hc - first_col : 0;
        int limit = p + (wcols - k);

        int end; // the piece is text[p, end)
        int last = 0;
        if (limit >= len) {
            end = len;
            last = 1;
        } else {
            end = -1;
            // Starts at limit itself, because a blank there is skipped and need not fit. With 10
            // columns and "hello world foo" from column 0, the search goes from 10 back to the
            // blank at 5: "hello", then "world foo" on the next line.
            for (int q = limit; q > p; q--)
                if (text[q] == ' ') {
                    end = q;
                    break;
                }
            // If k is above 0 and no blank was found, end stays -1: nothing is written and the
            // word is tried again on a fresh line.
            if (end < 0 && k == 0) end = p + wcols; // a word longer than a line
        }

        int cut_short = 0; // a newline or tab ended the piece
        if (end >= 0) {
            for (; p < end; p++) {
                unsigned char ch = static_cast<unsigned char>(text[p]);
                if (!interpret || (ch >= 32 && ch <= 127)) {
                    scr_write_char(ch, w->fg, w->bg);
                    w->cur_col++;
                } else if (ch == '\n') {
                    w->cur_row++;
                    w->cur_col = 0;
                    cut_short = 1;
                    break;
                } else if (ch == '\t') {
                    // Stops lie every 8 interior columns: column 3 goes to 8, column 8 to 16,
                    // capped at wcols.
                    int stop = w->cur_col + 8 - w->cur_col % 8;
                    w->cur_col = static_cast<int16_t>(stop < wcols ? stop : wcols);
                    cut_short = 1;
                    break;
                } else if (ch == 8) {
                    int r, c;
                    cursor_get(&r, &c);
                    if (c > first_col) {
                        cursor_back();
                        w->cur_col--;
                    }
                }
            }
            if (last && !cut_short) break;
        }
        if (!cut_short) {
            w->cur_row++;
            w->cur_col = 0;
        }
        win_goto(w->cur_row, w->cur_col);
        // Drops the blank where the line broke, then the newline or tab that ended the piece. A
        // line broken at a blank with a newline right after it loses both, so no empty line
        // appears.
        if (text[p] == ' ') p++;
        if (interpret && (text[p] == '\t' || text[p] == '\n')) p++;
    }
    // Takes the text cursor from the hardware cursor, so it must run before that cursor is put
    // back where the caller had it.
    win_sync_cursor(w);
    cursor_set(save_r, save_c);
    // Text that filled its line leaves the text cursor one past it, on the border.
    int park_row = w->row + b + w->cur_row, park_col = w->col + b + w->cur_col;
    int last_row = w->row_limit - 1 + b, last_col = w->col_limit - 1 + b;
    cursor_park(park_row < last_row ? park_row : last_row,
                park_col < last_col ? park_col : last_col);
}

int
win_write_raw(Window *w, const char *text)
{
    if (w == nullptr || w != win_top) return -1;
    // The text bypasses formatting: percent signs are plain glyphs, and WIN_TEXT_MAX does not
    // limit its length.
    write_text(w, text, 0);
    return 0;
}

int
win_printf(Window *w, int mode, const char *fmt, ...)
{
    if (w == nullptr || w != win_top) return -1;
    char *buf = static_cast<char *>(mem_malloc(WIN_TEXT_MAX));
    if (buf == nullptr) return -1;
    va_list ap;
    va_start(ap, fmt);
    fmt_vsnprintf(buf, WIN_TEXT_MAX, fmt, ap);
    va_end(ap);
    write_text(w, buf, mode != 0);
    mem_free(buf);
    return 0;
}

// ==== Clicks on menu choices ====
static int
screen_char(int row, int col)
{
    return plat_screen[row * PLAT_COLS + col] & 0xFF;
}

// A blank, or a window's frame (CP437 box-drawing glyphs) before a choice in its first column.
static bool
is_blank(int ch)
{
    return ch == ' ' || ch == 0 || ch == 0xFF || (ch >= 0xB3 && ch <= 0xDA);
}

// Whether a choice "L = " starts at col of the row, between the columns left and right.
static bool
choice_at(int row, int col, int left, int right)
{
    int ch = screen_char(row, col);
    if (ch < 'A' || ch > 'Z' || col + 3 > right) return false;
    if (col > left && !is_blank(screen_char(row, col - 1))) return false;
    return screen_char(row, col + 1) == ' ' && screen_char(row, col + 2) == '=' &&
           screen_char(row, col + 3) == ' ';
}

// The letter of the menu choice under (row, col) in the top window, or 0: a choice runs
// from its letter to the next choice of the row or the end of its text.
static int
choice_letter(int row, int col)
{
    const Window *w = win_top;
    if (w == nullptr || row < w->row || row >= w->row + w->height || col < w->col ||
        col >= w->col + w->width)
        return 0;
    int left = w->col < 0 ? 0 : w->col;
    int right = w->col + w->width - 1 < PLAT_COLS ? w->col + w->width - 1 : PLAT_COLS - 1;
    int letter = 0;
    for (int c = left; c <= col; c++)
        if (choice_at(row, c, left, right)) letter = screen_char(row, c);
    if (letter == 0) return 0;
    for (int c = col; c <= right; c++)
        if (!is_blank(screen_char(row, c))) return letter;
    return 0; // past the end of the row's text
}

uint16_t
win_choice_key(int row, int col)
{
    int letter = choice_letter(row, col);
    return letter != 0 ? key_code_for_char(letter) : 0;
}
