#pragma once
// The keyboard and what its keys and clicks mean: the waits for a key, the Ctrl-C and
// quit requests answered in normal code, and the key reader for fields and menus
// (characters as their codes, keys without a character as their scan code negated,
// refused characters as 0 after a beep; F1 to F10 pass through hooks of their own). It
// sits under the windows and pop-ups: what a click hits there they tell it through hooks.
#include <cstdint>

// ==== Waiting for keys ====
// Waits (without spinning) for a keystroke: scan code high byte, character low byte.
uint16_t kbd_read_key();
// 1 if a keystroke is waiting, else 0; does not remove it and never waits.
int kbd_key_ready();
// The cell of the click that the key kbd_read_key last returned for one stood for (see
// kbd_pointer_key); -1, -1 before any.
void kbd_pointer_cell(int *row_out, int *col_out);
// For a box that must be read before it goes: shows the screen, drops the keys typed
// before it appeared, then waits for a new one as kbd_read_key does.
uint16_t kbd_read_fresh_key();
// Drops the keys typed so far and shows the screen, so that the next wait takes only a
// key pressed after what is on it now.
void kbd_drop_typed_ahead();
// Called in normal code when Ctrl-C was pressed, at the next key wait or poll.
using BreakHook = void (*)();
void kbd_set_break_hook(BreakHook hook);
// Called in normal code after a signal that ends the program (SIGTERM, SIGHUP, ...),
// with the signal number, or PLAT_QUIT_LEAVE; must end the program. The default restores the
// terminal and exits with status 1.
using QuitHook = void (*)(int sig);
void kbd_set_quit_hook(QuitHook hook);

// A function-key hook gets the key's code (-59 for F1 to -68 for F10) and may change it.
// Returning FKEY_CONSUMED takes the key away: kbd_get and kbd_wait_key then wait for
// the next one, and kbd_poll answers as if no key had been waiting. Any other result
// hands the (possibly changed) code on.
using FkeyHook = int (*)(int16_t *code);
constexpr int FKEY_CONSUMED = 1;
constexpr int FKEY_COUNT = 10;
// Gives function key n (1 to 10) its hook; nullptr puts back the library's own, which
// leaves the code as it is.
void kbd_set_fkey_hook(int n, FkeyHook hook);

// ==== Clicks and taps ====
// A click on a cell reaches the program as the key it stands for on the screen that waits:
// on the newest open pop-up box the key KEY_CODE_POINTER, which ends a wait for any key
// (beside the box a click means nothing); else what the screen's pointer hook says; else,
// on a menu choice "L = text" of the top window, the key of its letter L. While a
// function key's hook runs, its screen covers the one that waits: only a box, or a hook
// the function key's screen installs, takes a click. A click that means nothing is
// dropped, so keyboard paths never see one.
// A pointer hook gives the key a click on (row, col) stands for, or 0 for none.
using PointerHook = uint16_t (*)(int row, int col);
// Installs the hook of the screen that now waits (nullptr: none); returns the previous one,
// for the screen to put back when it goes.
PointerHook kbd_set_pointer_hook(PointerHook hook);
// The key a click on (row, col) stands for now, or 0.
uint16_t kbd_pointer_key(int row, int col);
// Where a click falls among the pop-up boxes: -1 with none open, 1 on the newest, 0
// beside it. The pop-ups install theirs (popup_hit) when one opens; until then none is.
using BoxHitHook = int (*)(int row, int col);
void kbd_set_box_hit(BoxHitHook hook);
// The key of the top window's menu choice under a click, or 0; the windows install
// theirs (win_choice_key) when one opens.
void kbd_set_choice_hit(PointerHook hook);

int16_t kbd_get(int mode);
// -1 when no key is waiting (after a short sleep, so callers may loop on it); else
// stores the character (returns 0) or the positive scan code (returns 1).
int kbd_poll(int16_t *code_out);
// Waits for a keystroke as kbd_read_key does and returns its key code, but gives the
// function keys to their hooks first: a key a hook consumed is not returned. For the
// prompts that read whole key codes rather than kbd_get's.
uint16_t kbd_wait_key();
int kbd_read_code(int16_t *code_out);
void kbd_idle_hook();
int fkey_hook_f1(int16_t *code);
int fkey_hook_f2(int16_t *code);
int fkey_hook_f3(int16_t *code);
int fkey_hook_f4(int16_t *code);
int fkey_hook_f5(int16_t *code);
int fkey_hook_f6(int16_t *code);
int fkey_hook_f7(int16_t *code);
int fkey_hook_f8(int16_t *code);
int fkey_hook_f9(int16_t *code);
int fkey_hook_f10(int16_t *code);
