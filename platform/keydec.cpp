#include "platform/keydec.h"

#include "platform/glyph.h"
#include "base/keys.h"

// Longest parameter and intermediate run we accept in a CSI or SS3 sequence before
// calling it garbage; the platform holds no more than this while it waits for the rest.
constexpr int MAX_PARAMS = 16;

// A single byte below 128 other than ESC.
static uint16_t
plain_key(int b)
{
    switch (b) {
    case 0x00:
        return 0x0300; // Ctrl-@ is Ctrl-2 on the PC
    case 0x7F:
        return KEY_CODE_BACKSPACE;
    case 0x1C:
        return 0x2B1C; // Ctrl-Backslash
    case 0x1D:
        return 0x1B1D; // Ctrl-]
    case 0x1E:
        return 0x071E; // Ctrl-^ (Ctrl-6)
    case 0x1F:
        return 0x0C1F; // Ctrl-_ (Ctrl-minus)
    default:
        return key_code_for_char(b);
    }
}

// The key of a "CSI n ~" sequence (also "^", "@" and "$" from rxvt), or 0.
static uint16_t
tilde_key(int n)
{
    switch (n) {
    case 1:
    case 7:
        return KEY_CODE_HOME;
    case 2:
        return 0x5200; // Insert
    case 3:
        return KEY_CODE_DELETE;
    case 4:
    case 8:
        return KEY_CODE_END;
    case 5:
        return KEY_CODE_PGUP;
    case 6:
        return KEY_CODE_PGDN;
    case 23:
        return 0x8500; // F11
    case 24:
        return 0x8600; // F12
    default:
        break;
    }
    if (n >= 11 && n <= 15) return key_code_fn(n - 10);
    if (n >= 17 && n <= 21) return key_code_fn(n - 11);
    return 0;
}

// The key of a final byte shared by the CSI and SS3 forms (modifiers ignored), or 0.
static uint16_t
final_key(int f)
{
    switch (f) {
    case 'A':
    case 'a': // rxvt's shifted arrows
        return KEY_CODE_UP;
    case 'B':
    case 'b':
        return KEY_CODE_DOWN;
    case 'C':
    case 'c':
        return KEY_CODE_RIGHT;
    case 'D':
    case 'd':
        return KEY_CODE_LEFT;
    case 'H':
        return KEY_CODE_HOME;
    case 'F':
        return KEY_CODE_END;
    case 'P':
    case 'Q':
    case 'R':
    case 'S':
        return key_code_fn(f - 'P' + 1);
    default:
        return 0;
    }
}

namespace {
// A key of the cursor block or a function key as the PC keyboard gives it with Ctrl or
// Alt held: the scan codes of their own that the editors refuse and the menus ignore.
struct ModKey {
    uint8_t scan, ctrl, alt;
};
} // namespace
static constexpr ModKey mod_keys[] = {
    {SC_LEFT, 0x73, 0x9B}, {SC_RIGHT, 0x74, 0x9D},  {SC_UP, 0x8D, 0x98},   {SC_DOWN, 0x91, 0xA0},
    {SC_HOME, 0x77, 0x97}, {SC_END, 0x75, 0x9F},    {SC_PGUP, 0x84, 0x99}, {SC_PGDN, 0x76, 0xA1},
    {0x52, 0x92, 0xA2},    {SC_DELETE, 0x93, 0xA3},
};

// The key with the terminal's modifier parameter m (1 + Shift 1, Alt 2, Ctrl 4): Alt goes
// before Ctrl before Shift, as on the PC; Shift leaves the cursor block as it is.
static uint16_t
with_modifiers(uint16_t code, int m)
{
    if (m < 2 || (code & 0xFF) != 0) return code;
    int bits = m - 1, scan = code >> 8;
    if (scan >= SC_F1 && scan <= SC_F10) {
        int base = bits & 2 ? 0x68 : bits & 4 ? 0x5E : 0x54; // Alt, Ctrl, Shift F1
        return static_cast<uint16_t>((base + scan - SC_F1) << 8);
    }
    for (const ModKey &k : mod_keys)
        if (k.scan == scan) {
            if (bits & 2) return static_cast<uint16_t>(k.alt << 8);
            if (bits & 4) return static_cast<uint16_t>(k.ctrl << 8);
        }
    return code;
}

