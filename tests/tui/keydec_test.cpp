#include "platform/keydec.h"

#include <cstring>
#include <gtest/gtest.h>
#include <random>
#include <string>

#include "base/keys.h"

namespace {
struct DecodeCase {
    const char *bytes;
    int complete; // the wait for more bytes is over
    int utf8;
    int want_used; // 0: waits for more
    uint16_t want_code;
};
} // namespace

static constexpr uint16_t
F(int n)
{
    return static_cast<uint16_t>((SC_F1 + n - 1) << 8);
}

static constexpr DecodeCase decode_cases[] = {
    // Characters carry their key's scan code whatever the case, Ctrl or Alt.
    {"k", 0, 1, 1, 0x256B},
    {"K", 0, 1, 1, 0x254B},
    {"\x0b", 0, 1, 1, 0x250B},  // Ctrl-K
    {"\033k", 0, 1, 2, 0x2500}, // Alt-K
    {"\033K", 0, 1, 2, 0x2500}, // Alt-Shift-K
    {"\0338", 0, 1, 2, 0x7F00}, // Alt with a top-row digit
    {"\r", 0, 1, 1, KEY_CODE_ENTER},
    {"\x7f", 0, 1, 1, KEY_CODE_BACKSPACE},
    {"\x08", 0, 1, 1, KEY_CODE_BACKSPACE},
    {"\t", 0, 1, 1, KEY_CODE_TAB},
    {"\x03", 0, 1, 1, KEY_CODE_CTRL_C},
    {"\x1d", 0, 1, 1, 0x1B1D}, // Ctrl-], which the character table leaves out
    // Escape alone only once the wait is over; before it, a sequence may be coming.
    {"\033", 0, 1, 0, 0},
    {"\033", 1, 1, 1, KEY_CODE_ESC},
    {"\033\033[A", 0, 1, 1, KEY_CODE_ESC}, // Escape, then a whole Up
    {"\033\r", 0, 1, 1, KEY_CODE_ESC},
    {"\033[", 0, 1, 0, 0},
    {"\033[", 1, 1, 2, 0x1A00}, // Alt-[
    {"\033O", 1, 1, 2, 0x1800}, // Alt-O
    {"\033[1;5", 0, 1, 0, 0},
    {"\033[1;5", 1, 1, 5, 0}, // cut short: dropped whole
    // Cursor and editing keys in their CSI and SS3 forms; Shift leaves them as they are,
    // Ctrl and Alt give the PC's own scan codes.
    {"\033[A", 0, 1, 3, KEY_CODE_UP},
    {"\033OA", 0, 1, 3, KEY_CODE_UP},
    {"\033[1;2B", 0, 1, 6, KEY_CODE_DOWN},
    {"\033O5C", 0, 1, 4, 0x7400},    // Ctrl-Right
    {"\033[1;5D", 0, 1, 6, 0x7300},  // Ctrl-Left
    {"\033[1;3D", 0, 1, 6, 0x9B00},  // Alt-Left
    {"\033[1;7A", 0, 1, 6, 0x9800},  // Ctrl-Alt-Up: Alt wins
    {"\033[5;5~", 0, 1, 6, 0x8400},  // Ctrl-Page Up
    {"\033[1;2P", 0, 1, 6, 0x5400},  // Shift-F1
    {"\033[21;5~", 0, 1, 7, 0x6700}, // Ctrl-F10
    {"\033[15;3~", 0, 1, 7, 0x6C00}, // Alt-F5
    {"\033[D", 0, 1, 3, KEY_CODE_LEFT},
    {"\033[H", 0, 1, 3, KEY_CODE_HOME},
    {"\033OF", 0, 1, 3, KEY_CODE_END},
    {"\033[1~", 0, 1, 4, KEY_CODE_HOME},
    {"\033[7~", 0, 1, 4, KEY_CODE_HOME}, // rxvt
    {"\033[4~", 0, 1, 4, KEY_CODE_END},
    {"\033[8^", 0, 1, 4, KEY_CODE_END}, // rxvt with Ctrl
    {"\033[5~", 0, 1, 4, KEY_CODE_PGUP},
    {"\033[6;3~", 0, 1, 6, 0xA100}, // Alt-Page Down
    {"\033[3~", 0, 1, 4, KEY_CODE_DELETE},
    {"\033[Z", 0, 1, 3, SC_TAB << 8}, // Shift-Tab
    {"\033OM", 0, 1, 3, KEY_CODE_ENTER},
    // F1 to F10 from xterm, tmux and screen, vt220 and the Linux console.
    {"\033OP", 0, 1, 3, F(1)},
    {"\033OS", 0, 1, 3, F(4)},
    {"\033[11~", 0, 1, 5, F(1)},
    {"\033[14~", 0, 1, 5, F(4)},
    {"\033[[A", 0, 1, 4, F(1)},
    {"\033[[E", 0, 1, 4, F(5)},
    {"\033[15~", 0, 1, 5, F(5)},
    {"\033[17~", 0, 1, 5, F(6)},
    {"\033[21~", 0, 1, 5, F(10)},
    {"\033[15", 0, 1, 0, 0}, // the rest is still on its way
    // The start of a bracketed paste and a click are told to the platform (their own
    // tests below); the end of a paste outside one is dropped.
    {"\033[200~", 0, 1, 6, KEYDEC_PASTE_BEGIN},
    {"\033[201~", 0, 1, 6, 0},
    {"\033[<0;3;4M", 0, 1, 9, KEY_CODE_POINTER},
    // Sequences the program has no key for are dropped whole.
    {"\033[99~", 0, 1, 5, 0},
    // A run of intermediates no terminal sends is dropped at once, not held while the
    // input buffer fills up behind it.
    {"\033[                    A", 0, 1, 19, 0},
    // UTF-8: a glyph of the upper half of the code page arrives as its byte.
    {"\xe2\x94\x82", 0, 1, 3, 0x00B3}, // box vertical
    {"\xc3\xa9", 0, 1, 2, 0x0082},     // e acute
    {"\xe2\x98\xba", 0, 1, 3, 0},      // a control-range glyph: not a character to type
    {"\xe4\xb8\xad", 0, 1, 3, 0},      // outside the code page
    {"\xe2\x94", 0, 1, 0, 0},
    {"\xe2\x94", 1, 1, 1, 0},
    {"\x80", 0, 1, 1, 0},
    {"\xe2(", 0, 1, 1, 0},     // broken: the lead goes, "(" is read again
    {"\xe9", 0, 0, 1, 0x00E9}, // not UTF-8: the byte itself
};

