#include "base/keys.h"

#include <array>

// Scan code of the US-layout key that types each printable ASCII character, 32 to 126.
static constexpr std::array<uint8_t, 95> print_scan = {{
    0x39, 0x02, 0x28, 0x04, 0x05, 0x06, 0x08, 0x28, // space ! " # $ % & '
    0x0A, 0x0B, 0x09, 0x0D, 0x33, 0x0C, 0x34, 0x35, // ( ) * + , - . /
    0x0B, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, // 0 to 7
    0x09, 0x0A, 0x27, 0x27, 0x33, 0x0D, 0x34, 0x35, // 8 9 : ; < = > ?
    0x03, 0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, // @ A B C D E F G
    0x23, 0x17, 0x24, 0x25, 0x26, 0x32, 0x31, 0x18, // H I J K L M N O
    0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11, // P Q R S T U V W
    0x2D, 0x15, 0x2C, 0x1A, 0x2B, 0x1B, 0x07, 0x0C, // X Y Z [ \ ] ^ _
    0x29, 0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, // ` a b c d e f g
    0x23, 0x17, 0x24, 0x25, 0x26, 0x32, 0x31, 0x18, // h i j k l m n o
    0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11, // p q r s t u v w
    0x2D, 0x15, 0x2C, 0x1A, 0x2B, 0x1B, 0x29,       // x y z { | } ~
}};

uint16_t
key_code_for_char(int ch)
{
    switch (ch) {
    case 8:
        return KEY_CODE_BACKSPACE;
    case 9:
        return KEY_CODE_TAB;
    case 10:
        return SC_ENTER << 8 | 10; // Ctrl-Enter
    case 13:
        return KEY_CODE_ENTER;
    case 27:
        return KEY_CODE_ESC;
    default:
        break;
    }
    if (ch >= 1 && ch <= 26) return static_cast<uint16_t>(print_scan['a' + ch - 1 - 32] << 8 | ch);
    if (ch >= 32 && ch <= 126) return static_cast<uint16_t>(print_scan[ch - 32] << 8 | ch);
    return 0;
}

uint16_t
key_code_alt(int ch)
{
    // The BIOS gives Alt with a top-row digit scan codes of their own, 0x78 for 1 to
    // 0x81 for 0.
    if (ch >= '1' && ch <= '9') return static_cast<uint16_t>((0x78 + ch - '1') << 8);
    if (ch == '0') return 0x81 << 8;
    if (ch >= 32 && ch <= 126) return static_cast<uint16_t>(print_scan[ch - 32] << 8);
    return 0;
}

uint16_t
key_code_fn(int n)
{
    if (n < 1 || n > 10) return 0;
    return static_cast<uint16_t>((SC_F1 + n - 1) << 8);
}

int
key_scan(uint16_t code)
{
    return static_cast<int16_t>(code) >> 8;
}
