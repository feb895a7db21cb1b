/*
 * Checks the worksheet's packed screen image and the decoder that unpacks it. The stored words are
 * decoded and compared cell by cell with two text files, one for characters and one for colours;
 * the words are also walked undecoded to check how they were packed. Labels and fields are then
 * looked up at fixed positions, independently of the text files. The last test feeds scr_unpack
 * short hand-made streams, which pin down the format the image tests rely on.
 */
#include "worksheet/image.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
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
    // A missing file gives no lines, which the callers' row count assertion turns into a failure.
    if (f == nullptr) return lines;
    std::vector<uint32_t> line;
    // An int, so that EOF stays distinct from the byte 0xFF.
    int c;
    while ((c = std::fgetc(f)) != EOF) {
        // A line counts only once its newline is read, so the last row of a file needs one too.
        if (c == '\n') {
            lines.push_back(line);
            line.clear();
            continue;
        }
        uint32_t cp = static_cast<uint32_t>(c);
        int more = 0;
        // The lead byte tells how many bytes follow, each adding six bits. E2 95 90 starts as 2,
        // becomes 0x95, then 0x2550. Three bytes are enough for the characters of code page 437.
        if ((c & 0xE0) == 0xC0) cp = c & 0x1F, more = 1;
        if ((c & 0xF0) == 0xE0) cp = c & 0x0F, more = 2;
        for (int i = 0; i < more; i++)
            cp = cp << 6 | (static_cast<uint32_t>(std::fgetc(f)) & 0x3F);
        line.push_back(cp);
    }
    std::fclose(f);
    return lines;
}

// Searches the decoding table backwards: 0x2554 gives 0xC9. Control codes and characters outside
// the upper half and printable ASCII give -1, which the caller asserts against.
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
    // The decoder is given no destination size, so only these untouched cells can prove that it
    // stopped at 2000.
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
            // The attribute file has one mark per cell: '#' for a field cell, '.' for the rest.
            // The attribute goes in the high byte, so 0x1F with character 0xC9 makes 0x1FC9.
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
        // A literal 0x001B would open a run, so the format writes that cell as 0xFFFF.
        ASSERT_NE(w, 0xFFFF) << "the picture holds no cell 0x001B";
        if (w == 0x001B) {
            // A run takes three words: 0x001B, the cell, the count. The count is signed, so 0xFFFE
            // reads as -2 and fails the check below.
            int count = static_cast<int16_t>(ws_image_data[i + 2]);
            EXPECT_GE(count, 4) << "run at word " << i;
            // At column 78 a run of 4 would reach 82 and fail.
            EXPECT_LE(pos % 80 + count, 80) << "run at word " << i << " crosses a row end";
            pos += count;
            runs++;
            i += 2;
            same = 0;
            continue;
        }
        // Counting restarts at column 0 because runs may not cross rows: three equal cells at the
        // end of a row and a fourth on the next are rightly literals.
        same = (pos % 80 != 0 && same > 0 && w == prev) ? same + 1 : 1;
        EXPECT_LT(same, 4) << "four equal literal cells end at word " << i;
        prev = w;
        pos++;
        literals++;
    }
    // The totals agree with the word count: 61 runs of three words, 865 literals and two markers
    // make 1050.
    EXPECT_EQ(runs, 61);
    EXPECT_EQ(literals, 865);
    EXPECT_EQ(pos, 2000);
}

// The characters of len cells from (row, col).
static std::string
text_at(const std::vector<Cell> &cells, int row, int col, size_t len)
{
    std::string t;
    // Drops the attribute and keeps the raw code page 437 byte, so frame characters compare with
    // \x literals.
    for (size_t i = 0; i < len; i++)
        t += static_cast<char>(cells[row * 80 + col + static_cast<int>(i)] & 0xFF);
    return t;
}