TEST(KeyDecode, Table)
{
    for (const DecodeCase &c : decode_cases) {
        SCOPED_TRACE(testing::Message() << testing::PrintToString(std::string(c.bytes))
                                        << " complete " << c.complete << " utf8 " << c.utf8);
        uint16_t code = 0xBEEF;
        int used = keydec_next(reinterpret_cast<const unsigned char *>(c.bytes),
                               static_cast<int>(std::strlen(c.bytes)), c.complete, c.utf8, &code);
        EXPECT_EQ(used, c.want_used);
        if (used > 0) {
            EXPECT_EQ(code, c.want_code) << std::hex << code;
        }
    }
}

// Plain, Shift, Ctrl and Alt with a letter all carry that letter's scan code, so a menu
// that decides by scan code takes them alike.
TEST(KeyDecode, LetterScanCodeWhateverTheShift)
{
    for (int ch = 'a'; ch <= 'z'; ch++) {
        SCOPED_TRACE(testing::Message() << static_cast<char>(ch));
        int scan = key_code_for_char(ch) >> 8;
        const unsigned char forms[4][2] = {{static_cast<unsigned char>(ch)},
                                           {static_cast<unsigned char>(ch - 32)},
                                           {static_cast<unsigned char>(ch - 96)},
                                           {0x1B, static_cast<unsigned char>(ch)}};
        for (int f = 0; f < 4; f++) {
            // Ctrl-C is the interrupt; Ctrl-H, I, J and M are the very bytes of
            // Backspace, Tab and Enter, which a terminal cannot tell apart.
            if (f == 2 && std::strchr("chijm", ch) != nullptr) continue;
            int len = f == 3 ? 2 : 1;
            uint16_t code = 0;
            ASSERT_EQ(keydec_next(forms[f], len, 0, 1, &code), len);
            EXPECT_EQ(code >> 8, scan) << "form " << f;
        }
    }
}

