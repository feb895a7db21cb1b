// Any terminal input, whole or split into reads anywhere: the key decoder always takes
// at least one byte once the wait is over, never more than it was given, keeps only a
// short prefix waiting, delivers the same keys however the bytes were split, and
// delivers only key codes a PC keyboard makes.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "platform/keydec.h"
#include "base/keys.h"

// Printable input bytes stand for the bytes escape sequences are made of, so that plain
// text inputs reach deep into the CSI, SS3 and UTF-8 paths; other bytes go in as they are.
static const unsigned char alphabet[] = {
    0x1B, 0x1B, 0x1B, 0x1B, '[',  '[',  'O',  '0',  '1',  '2',  '3',  '5',  '9',  ';',
    ':',  '~',  '^',  '$',  '@',  'A',  'B',  'C',  'D',  'H',  'F',  'P',  'S',  'Z',
    'M',  'j',  'y',  'a',  'k',  '<',  '?',  ' ',  '!',  0x7F, 0x03, 0x00, '\r', '\t',
    0x1C, 0x1F, 0xC2, 0xC3, 0xE2, 0x94, 0x80, 0x82, 0xB0, 0xBF, 0xF0, 0x9F, 0xFF,
};

// Longest run of bytes the decoder may hold back while it waits for the rest.
constexpr int MAX_PENDING = 32;

// A key code the PC keyboard can deliver: a character with the scan code of its key, a
// character of the upper half with none, or a key without a character.
static bool
valid_code(uint16_t code)
{
    if (code == KEY_CODE_POINTER || code == KEYDEC_PASTE_BEGIN || code == KEYDEC_PASTE_END)
        return true;
    int ch = code & 0xFF, scan = code >> 8;
    if (ch >= 0x80) return scan == 0;
    if (ch != 0) {
        if (key_code_for_char(ch) == code) return true;
        // Ctrl with the keys of 0x1C to 0x1F, which have no letter.
        return code == 0x2B1C || code == 0x1B1D || code == 0x071E || code == 0x0C1F;
    }
    // Ctrl-2 (0x03), Shift-Tab, the cursor block, Insert (0x52), F11 and F12 (0x85, 0x86).
    static constexpr int named[] = {0x03,   SC_TAB,  SC_HOME, SC_UP, SC_PGUP,   SC_LEFT, SC_RIGHT,
                                    SC_END, SC_DOWN, SC_PGDN, 0x52,  SC_DELETE, 0x85,    0x86};
    for (int s : named)
        if (scan == s) return true;
    if (scan >= SC_F1 && scan <= SC_F10) return true;
    // Shift, Ctrl and Alt with F1 to F10; Ctrl and Alt with the cursor block.
    if (scan >= 0x54 && scan <= 0x71) return true;
    static constexpr int modified[] = {0x73, 0x74, 0x75, 0x76, 0x77, 0x84, 0x8D, 0x91, 0x92, 0x93,
                                       0x97, 0x98, 0x99, 0x9B, 0x9D, 0x9F, 0xA0, 0xA1, 0xA2, 0xA3};
    for (int s : modified)
        if (scan == s) return true;
    for (int c = 32; c < 127; c++)
        if (key_code_alt(c) == code) return true;
    return false;
}

// Decodes what has arrived; at the end of the input the wait for the rest is over.
// Returns false on a broken rule.
// Inside a bracketed paste the platform decodes with keydec_paste_next, as here.
static int
next(const unsigned char *buf, int len, int complete, int utf8, bool in_paste, uint16_t *code)
{
    return in_paste ? keydec_paste_next(buf, len, complete, utf8, code)
                    : keydec_next(buf, len, complete, utf8, code);
}

static bool
decode(const std::vector<unsigned char> &buf, size_t *pos, bool at_end, int utf8, bool *in_paste,
       std::vector<uint16_t> *keys)
{
    while (*pos < buf.size()) {
        int len = static_cast<int>(buf.size() - *pos);
        uint16_t code = 0xBEEF;
        int used = next(buf.data() + *pos, len, 0, utf8, *in_paste, &code);
        if (used == 0) {
            if (len > MAX_PENDING) return false;
            if (!at_end) return true; // waits for the next read
            used = next(buf.data() + *pos, len, 1, utf8, *in_paste, &code);
            if (used < 1) return false;
        }
        if (code == KEYDEC_PASTE_BEGIN) *in_paste = true;
        if (code == KEYDEC_PASTE_END) *in_paste = false;
        if (used < 0 || used > len) return false;
        if (code != 0) {
            if (!valid_code(code)) return false;
            keys->push_back(code);
        }
        *pos += static_cast<size_t>(used);
    }
    return true;
}

extern "C" int
LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1) return 0;
    int utf8 = data[0] & 1;
    uint32_t split = data[0] | 1u; // where the reads of the split run end
    std::vector<unsigned char> bytes;
    for (size_t i = 1; i < size; i++) {
        uint8_t b = data[i];
        bytes.push_back(b >= 32 && b < 127 ? alphabet[(b - 32) % sizeof alphabet] : b);
    }

    std::vector<uint16_t> whole_keys;
    size_t pos = 0;
    bool in_paste = false;
    if (!decode(bytes, &pos, true, utf8, &in_paste, &whole_keys)) std::abort();

    // The same bytes in reads of 1 to 8 bytes, each decoded as far as it goes.
    std::vector<uint16_t> split_keys;
    std::vector<unsigned char> arrived;
    pos = 0;
    in_paste = false;
    for (size_t i = 0; i < bytes.size();) {
        split = split * 1103515245u + 12345u;
        size_t n = 1 + (split >> 16) % 8;
        for (; n > 0 && i < bytes.size(); n--)
            arrived.push_back(bytes[i++]);
        if (!decode(arrived, &pos, i == bytes.size(), utf8, &in_paste, &split_keys)) std::abort();
    }
    if (split_keys != whole_keys) std::abort();
    return 0;
}
