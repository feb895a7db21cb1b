/*
 * Converts characters between CP437 and what a terminal takes. UTF-8 is computed from the code
 * point by arithmetic, the ASCII and line-drawing forms come from constant tables, and the reverse
 * lookup searches the shared code point table. Nothing here keeps state, so the functions can be
 * called in any order.
 */
#include "platform/glyph.h"

#include <array>

#include "platform/cp437.h"

// No NUL is written after the bytes, so the caller needs the returned length.
int
glyph_utf8(uint32_t u, char *out)
{
    if (u < 0x80) {
        out[0] = static_cast<char>(u);
        return 1;
    }
    if (u < 0x800) {
        out[0] = static_cast<char>(0xC0 | u >> 6);
        out[1] = static_cast<char>(0x80 | (u & 0x3F));
        return 2;
    }
    // For example, 0x2500 splits into 0x2, 0x14 and 0x00, giving E2 94 80.
    if (u < 0x10000) {
        out[0] = static_cast<char>(0xE0 | u >> 12);
        out[1] = static_cast<char>(0x80 | (u >> 6 & 0x3F));
        out[2] = static_cast<char>(0x80 | (u & 0x3F));
        return 3;
    }
    out[0] = static_cast<char>(0xF0 | u >> 18);
    out[1] = static_cast<char>(0x80 | (u >> 12 & 0x3F));
    out[2] = static_cast<char>(0x80 | (u >> 6 & 0x3F));
    out[3] = static_cast<char>(0x80 | (u & 0x3F));
    return 4;
}

// ASCII stand-ins for the control-range glyphs (0x00-0x1F) and the upper half
// (0x80-0xFF): accented letters lose the accent, lines become + - | =, shades #.
static constexpr char ascii_low[33] = " OO*****#o#*****><|!PS-|^v><L-^v";
static constexpr char ascii_high[129] = "CueaaaaceeeiiiAA"  // 80
                                        "EaAooouuyOUcLYPf"  // 90
                                        "aiounNao?--%%!<>"  // A0
                                        "###|++++++|+++++"  // B0
                                        "++++-++++++++=++"  // C0
                                        "+++++++++++#####"  // D0
                                        "aBGpSsutFTOd8fen"  // E0
                                        "=+><()/~o..vn2# "; // F0
// Both sizes count the terminating NUL. A character lost from a table would shift every later
// lookup, so the build stops instead.
static_assert(sizeof ascii_low == 33 && sizeof ascii_high == 129);

char
glyph_ascii(int ch)
{
    // Keeps the index in range even for a negative, sign-extended char: -60 becomes 0xC4, which
    // reads ascii_high[0x44], a '-'.
    ch &= 0xFF;
    if (ch < 0x20) return ascii_low[ch];
    if (ch == 0x7F) return '^';
    if (ch < 0x80) return static_cast<char>(ch);
    return ascii_high[ch - 0x80];
}

namespace {
struct AcsMap {
    uint8_t cp437;
    char acs;
};
} // namespace
// Double lines have no VT100 form of their own and take the single ones.
static constexpr std::array<AcsMap, 60> acs_map = {{
    {0xC4, 'q'}, {0xCD, 'q'}, {0xB3, 'x'}, {0xBA, 'x'}, {0xDA, 'l'}, {0xC9, 'l'}, {0xD5, 'l'},
    {0xD6, 'l'}, {0xBF, 'k'}, {0xBB, 'k'}, {0xB8, 'k'}, {0xB7, 'k'}, {0xC0, 'm'}, {0xC8, 'm'},
    {0xD4, 'm'}, {0xD3, 'm'}, {0xD9, 'j'}, {0xBC, 'j'}, {0xBE, 'j'}, {0xBD, 'j'}, {0xC3, 't'},
    {0xCC, 't'}, {0xC6, 't'}, {0xC7, 't'}, {0xB4, 'u'}, {0xB9, 'u'}, {0xB5, 'u'}, {0xB6, 'u'},
    {0xC2, 'w'}, {0xCB, 'w'}, {0xD1, 'w'}, {0xD2, 'w'}, {0xC1, 'v'}, {0xCA, 'v'}, {0xCF, 'v'},
    {0xD0, 'v'}, {0xC5, 'n'}, {0xCE, 'n'}, {0xD8, 'n'}, {0xD7, 'n'}, {0xB0, 'a'}, {0xB1, 'a'},
    {0xB2, 'a'}, {0xDB, '0'}, {0xF8, 'f'}, {0xF1, 'g'}, {0xF3, 'y'}, {0xF2, 'z'}, {0xE3, '{'},
    {0x9C, '}'}, {0xFA, '~'}, {0xF9, '~'}, {0x07, '~'}, {0x18, '-'}, {0x1E, '-'}, {0x19, '.'},
    {0x1F, '.'}, {0x1A, '+'}, {0x10, '+'}, {0x1B, ','},
}};

char
glyph_acs(int ch)
{
    for (const AcsMap &m : acs_map)
        if (m.cp437 == (ch & 0xFF)) return m.acs;
    // No entry in the map has the letter 0, so 0 can stand for no match.
    return 0;
}

int
glyph_from_unicode(uint32_t u)
{
    // The blank is answered before the search, which starts at 1 so that 0x00 is never returned;
    // the lowest matching index wins.
    if (u == 0x20) return 0x20;
    for (int i = 1; i < 256; i++)
        if (cp437_to_unicode[i] == u) return i;
    return -1;
}