// The labels and fields where the worksheet's users and its display expect them, checked
// on the decoded words: the readable picture could carry a slip of its own.
TEST(WorksheetImage, LabelsAndFieldsStandWhereTheyBelong)
{
    // Must hold the full 2000 cells, as the decoder writes without knowing the size.
    std::vector<Cell> cells(2000);
    ASSERT_EQ(scr_unpack(cells.data(), ws_image_data), 0);

    struct Label {
        int row, col;
        const char *text;
    };
    const Label labels[] = {
        {0, 29, "  Zorvik Spreadsheet "},
        {2, 4, "Specification Limits..."},
        {2, 42, "Process Summary Statistics..."},
        {3, 43, "Input Filename:"},
        {4, 4, "Lower:"},
        {4, 21, "Upper:"},
        {4, 46, "Sample Size:"},
        {5, 47, "Mean Value:"},
        {6, 11, "Target:"},
        {6, 43, "Std. Deviation:"},
        {10, 4, "Capability Indices..."},
        {10, 42, "Approximate Lower Bounds on Cpm"},
        {12, 10, "American  Cp  ="},
        {12, 42, "Desired Alpha Level ="},
        {13, 10, "American  Cpk ="},
        {14, 10, "Taguchi's Cpm ="},
        {14, 42, "Approx. Lower Bound ="},
        {18, 4, "Simulated Significance Level of"},
        {18, 42, "Usage of Keys..."},
        {19, 13, "as a Lower Bound on Cpm"},
        {19, 45, "Escape key => Return to Menus"},
        {20, 45, "Arrow keys => Move between"},
        {21, 4, "Number Monte-Carlo Replic="},
        {21, 59, "Entry Fields"},
        {22, 4, "Observed Fraction < Bound="},
        {22, 44, "Number Keys => Change Values"},
    };
    for (const Label &l : labels) {
        SCOPED_TRACE(l.text);
        // Blanks inside a label count as well, so their colour is checked along with the letters.
        size_t len = std::strlen(l.text);
        EXPECT_EQ(text_at(cells, l.row, l.col, len), l.text);
        for (size_t i = 0; i < len; i++)
            EXPECT_EQ(cells[l.row * 80 + l.col + static_cast<int>(i)] >> 8, 0x1F);
    }

    // Fields: bright white on black between two cells of the picture's own colour, blank
    // but for the points drawn in advance.
    struct Field {
        int row, col, width;
        const char *text;
    };
    const Field fields[] = {
        {3, 59, 8, "        "},    {4, 10, 9, "         "},   {4, 27, 9, "         "},
        {4, 59, 4, "    "},        {5, 59, 10, "          "}, {6, 18, 10, "          "},
        {6, 59, 10, "          "}, {12, 26, 6, "  .   "},     {12, 64, 7, "       "},
        {13, 26, 6, "  .   "},     {14, 26, 6, "  .   "},     {14, 64, 6, "  .   "},
        {19, 4, 8, "        "},    {21, 31, 5, "     "},      {22, 31, 5, " .   "},
    };
    int field_cells = 0;
    for (const Field &f : fields) {
        SCOPED_TRACE(testing::Message() << "field at " << f.row << ", " << f.col);
        EXPECT_EQ(text_at(cells, f.row, f.col, static_cast<size_t>(f.width)), f.text);
        for (int i = 0; i < f.width; i++)
            EXPECT_EQ(cells[f.row * 80 + f.col + i] >> 8, 0x0F) << "cell " << i;
        // The neighbours pin the width: a field one cell too wide would have a dark cell here.
        EXPECT_EQ(cells[f.row * 80 + f.col - 1] >> 8, 0x1F);
        EXPECT_EQ(cells[f.row * 80 + f.col + f.width] >> 8, 0x1F);
        // Adds up to 109 cells; an equal count of dark cells over the screen rules out a stray
        // one.
        field_cells += f.width;
    }
    int dark = 0;
    for (Cell c : cells)
        dark += c >> 8 == 0x0F;
    EXPECT_EQ(dark, field_cells); // no other cell is on black

    // The bottom row: the frame, broken by the shadows of the two lower boxes.
    std::string bottom = text_at(cells, 24, 0, 80);
    // The pieces are 5, 34, 4, 34 and 3 characters, 80 in all.
    std::string want = "\xC8\xCD\xCD\xCD\xC0" + std::string(34, '\xC4') + "\xD9\xCD\xCD\xC0" +
                       std::string(34, '\xC4') + "\xD9\xCD\xBC";
    EXPECT_EQ(bottom, want);
}

// ==== The decoder ====

namespace {
struct UnpackCase {
    const char *name;
    std::vector<uint16_t> src;
    int want_rc;
    // A closing 0x5555 is the filler, showing that decoding wrote no further.
    std::vector<Cell> want; // the destination's first cells afterwards
};
} // namespace

TEST(ScrUnpack, Table)
{
    // In the run case 0x001B, 0x1F20, 3 yields three cells of 0x1F20. The word after 0x001B is
    // taken as it stands, so even the end marker 0x1BFF can be a run's cell without ending the
    // stream.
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
        // Twice the longest expected result, so a small overrun lands in filler instead of past
        // the buffer.
        std::vector<Cell> dst(8, 0x5555);
        EXPECT_EQ(scr_unpack(dst.data(), c.src.data()), c.want_rc);
        for (size_t i = 0; i < c.want.size(); i++)
            EXPECT_EQ(dst[i], c.want[i]) << "cell " << i;
    }
}
