#include "tui/kbd.h"

#include <cstdlib>

#include "base/keys.h"
#include "platform/platform.h"
#include "tui/scr.h"

// ==== Waiting for keys ====
static void
break_default()
{}

static void
quit_default(int sig)
{
    plat_close();
    std::exit(1);
}

static BreakHook break_hook = break_default; // Ctrl-C answered in normal code
static QuitHook quit_hook = quit_default;    // SIGTERM or SIGHUP seen

// Runs the hooks for requests the signal handlers left; the quit hook never returns.
static void
answer_signals()
{
    if (plat_quit_signal) {
        quit_hook(plat_quit_signal);
        plat_close();
        std::exit(1);
    }
    if (plat_break_pending) {
        plat_break_pending = 0;
        break_hook();
    }
}

static int pointer_row = -1, pointer_col = -1; // the click kbd_read_key last handed over

int
kbd_key_ready()
{
    for (;;) {
        answer_signals();
        int ready = plat_key_ready();
        // The platform may raise a request while it looks at its input.
        if (plat_quit_signal || plat_break_pending) continue;
        int row, col;
        if (ready && plat_peek_key(&row, &col) == KEY_CODE_POINTER &&
            kbd_pointer_key(row, col) == 0) {
            plat_read_key(); // a click that means nothing here is no key
            continue;
        }
        return ready;
    }
}

uint16_t
kbd_read_key()
{
    for (;;) {
        if (kbd_key_ready()) {
            int row, col;
            uint16_t key = plat_peek_key(&row, &col);
            plat_read_key();
            if (key != KEY_CODE_POINTER) return key;
            key = kbd_pointer_key(row, col);
            if (key == 0) continue;
            pointer_row = row;
            pointer_col = col;
            return key;
        }
        plat_idle();
    }
}

void
kbd_pointer_cell(int *row_out, int *col_out)
{
    *row_out = pointer_row;
    *col_out = pointer_col;
}

uint16_t
kbd_read_fresh_key()
{
    kbd_drop_typed_ahead();
    return kbd_read_key();
}

void
kbd_drop_typed_ahead()
{
    // Drop what came before the screen is shown, then show it: a key typed once the
    // question is visible is the answer, however soon it follows.
    while (kbd_key_ready())
        plat_read_key();
    plat_flush();
}

void
kbd_set_break_hook(BreakHook hook)
{
    break_hook = hook != nullptr ? hook : break_default;
}

void
kbd_set_quit_hook(QuitHook hook)
{
    quit_hook = hook != nullptr ? hook : quit_default;
}

// ==== Function keys ====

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
static BoxHitHook box_hit;       // the pop-ups' (popup_hit), or nullptr before the first
static PointerHook choice_hit;   // the windows' (win_choice_key), or nullptr before the first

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

void
kbd_set_box_hit(BoxHitHook hook)
{
    box_hit = hook;
}

void
kbd_set_choice_hit(PointerHook hook)
{
    choice_hit = hook;
}

uint16_t
kbd_pointer_key(int row, int col)
{
    if (row < 0 || row >= PLAT_ROWS || col < 0 || col >= PLAT_COLS) return 0;
    int on_box = box_hit != nullptr ? box_hit(row, col) : -1;
    if (on_box >= 0) return on_box == 1 ? KEY_CODE_POINTER : 0;
    if (pointer_hook != nullptr) return pointer_hook(row, col);
    if (pointer_covered) return 0;
    return choice_hit != nullptr ? choice_hit(row, col) : 0;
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
