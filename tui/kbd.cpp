#include "tui/kbd.h"

#include "base/keys.h"
#include "platform/platform.h"
#include "tui/scr.h"

using FkeyHook = int (*)(int16_t *code);

// F1 (-59) to F10 (-68), in that order.
static constexpr FkeyHook fkey_hooks[10] = {
    fkey_hook_f1, fkey_hook_f2, fkey_hook_f3, fkey_hook_f4, fkey_hook_f5,
    fkey_hook_f6, fkey_hook_f7, fkey_hook_f8, fkey_hook_f9, fkey_hook_f10,
};

// The function keys mean nothing in this program: each hook leaves the code as it is.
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

int16_t
kbd_get(int mode)
{
    while (!kbd_key_ready()) {
        kbd_idle_hook();
        plat_idle();
    }
    int16_t code;
    if (kbd_read_code(&code) == 1) {
        code = static_cast<int16_t>(-code);
        if (code <= KB_F1 && code >= KB_F10) fkey_hooks[KB_F1 - code](&code);
        return code;
    }
    if (mode_accepts(mode, code)) return code;
    beep();
    return 0;
}

int
kbd_poll(int16_t *code_out)
{
    int ready = kbd_key_ready();
    kbd_idle_hook();
    if (!ready) {
        plat_idle(); // a short sleep, so that callers looping on the poll do not spin
        return -1;
    }
    int16_t c = kbd_get(0);
    if (c < 0) {
        *code_out = static_cast<int16_t>(-c);
        return 1;
    }
    *code_out = c;
    return 0;
}
