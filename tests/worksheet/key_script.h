#pragma once
// Key scripts for the worksheet tests: characters as typed, '\b' Backspace, '\r' Enter,
// '\x1b' Escape, '<' '>' '^' '_' Left Right Up Down, '~' Delete, '!' F1, '@' F2; bytes from 0x80
// are code page 437 characters.
#include <cstdint>
#include <vector>

#include "base/keys.h"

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
        case '@':
            codes.push_back(key_code_fn(2));
            break;
        default: {
            unsigned char ch = static_cast<unsigned char>(*p);
            // An upper-half character comes without a scan code, as the terminal hands it over.
            codes.push_back(ch >= 0x80 ? ch : key_code_for_char(ch));
            break;
        }
        }
    }
    return codes;
}
