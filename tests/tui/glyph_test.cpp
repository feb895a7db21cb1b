#include "platform/glyph.h"

#include <gtest/gtest.h>
#include <set>
#include <string>

#include "platform/cp437.h"

// Fixed points of the code page (from its published chart), one or two of each kind.
TEST(Glyph, CodePageChart)
{
    struct Case {
        int ch;
        uint32_t u;
    };
    static constexpr Case cases[] = {
        {0x00, 0x0020}, {0x01, 0x263A}, {0x0F, 0x263C}, {0x1B, 0x2190}, {0x1F, 0x25BC},
        {0x41, 0x0041}, {0x7F, 0x2302}, {0x80, 0x00C7}, {0x9E, 0x20A7}, {0xB0, 0x2591},
        {0xB3, 0x2502}, {0xC9, 0x2554}, {0xCD, 0x2550}, {0xDB, 0x2588}, {0xE1, 0x00DF},
        {0xEA, 0x03A9}, {0xFA, 0x00B7}, {0xFE, 0x25A0}, {0xFF, 0x00A0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.ch);
        EXPECT_EQ(cp437_to_unicode[c.ch], c.u);
    }
}

// A glyph shown twice, or one that does not read back as its byte, is a slip in the
// table: the terminal would show one character for another.
TEST(Glyph, EveryByteHasItsOwnGlyph)
{
    std::set<uint32_t> seen;
    for (int ch = 1; ch < 256; ch++) {
        SCOPED_TRACE(testing::Message() << std::hex << ch);
        uint32_t u = cp437_to_unicode[ch];
        EXPECT_TRUE(seen.insert(u).second) << "U+" << std::hex << u << " twice";
        EXPECT_EQ(glyph_from_unicode(u), ch);
        if (ch >= 0x20 && ch < 0x7F) {
            EXPECT_EQ(u, static_cast<uint32_t>(ch));
        }
    }
    EXPECT_EQ(glyph_from_unicode(0x4E2D), -1);
}

TEST(Glyph, Utf8Encoding)
{
    struct Case {
        uint32_t u;
        const char *want;
    };
    static constexpr Case cases[] = {
        {0x41, "A"},
        {0xE9, "\xc3\xa9"},
        {0x2502, "\xe2\x94\x82"},
        {0x1F600, "\xf0\x9f\x98\x80"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.u);
        char out[4];
        int n = glyph_utf8(c.u, out);
        EXPECT_EQ(std::string(out, static_cast<size_t>(n)), c.want);
    }
}

// Without UTF-8 every byte still shows as something printable, and the box pieces the
// windows are made of keep their shape in the line-drawing set and in plain ASCII.
TEST(Glyph, FallbacksWithoutUtf8)
{
    for (int ch = 0; ch < 256; ch++) {
        SCOPED_TRACE(testing::Message() << std::hex << ch);
        char a = glyph_ascii(ch);
        EXPECT_GE(a, 0x20);
        EXPECT_LE(a, 0x7E);
        if (ch >= 0x20 && ch < 0x7F) {
            EXPECT_EQ(a, ch);
        }
    }
    struct Case {
        int ch;
        char acs, ascii;
    };
    static constexpr Case cases[] = {
        {0xDA, 'l', '+'}, {0xBF, 'k', '+'}, {0xC0, 'm', '+'}, {0xD9, 'j', '+'},
        {0xC4, 'q', '-'}, {0xB3, 'x', '|'}, {0xC9, 'l', '+'}, {0xBC, 'j', '+'},
        {0xCD, 'q', '='}, {0xBA, 'x', '|'}, {0xC5, 'n', '+'}, {0xB1, 'a', '#'},
        {0xDB, '0', '#'}, {0x18, '-', '^'}, {0x82, 0, 'e'},   {'A', 0, 'A'},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.ch);
        EXPECT_EQ(glyph_acs(c.ch), c.acs);
        EXPECT_EQ(glyph_ascii(c.ch), c.ascii);
    }
}
