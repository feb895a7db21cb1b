#pragma once
// Key scripts for the worksheet tests: characters as typed, '\b' Backspace, '\r' Enter,
// '\x1b' Escape, '<' '>' '^' '_' Left Right Up Down, '~' Delete, '!' F1.
#include <cstdint>
#include <vector>

#include "tui/keys.h"

inline std::vector<uint16_t>
script_keys(const char *keys)
{
    std::vector<uint16_t> codes;
    for (const char *p = keys; *p; p++) {
        switch (*p) {
        case '<':
            codes.push_back(KEY_CODE_LEFT);
            break;
        case '>':
            codes.push_back(KEY_CODE_RIGHT);
            break;
        case '^':
            codes.push_back(KEY_CODE_UP);
            break;
        case '_':
            codes.push_back(KEY_CODE_DOWN);
            break;
        case '~':
            codes.push_back(KEY_CODE_DELETE);
            break;
        case '!':
            codes.push_back(key_code_fn(1));
            break;
        default:
            codes.push_back(key_code_for_char(static_cast<unsigned char>(*p)));
            break;
        }
    }
    return codes;
}