static int pointer_row = -1, pointer_col = -1; // the cell of the last click decoded

void
keydec_pointer_cell(int *row_out, int *col_out)
{
    *row_out = pointer_row;
    *col_out = pointer_col;
}

// Button bits b of a mouse report (x and y from 1): a press of the first button, with or
// without Shift, Alt or Ctrl (bits 4, 8, 16), is a click; release (3 in the old form),
// motion (32) and the wheel (64 and up) are not.
static uint16_t
mouse_key(int b, int x, int y)
{
    if ((b & ~(4 | 8 | 16)) != 0 || x < 1 || y < 1) return 0;
    pointer_row = y - 1;
    pointer_col = x - 1;
    return KEY_CODE_POINTER;
}

// ESC [ < b ; x ; y M (press) or m (release), from i = 3.
static int
decode_sgr_mouse(const unsigned char *buf, int len, int complete, uint16_t *code_out)
{
    int p[3] = {0, 0, 0}; // b, x, y
    int field = 0;
    int i = 3;
    for (; i < len && ((buf[i] >= '0' && buf[i] <= '9') || buf[i] == ';'); i++) {
        if (buf[i] == ';') {
            field++;
        } else if (field < 3 && p[field] < 10000) {
            p[field] = p[field] * 10 + (buf[i] - '0');
        }
        if (i - 2 > MAX_PARAMS) return i; // garbage: drop what we have
    }
    if (i == len) return complete ? len : 0;
    if (buf[i] == 'M' && field == 2) *code_out = mouse_key(p[0], p[1], p[2]);
    return i + 1;
}

// ESC [ ...: parameters, intermediates and a final byte.
static int
decode_csi(const unsigned char *buf, int len, int complete, uint16_t *code_out)
{
    *code_out = 0;
    if (len == 2) {
        if (!complete) return 0;
        *code_out = key_code_alt('[');
        return 2;
    }
    if (buf[2] == '[') { // Linux console F1 to F5: ESC [ [ A to E
        if (len == 3) return complete ? 3 : 0;
        if (buf[3] >= 'A' && buf[3] <= 'E') *code_out = key_code_fn(buf[3] - 'A' + 1);
        return 4;
    }
    if (buf[2] == '<') return decode_sgr_mouse(buf, len, complete, code_out);
    if (buf[2] == 'M') { // the old mouse report: three bytes of 32 plus b, x and y
        if (len < 6) return complete ? len : 0;
        *code_out = mouse_key(buf[3] - 32, buf[4] - 32, buf[5] - 32);
        return 6;
    }
    int i = 2;
    int n = 0;         // first numeric parameter
    int m = 0;         // second one: the modifiers
    int field = 0;     // which parameter the digits belong to
    bool plain = true; // no private marker such as "<" or "?"
    while (i < len && buf[i] >= 0x30 && buf[i] <= 0x3F) {
        int b = buf[i];
        if (b >= '0' && b <= '9') {
            if (field == 0 && n < 1000) n = n * 10 + (b - '0');
            if (field == 1 && m < 1000) m = m * 10 + (b - '0');
        } else if (b == ';' || b == ':') {
            field++;
        } else {
            plain = false;
        }
        if (++i - 2 > MAX_PARAMS) return i; // garbage: drop what we have
    }
    while (i < len && buf[i] >= 0x20 && buf[i] <= 0x2F && buf[i] != '$')
        if (++i - 2 > MAX_PARAMS) return i; // a run no terminal sends: drop it
    if (i == len) return complete ? len : 0;
    int f = buf[i];
    if (f < 0x40 || f > 0x7E) {
        if (f != '$') return i; // malformed; the byte starts a key of its own
    }
    if (!plain) return i + 1;
    if (f == '~' && n == 200 && field == 0)
        *code_out = KEYDEC_PASTE_BEGIN;
    else if (f == '~' || f == '^' || f == '@' || f == '$')
        *code_out = with_modifiers(tilde_key(n), m);
    else if (f == 'Z')
        *code_out = SC_TAB << 8; // Shift-Tab
    else
        *code_out = with_modifiers(final_key(f), m);
    return i + 1;
}