// Random bytes, as a noisy line or a confused terminal might send: every call with the
// wait over takes at least one byte, so the reader can never stall on garbage.
TEST(KeyDecode, GarbageAlwaysMovesOn)
{
    std::mt19937 rng(12345);
    // Bytes weighted towards the ones that start sequences.
    static constexpr unsigned char alphabet[] = {0x1B, '[',  'O',  ';',  '1',  '5',  '~', 'A',
                                                 0xE2, 0x94, 0xC3, 0x80, 0xFF, 0x00, 'x'};
    for (int round = 0; round < 200; round++) {
        unsigned char buf[64];
        int len = 1 + static_cast<int>(rng() % sizeof buf);
        for (int i = 0; i < len; i++)
            buf[i] = rng() % 3 == 0 ? static_cast<unsigned char>(rng())
                                    : alphabet[rng() % sizeof alphabet];
        int pos = 0;
        while (pos < len) {
            uint16_t code;
            int used = keydec_next(buf + pos, len - pos, 0, round % 2, &code);
            if (used == 0) used = keydec_next(buf + pos, len - pos, 1, round % 2, &code);
            ASSERT_GE(used, 1) << "round " << round << " at " << pos;
            ASSERT_LE(used, len - pos);
            pos += used;
        }
    }
}

namespace {
struct MouseCase {
    const char *bytes;
    int complete;
    int want_used; // 0: waits for more
    uint16_t want_code;
    int want_row, want_col; // the cell of a click
};
} // namespace

// xterm's SGR reports (button; column; row from 1, M press, m release) and the old X10
// form (ESC [ M and three bytes of 32 plus button, column and row).
static constexpr MouseCase mouse_cases[] = {
    {"\033[<0;1;1M", 0, 9, KEY_CODE_POINTER, 0, 0},
    {"\033[<0;80;25M", 0, 11, KEY_CODE_POINTER, 24, 79},
    {"\033[<0;12;7M", 0, 10, KEY_CODE_POINTER, 6, 11},
    {"\033[<4;12;7M", 0, 10, KEY_CODE_POINTER, 6, 11},  // with Shift
    {"\033[<16;30;2M", 0, 11, KEY_CODE_POINTER, 1, 29}, // with Ctrl
    {"\033[<0;12;7m", 0, 10, 0, -1, -1},                // the release
    {"\033[<2;12;7M", 0, 10, 0, -1, -1},                // the right button
    {"\033[<1;12;7M", 0, 10, 0, -1, -1},                // the middle one
    {"\033[<32;12;7M", 0, 11, 0, -1, -1},               // a drag
    {"\033[<64;12;7M", 0, 11, 0, -1, -1},               // the wheel
    {"\033[<0;0;7M", 0, 9, 0, -1, -1},                  // no column 0
    {"\033[<0;12M", 0, 8, 0, -1, -1},                   // a field short
    {"\033[<0;12;7", 0, 0, 0, -1, -1},                  // the rest on its way
    {"\033[<0;12;7", 1, 9, 0, -1, -1},                  // cut short
    {"\033[M !!", 0, 6, KEY_CODE_POINTER, 0, 0},
    {"\033[M 8+", 0, 6, KEY_CODE_POINTER, 10, 23},
    {"\033[M#8+", 0, 6, 0, -1, -1}, // X10's release
    {"\033[M 8", 0, 0, 0, -1, -1},
    {"\033[M 8", 1, 5, 0, -1, -1},
};

