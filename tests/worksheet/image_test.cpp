#include "worksheet/image.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/cp437.h"

// ==== The readable picture ====

// The lines of a checked-in UTF-8 text file, each decoded into code points.
static std::vector<std::vector<uint32_t>>
read_utf8_lines(const char *name)
{
    std::string path = std::string(ZORVIK_SOURCE_DIR) + "/worksheet/" + name;
    std::vector<std::vector<uint32_t>> lines;
    FILE *f = std::fopen(path.c_str(), "rb");
    if (f == nullptr) return lines;
    std::vector<uint32_t> line;
    int c;
    while ((c = std::fgetc(f)) != EOF) {
        if (c == '\n') {
            lines.push_back(line);
            line.clear();
            continue;
        }
        uint32_t cp = static_cast<uint32_t>(c);
        int more = 0;
        if ((c & 0xE0) == 0xC0) cp = c & 0x1F, more = 1;
        if ((c & 0xF0) == 0xE0) cp = c & 0x0F, more = 2;
        for (int i = 0; i < more; i++)
            cp = cp << 6 | (static_cast<uint32_t>(std::fgetc(f)) & 0x3F);
        line.push_back(cp);
    }
    std::fclose(f);
    return lines;
}

static int
cp437_byte(uint32_t cp)
{
    if (cp >= 0x20 && cp < 0x7F) return static_cast<int>(cp);
    for (int b = 0x80; b < 256; b++)
        if (cp437_to_unicode[b] == cp) return b;
    return -1;
}

TEST(WorksheetImage, StoredWordsDecodeToTheReadablePicture)
{
    auto chars = read_utf8_lines("picture.txt");
    auto attrs = read_utf8_lines("picture_attr.txt");
    ASSERT_GE(chars.size(), 25u);
    ASSERT_GE(attrs.size(), 25u);

    std::vector<Cell> cells(2100, 0xBEEF); // room past the screen shows an overlong decode
    ASSERT_EQ(scr_unpack(cells.data(), ws_image_data), 0);
    for (int i = 2000; i < 2100; i++)
        ASSERT_EQ(cells[i], 0xBEEF) << "decoded past 2000 cells";

    for (int r = 0; r < 25; r++) {
        ASSERT_EQ(chars[r].size(), 80u) << "picture row " << r;
        ASSERT_EQ(attrs[r].size(), 80u) << "attribute row " << r;
        for (int c = 0; c < 80; c++) {
            SCOPED_TRACE(testing::Message() << "row " << r << ", column " << c);
            int ch = cp437_byte(chars[r][c]);
            ASSERT_GE(ch, 0);
            ASSERT_TRUE(attrs[r][c] == '.' || attrs[r][c] == '#');
            int attr = attrs[r][c] == '#' ? 0x0F : 0x1F;
            ASSERT_EQ(cells[r * 80 + c], attr << 8 | ch);
        }
    }
    EXPECT_EQ(cells[0], 0x1FC9); // the frame's corner, bright white on blue
}

// The coding rule: a run for every four or more equal cells, never across a row end.
TEST(WorksheetImage, StoredWordsKeepTheCodingRule)
{
    ASSERT_EQ(ws_image_words, 1050);
    ASSERT_EQ(ws_image_data[0], 0x1BFF);
    ASSERT_EQ(ws_image_data[ws_image_words - 1], 0x1BFF);
    int runs = 0, literals = 0, pos = 0;
    Cell prev = 0;
    int same = 0; // equal literal cells in a row, which the rule would have made a run
    for (int i = 1; i < ws_image_words - 1; i++) {
        uint16_t w = ws_image_data[i];
        ASSERT_NE(w, 0x1BFF) << "end marker inside the image at word " << i;
        ASSERT_NE(w, 0xFFFF) << "the picture holds no cell 0x001B";
        if (w == 0x001B) {
            int count = static_cast<int16_t>(ws_image_data[i + 2]);
            EXPECT_GE(count, 4) << "run at word " << i;
            EXPECT_LE(pos % 80 + count, 80) << "run at word " << i << " crosses a row end";
            pos += count;
            runs++;
            i += 2;
            same = 0;
            continue;
        }
        same = (pos % 80 != 0 && same > 0 && w == prev) ? same + 1 : 1;
        EXPECT_LT(same, 4) << "four equal literal cells end at word " << i;
        prev = w;
        pos++;
        literals++;
    }
    EXPECT_EQ(runs, 61);
    EXPECT_EQ(literals, 865);
    EXPECT_EQ(pos, 2000);
}

// ==== The decoder ====

namespace {
struct UnpackCase {
    const char *name;
    std::vector<uint16_t> src;
    int want_rc;
    std::vector<Cell> want; // the destination's first cells afterwards
};
} // namespace

TEST(ScrUnpack, Table)
{
    const UnpackCase cases[] = {
        {"literals", {0x1BFF, 0x1F41, 0x0F42, 0x1BFF}, 0, {0x1F41, 0x0F42, 0x5555}},
        {"run", {0x1BFF, 0x001B, 0x1F20, 3, 0x1BFF}, 0, {0x1F20, 0x1F20, 0x1F20, 0x5555}},
        {"count 0 writes nothing, decoding goes on",
         {0x1BFF, 0x001B, 0x1F20, 0, 0x1F41, 0x1BFF},
         0,
         {0x1F41, 0x5555}},
        {"negative count writes nothing", {0x1BFF, 0x001B, 0x1F20, 0xFFFE, 0x1BFF}, 0, {0x5555}},
        {"0xFFFF is the cell 0x001B", {0x1BFF, 0xFFFF, 0x1BFF}, 0, {0x001B, 0x5555}},
        {"a run carries control words as cells",
         {0x1BFF, 0x001B, 0x1BFF, 1, 0x001B, 0x001B, 2, 0x1BFF},
         0,
         {0x1BFF, 0x001B, 0x001B, 0x5555}},
        {"no leading marker: refused", {0x1F41, 0x1F42, 0x1BFF}, -1, {0x5555, 0x5555}},
    };
    for (const UnpackCase &c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<Cell> dst(8, 0x5555);
        EXPECT_EQ(scr_unpack(dst.data(), c.src.data()), c.want_rc);
        for (size_t i = 0; i < c.want.size(); i++)
            EXPECT_EQ(dst[i], c.want[i]) << "cell " << i;
    }
}
