#pragma once
// Key reader for fields and menus: characters as their codes, keys without a character
// as their scan code negated, refused characters as 0 after a beep; F1 to F10 pass
// through hooks of their own.
#include <cstdint>

int16_t kbd_get(int mode);
// -1 when no key is waiting (after a short sleep, so callers may loop on it); else
// stores the character (returns 0) or the positive scan code (returns 1).
int kbd_poll(int16_t *code_out);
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
