#pragma once
// PC keyboard codes: scan codes of the US layout and the key codes the keyboard
// delivers (scan code high byte, character low byte).
#include <cstdint>

constexpr int SC_ESC = 0x01;
constexpr int SC_BACKSPACE = 0x0E;
constexpr int SC_TAB = 0x0F;
constexpr int SC_Q = 0x10;
constexpr int SC_ENTER = 0x1C;
constexpr int SC_A = 0x1E;
constexpr int SC_K = 0x25;
constexpr int SC_X = 0x2D;
constexpr int SC_C = 0x2E;
constexpr int SC_B = 0x30;
constexpr int SC_F1 = 0x3B;
constexpr int SC_F10 = 0x44;
constexpr int SC_HOME = 0x47;
constexpr int SC_UP = 0x48;
constexpr int SC_PGUP = 0x49;
constexpr int SC_LEFT = 0x4B;
constexpr int SC_RIGHT = 0x4D;
constexpr int SC_END = 0x4F;
constexpr int SC_DOWN = 0x50;
constexpr int SC_PGDN = 0x51;
constexpr int SC_DELETE = 0x53;
// No key of the PC keyboard: a click or tap on a cell, whose place the platform keeps.
constexpr int SC_POINTER = 0xFD;

// Key codes of keys without a character.
constexpr uint16_t KEY_CODE_UP = SC_UP << 8;
constexpr uint16_t KEY_CODE_DOWN = SC_DOWN << 8;
constexpr uint16_t KEY_CODE_LEFT = SC_LEFT << 8;
constexpr uint16_t KEY_CODE_RIGHT = SC_RIGHT << 8;
constexpr uint16_t KEY_CODE_HOME = SC_HOME << 8;
constexpr uint16_t KEY_CODE_END = SC_END << 8;
constexpr uint16_t KEY_CODE_PGUP = SC_PGUP << 8;
constexpr uint16_t KEY_CODE_PGDN = SC_PGDN << 8;
constexpr uint16_t KEY_CODE_DELETE = SC_DELETE << 8;
constexpr uint16_t KEY_CODE_ESC = SC_ESC << 8 | 27;
constexpr uint16_t KEY_CODE_ENTER = SC_ENTER << 8 | 13;
constexpr uint16_t KEY_CODE_BACKSPACE = SC_BACKSPACE << 8 | 8;
constexpr uint16_t KEY_CODE_TAB = SC_TAB << 8 | 9;
constexpr uint16_t KEY_CODE_POINTER = SC_POINTER << 8;

// Key code of an ASCII character typed on its key (Ctrl letters 1 to 26 included),
// or 0 for a byte no key types.
uint16_t key_code_for_char(int ch);
// Key code of Alt with a letter or digit: the key's scan code, character 0.
uint16_t key_code_alt(int ch);
// Key code of F1 to F10.
uint16_t key_code_fn(int n);
// The scan code of a key code, sign-extended as the menus keep it.
int key_scan(uint16_t code);

// Keys as kbd_get hands them over: a character as its code, a key without a character as
// its scan code negated.
constexpr int KB_BACKSPACE = 8;
constexpr int KB_ENTER = 13;
constexpr int KB_ESC = 27;
constexpr int KB_F1 = -SC_F1;
constexpr int KB_F10 = -SC_F10;
constexpr int KB_HOME = -SC_HOME;
constexpr int KB_UP = -SC_UP;
constexpr int KB_PGUP = -SC_PGUP;
constexpr int KB_LEFT = -SC_LEFT;
constexpr int KB_RIGHT = -SC_RIGHT;
constexpr int KB_END = -SC_END;
constexpr int KB_DOWN = -SC_DOWN;
constexpr int KB_PGDN = -SC_PGDN;
constexpr int KB_DELETE = -SC_DELETE;
constexpr int KB_POINTER = -SC_POINTER;
