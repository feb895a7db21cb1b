#include "tui/kbd.h"

#include "base/keys.h"
#include "platform/platform.h"
#include "tui/popup.h"
#include "tui/scr.h"
#include "tui/win.h"

// F1 (-59) to F10 (-68), in that order: the library's own hooks, which the table below
// starts from and goes back to.
static constexpr FkeyHook fkey_defaults[FKEY_COUNT] = {
    fkey_hook_f1, fkey_hook_f2, fkey_hook_f3, fkey_hook_f4, fkey_hook_f5,
    fkey_hook_f6, fkey_hook_f7, fkey_hook_f8, fkey_hook_f9, fkey_hook_f10,
};
static FkeyHook fkey_hooks[FKEY_COUNT] = {
    fkey_hook_f1, fkey_hook_f2, fkey_hook_f3, fkey_hook_f4, fkey_hook_f5,
    fkey_hook_f6, fkey_hook_f7, fkey_hook_f8, fkey_hook_f9, fkey_hook_f10,
}; // what each function key runs now

void
kbd_set_fkey_hook(int n, FkeyHook hook)
{
    if (n < 1 || n > FKEY_COUNT) return;
    fkey_hooks[n - 1] = hook != nullptr ? hook : fkey_defaults[n - 1];
}

static PointerHook pointer_hook; // the waiting screen's, or nullptr
static bool pointer_covered;     // a function key's screen stands over the waiting one

// Gives a function key's code (negative) to its hook; other codes pass untouched. True
// when the hook consumed the key. What the hook shows (a help box, a chart) stands over
// the screen that waits, so that screen's clicks do not count while it runs.
static bool
run_fkey_hook(int16_t *code)
{
    if (*code > KB_F1 || *code < KB_F10) return false;
    PointerHook outer_hook = pointer_hook;
    bool outer_covered = pointer_covered;
    pointer_hook = nullptr;
    pointer_covered = true;
    bool consumed = fkey_hooks[KB_F1 - *code](code) == FKEY_CONSUMED;
    pointer_hook = outer_hook;
    pointer_covered = outer_covered;
    return consumed;
}

// The library's own hooks: the function keys mean nothing until the program says so.
int
fkey_hook_f1(int16_t *code)
{
    return 0;
}

int
fkey_hook_f2(int16_t *code)
{
    return 0;
}

int
fkey_hook_f3(int16_t *code)
{
    return 0;
}

int
fkey_hook_f4(int16_t *code)
{
    return 0;
}

int
fkey_hook_f5(int16_t *code)
{
    return 0;
}

int
fkey_hook_f6(int16_t *code)
{
    return 0;
}

int
fkey_hook_f7(int16_t *code)
{
    return 0;
}

int
fkey_hook_f8(int16_t *code)
{
    return 0;
}

int
fkey_hook_f9(int16_t *code)
{
    return 0;
}

int
fkey_hook_f10(int16_t *code)
{
    return 0;
}

void
kbd_idle_hook()
{}

// ==== Clicks and taps ====
PointerHook
kbd_set_pointer_hook(PointerHook hook)
{
    PointerHook was = pointer_hook;
    pointer_hook = hook;
    return was;
}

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
kbd_pointer_key(int row, int col)
{
    if (row < 0 || row >= PLAT_ROWS || col < 0 || col >= PLAT_COLS) return 0;
    int on_box = popup_hit(row, col);
    if (on_box >= 0) return on_box == 1 ? KEY_CODE_POINTER : 0;
    if (pointer_hook != nullptr) return pointer_hook(row, col);
    if (pointer_covered) return 0;
    int letter = choice_letter(row, col);
    return letter != 0 ? key_code_for_char(letter) : 0;
}

// Kind 0 for a character, 1 for a key without one. Ctrl-C (character 3) and Ctrl-Break
// (scan code 0 too) both come out as code 3 of kind 1.
int
kbd_read_code(int16_t *code_out)
{
    uint16_t key = kbd_read_key();
    int ch = key & 0xFF;
    int scan = key >> 8;
    if (ch != 0) {
        *code_out = static_cast<int16_t>(ch);
        return ch == 3 ? 1 : 0;
    }
    *code_out = static_cast<int16_t>(scan != 0 ? scan : 3);
    return 1;
}

static bool
is_letter(int ch)
{
    return (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z');
}

static bool
is_white(int ch)
{
    return (ch >= 9 && ch <= 13) || ch == ' ';
}

// Whether a mode lets the character through; Backspace and Enter always pass.
static bool
mode_accepts(int mode, int ch)
{
    if (ch == KB_BACKSPACE || ch == KB_ENTER) return true;
    switch (mode) {
    case 0:
        return (ch >= 33 && ch <= 126) || is_white(ch) || ch == 27;
    case 1:
        return is_letter(ch) || is_white(ch);
    case 2:
        return (ch >= '0' && ch <= '9') || ch == ' ';
    default:
        return true;
    }
}

// One waiting key as kbd_get returns it. False, with nothing in *code_out, when a
// function-key hook consumed the key.
static bool
get_one(int mode, int16_t *code_out)
{
    int16_t code;
    if (kbd_read_code(&code) == 1) {
        code = static_cast<int16_t>(-code);
        if (run_fkey_hook(&code)) return false;
        *code_out = code;
        return true;
    }
    if (mode_accepts(mode, code)) {
        *code_out = code;
        return true;
    }
    beep();
    *code_out = 0;
    return true;
}

int16_t
kbd_get(int mode)
{
    for (;;) {
        while (!kbd_key_ready()) {
            kbd_idle_hook();
            plat_idle();
        }
        int16_t code;
        if (get_one(mode, &code)) return code;
    }
}

uint16_t
kbd_wait_key()
{
    for (;;) {
        uint16_t key = kbd_read_key();
        if ((key & 0xFF) != 0) return key;
        int16_t code = static_cast<int16_t>(-(key >> 8));
        if (!run_fkey_hook(&code)) return key;
    }
}

int
kbd_poll(int16_t *code_out)
{
    int ready = kbd_key_ready();
    kbd_idle_hook();
    if (!ready) {
        plat_idle(); // sleeps until a key or a signal, so that callers looping here do not spin
        return -1;
    }
    int16_t c;
    if (!get_one(0, &c)) return -1; // the key went to a function-key hook
    if (c < 0) {
        *code_out = static_cast<int16_t>(-c);
        return 1;
    }
    *code_out = c;
    return 0;
}