// ESC O ...: an optional modifier, then one final byte.
static int
decode_ss3(const unsigned char *buf, int len, int complete, uint16_t *code_out)
{
    *code_out = 0;
    if (len == 2) {
        if (!complete) return 0;
        *code_out = key_code_alt('O');
        return 2;
    }
    int i = 2;
    int m = 0; // a modifier some terminals put before the final byte
    while (i < len && ((buf[i] >= '0' && buf[i] <= '9') || buf[i] == ';')) {
        if (buf[i] == ';')
            m = 0;
        else if (m < 1000)
            m = m * 10 + (buf[i] - '0');
        if (++i - 2 > MAX_PARAMS) return i;
    }
    if (i == len) return complete ? len : 0;
    int f = buf[i];
    if (f < 0x40 || f > 0x7E) return i; // malformed; the byte starts a key of its own
    if (f == 'M')
        *code_out = KEY_CODE_ENTER; // keypad Enter
    else if (f >= 'j' && f <= 'y')
        *code_out = key_code_for_char("*+,-./0123456789"[f - 'j']); // keypad, application mode
    else
        *code_out = with_modifiers(final_key(f), m);
    return i + 1;
}

// A UTF-8 sequence starting with byte buf[0] >= 0x80.
static int
decode_utf8(const unsigned char *buf, int len, int complete, uint16_t *code_out)
{
    *code_out = 0;
    int b = buf[0];
    int need;
    uint32_t u;
    if (b >= 0xC2 && b <= 0xDF) {
        need = 2;
        u = b & 0x1F;
    } else if (b >= 0xE0 && b <= 0xEF) {
        need = 3;
        u = b & 0x0F;
    } else if (b >= 0xF0 && b <= 0xF4) {
        need = 4;
        u = b & 0x07;
    } else {
        return 1; // a stray continuation byte or an invalid lead
    }
    for (int i = 1; i < need; i++) {
        if (i == len) return complete ? 1 : 0;
        if ((buf[i] & 0xC0) != 0x80) return 1; // broken: the lead goes, the rest is reread
        u = u << 6 | (buf[i] & 0x3F);
    }
    int ch = glyph_from_unicode(u);
    if (ch >= 0x80) *code_out = static_cast<uint16_t>(ch);
    return need;
}

int
keydec_next(const unsigned char *buf, int len, int complete, int utf8, uint16_t *code_out)
{
    *code_out = 0;
    if (len <= 0) return 0;
    int b = buf[0];
    if (b >= 0x80) {
        if (utf8) return decode_utf8(buf, len, complete, code_out);
        *code_out = static_cast<uint16_t>(b);
        return 1;
    }
    if (b != 0x1B) {
        *code_out = plain_key(b);
        return 1;
    }
    if (len == 1) {
        if (!complete) return 0;
        *code_out = KEY_CODE_ESC;
        return 1;
    }
    int c = buf[1];
    if (c == '[') return decode_csi(buf, len, complete, code_out);
    if (c == 'O') return decode_ss3(buf, len, complete, code_out);
    if (c >= 0x20 && c < 0x7F) { // Alt with a printable key
        *code_out = key_code_alt(c);
        return 2;
    }
    // ESC before another ESC, a control byte or a high byte: Escape on its own.
    *code_out = KEY_CODE_ESC;
    return 1;
}

int
keydec_paste_next(const unsigned char *buf, int len, int complete, int utf8, uint16_t *code_out)
{
    static constexpr unsigned char END[] = "\033[201~";
    constexpr int END_LEN = sizeof END - 1;
    *code_out = 0;
    if (len <= 0) return 0;
    int b = buf[0];
    if (b == 0x1B) {
        int k = 0;
        while (k < len && k < END_LEN && buf[k] == END[k])
            k++;
        if (k == END_LEN) {
            *code_out = KEYDEC_PASTE_END;
            return END_LEN;
        }
        if (k == len && !complete) return 0; // the end may be on its way
        return 1;                            // an ESC in the text: a control byte, dropped
    }
    if (b == '\r' || b == '\n') {
        if (b == '\r' && len == 1 && !complete) return 0; // a LF may follow
        *code_out = KEY_CODE_ENTER;
        return b == '\r' && len > 1 && buf[1] == '\n' ? 2 : 1;
    }
    if (b < 0x20 || b == 0x7F) return 1;
    if (b >= 0x80) {
        if (utf8) return decode_utf8(buf, len, complete, code_out);
        *code_out = static_cast<uint16_t>(b);
        return 1;
    }
    *code_out = key_code_for_char(b);
    return 1;
}