TEST(KeyDecode, MouseReports)
{
    for (const MouseCase &c : mouse_cases) {
        SCOPED_TRACE(testing::Message()
                     << testing::PrintToString(std::string(c.bytes)) << " complete " << c.complete);
        // A planted cell shows a report that is no click leaves the last one alone.
        const unsigned char plant[] = "\033[<0;70;20M";
        uint16_t code = 0;
        ASSERT_EQ(keydec_next(plant, 11, 0, 1, &code), 11);
        code = 0xBEEF;
        int used = keydec_next(reinterpret_cast<const unsigned char *>(c.bytes),
                               static_cast<int>(std::strlen(c.bytes)), c.complete, 1, &code);
        EXPECT_EQ(used, c.want_used);
        if (used == 0) continue;
        EXPECT_EQ(code, c.want_code) << std::hex << code;
        int row, col;
        keydec_pointer_cell(&row, &col);
        if (c.want_code == KEY_CODE_POINTER) {
            EXPECT_EQ(row, c.want_row);
            EXPECT_EQ(col, c.want_col);
        } else {
            EXPECT_EQ(row, 19);
            EXPECT_EQ(col, 69);
        }
    }
}

namespace {
struct PasteCase {
    const char *bytes; // what follows ESC [ 200 ~
    int utf8;
    const char *want; // the keys' characters; '\r' for Enter, '|' for the end of the paste
};
} // namespace

static constexpr PasteCase paste_cases[] = {
    {"12.5\r13.1\r\033[201~", 1, "12.5\r13.1\r|"},
    {"1\n2\r\n3\n\n\033[201~", 1, "1\r2\r3\r\r|"}, // CR LF is one line break, LF alone one
    {"a\tb\x01\x7f\033c\033[201~", 1, "abc|"},     // other control bytes dropped, ESC too
    {"\033[A1\033[201~", 1, "[A1|"},               // no key sequences inside a paste
    {"\xc3\xa9\033[201~", 1, "\x82|"},             // UTF-8 e acute: its code page byte
    {"\xe9\033[201~", 0, "\xe9|"},
    {"q\033[201~x", 1, "q|x"}, // after the end, keys as ever
};

// Decodes bytes as the terminal platform does: keydec_paste_next inside a paste.
static std::string
paste_keys(const char *bytes, int utf8)
{
    std::string out;
    bool in_paste = true;
    const unsigned char *p = reinterpret_cast<const unsigned char *>(bytes);
    int len = static_cast<int>(std::strlen(bytes));
    while (len > 0) {
        uint16_t code = 0;
        int used = in_paste ? keydec_paste_next(p, len, 1, utf8, &code)
                            : keydec_next(p, len, 1, utf8, &code);
        if (used <= 0) return out + "<stuck>";
        p += used;
        len -= used;
        if (code == KEYDEC_PASTE_END) {
            in_paste = false;
            out += '|';
        } else if (code == KEY_CODE_ENTER) {
            out += '\r';
        } else if (code != 0) {
            out += static_cast<char>(code & 0xFF);
        }
    }
    return out;
}

TEST(KeyDecode, BracketedPaste)
{
    for (const PasteCase &c : paste_cases) {
        SCOPED_TRACE(testing::PrintToString(std::string(c.bytes)));
        EXPECT_EQ(paste_keys(c.bytes, c.utf8), c.want);
    }
}

// The end of a paste or a line break split between two reads waits for the rest, so that
// a CR LF stays one Enter and the end marker is not typed as text.
TEST(KeyDecode, PasteWaitsForTheRest)
{
    static constexpr struct {
        const char *bytes;
        int want_used;
    } cases[] = {{"\033", 0}, {"\033[20", 0}, {"\033[202", 1}, {"\r", 0}, {"\r\n", 2}, {"\rx", 1}};
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::string(c.bytes)));
        uint16_t code;
        EXPECT_EQ(keydec_paste_next(reinterpret_cast<const unsigned char *>(c.bytes),
                                    static_cast<int>(std::strlen(c.bytes)), 0, 1, &code),
                  c.want_used);
    }
}
