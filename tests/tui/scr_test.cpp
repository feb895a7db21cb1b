/*
 * Exercises the screen layer against a fake 80 by 25 text page: printing, teletype output,
 * clearing, rectangle copies, scrolling, recolouring, cursor handling and a few system queries. A
 * test places the cursor or plants cells in plat_screen, makes a call, then reads the result back
 * through the fake_ helpers and variables. That fake state is global, so the fixture resets it
 * before each test, and loops that need a fresh page reset or refill it themselves. Cells are
 * compared as 16-bit values, which catches a wrong colour as well as a wrong character.
 */
#include "tui/scr.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "tests/fake_platform.h"

namespace {
class ScrTest : public testing::Test {
  protected:
    void SetUp() override
    {
        fake_reset();
    }
};
} // namespace

// Every cell different, so a cell moved to the wrong place shows.

static uint16_t
cell(int ch, int attr)
{
    // The glyph goes in the low byte and the attribute in the high byte, as in plat_screen:
    // cell('A', 0x1E) is 0x1E41. The shift binds tighter than the OR, so no inner brackets are
    // needed.
    return static_cast<uint16_t>(ch | attr << 8);
}

// The expected byte holds the foreground in bits 0 to 3, the background in bits 4 to 6 and blink
// in bit 7. For fg 20 on bg 1 that is 4 | 0x10 | 0x80 = 0x94; for bg 9, 9 & 7 leaves 1.
struct AttrCase {
    int fg, bg, want;
};
// clang-format off
static constexpr AttrCase attr_cases[] = {
    {7, 1, 0x17},
    {15, 0, 0x0F},
    {20, 1, 0x94}, // 16 to 31: colour fg - 16, blinking
    {31, 7, 0xFF},
    {14, 9, 0x1E}, // only the low three bits of the background count
};
// clang-format on

TEST(ScrAttr, ForegroundBlinkAndBackground)
{
    for (const AttrCase &c : attr_cases) {
        SCOPED_TRACE(testing::Message() << "fg " << c.fg << " bg " << c.bg);
        EXPECT_EQ(scr_attr(c.fg, c.bg), c.want);
    }
}

TEST_F(ScrTest, PrintfTabGoesToTheNextMultipleOfEight)
{
    // a_col is where the A after the tab must land. A tab typed on a stop still moves a full eight
    // columns (8 to 16), while from 15 it moves just one.
    struct Case {
        int col, a_col;
    };
    static constexpr Case cases[] = {{3, 8}, {8, 16}, {0, 8}, {15, 16}};
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "from column " << c.col);
        fake_reset();
        fake_fill_pattern();
        cursor_set(2, c.col);
        ASSERT_EQ(scr_printf(1, 14, 1, "\tA"), 0);
        // The columns a tab passes over are written as blanks in the call's colours, not merely
        // skipped, so the pattern beneath must be gone.
        for (int col = c.col; col < c.a_col; col++)
            EXPECT_EQ(fake_cell(2, col), cell(' ', 0x1E)) << "column " << col;
        EXPECT_EQ(fake_cell(2, c.a_col), cell('A', 0x1E));
        // The pattern must survive right after the A: printing clears nothing beyond its own text.
        EXPECT_NE(fake_cell(2, c.a_col + 1) & 0xFF, ' ');
        EXPECT_EQ(fake_cursor_row, 2);
        EXPECT_EQ(fake_cursor_col, c.a_col + 1);
    }
}

TEST_F(ScrTest, PrintfLineFeedReturnsToColumnZeroAndScrollsAtTheBottom)
{
    // Starting at column 10 tells a return to column 0 apart from a plain move down, which would
    // put "cd" at column 12.
    cursor_set(5, 10);
    scr_printf(1, 7, 0, "ab\ncd");
    EXPECT_EQ(fake_row_text(5, 10, 2), "ab");
    EXPECT_EQ(fake_row_text(6, 0, 2), "cd");
    EXPECT_EQ(fake_cursor_row, 6);
    EXPECT_EQ(fake_cursor_col, 2);

    fake_reset();
    fake_fill_pattern();
    // Sampled before the scroll, because this cell must turn up one row higher, on row 0,
    // afterwards.
    uint16_t row1 = fake_cell(1, 40);
    cursor_set(24, 0);
    scr_printf(1, 7, 0, "x\ny");
    EXPECT_EQ(fake_cell(0, 40), row1); // the page moved up one line
    EXPECT_EQ(fake_cell(23, 0) & 0xFF, 'x');
    EXPECT_EQ(fake_cell(24, 0) & 0xFF, 'y');
    // Takes the 79 columns to the right of the y: the line that scrolled in must be blank all the
    // way across.
    EXPECT_EQ(fake_row_text(24, 1), std::string(79, ' '));
    EXPECT_EQ(fake_cursor_row, 24);
    EXPECT_EQ(fake_cursor_col, 1);
}

TEST_F(ScrTest, PrintfModes)
{
    // Interpreting: bytes 128 to 255 go to the teletype and keep the colours on screen.
    plat_screen[3 * 80] = cell('.', 0x4E);
    cursor_set(3, 0);
    scr_printf(1, 7, 1, "%c%s", 0xB3, "z");
    EXPECT_EQ(fake_cell(3, 0), cell(0xB3, 0x4E));
    EXPECT_EQ(fake_cell(3, 1), cell('z', 0x17));

    // Raw: every byte a glyph in the colours, the line feed included.
    cursor_set(4, 0);
    // Line feed and tab each take one cell here, so four bytes fill columns 0 to 3 and the cursor
    // stops at column 4 of the same row.
    scr_printf(0, 7, 1, "a\n\tb");
    EXPECT_EQ(fake_cell(4, 0), cell('a', 0x17));
    EXPECT_EQ(fake_cell(4, 1), cell(10, 0x17));
    EXPECT_EQ(fake_cell(4, 2), cell(9, 0x17));
    EXPECT_EQ(fake_cell(4, 3), cell('b', 0x17));
    EXPECT_EQ(fake_cursor_row, 4);
    EXPECT_EQ(fake_cursor_col, 4);
}

TEST_F(ScrTest, TeletypeControlsAndWrap)
{
    // An attribute that no call here passes in; finding it again under the Q shows that teletype
    // output changes only the character byte.
    plat_screen[7 * 80 + 79] = cell('.', 0x2A);
    cursor_set(7, 79);
    scr_teletype('Q');
    EXPECT_EQ(fake_cell(7, 79), cell('Q', 0x2A)); // keeps the cell's attribute
    EXPECT_EQ(fake_cursor_row, 8);
    EXPECT_EQ(fake_cursor_col, 0);

    cursor_set(8, 5);
    scr_teletype(8);
    EXPECT_EQ(fake_cursor_col, 4);
    scr_teletype('\r');
    EXPECT_EQ(fake_cursor_col, 0);
    scr_teletype(8); // not left of column 0
    EXPECT_EQ(fake_cursor_col, 0);
    scr_teletype('\n');
    EXPECT_EQ(fake_cursor_row, 9);
    EXPECT_EQ(fake_cursor_col, 0);
    // The bell is counted as a beep and must neither draw a glyph nor move the cursor.
    scr_teletype(7);
    EXPECT_EQ(fake_beeps, 1);
    EXPECT_EQ(fake_cursor_row, 9);
    EXPECT_EQ(fake_cursor_col, 0);
}

TEST_F(ScrTest, TeletypeScrollKeepsTheAttributeUnderTheCursor)
{
    plat_screen[24 * 80 + 6] = cell('w', 0x3C);
    cursor_set(24, 6);
    // A teletype line feed moves down without returning the carriage, so the cursor stays in
    // column 6, unlike the newline in scr_printf and con_printf. The row that scrolls in takes the
    // attribute found under the cursor, 0x3C, across its whole width.
    scr_teletype('\n');
    EXPECT_EQ(fake_cursor_row, 24);
    EXPECT_EQ(fake_cursor_col, 6);
    EXPECT_EQ(fake_cell(23, 6), cell('w', 0x3C));
    for (int c = 0; c < 80; c++)
        ASSERT_EQ(fake_cell(24, c), cell(' ', 0x3C)) << "column " << c;
}

TEST_F(ScrTest, ConsolePrintfTypesAndLogs)
{
    cursor_set(10, 3);
    // The result is the number of characters after formatting: two digits, the newline and four
    // letters make 7.
    EXPECT_EQ(con_printf("%d\nnext", 42), 7);
    EXPECT_EQ(fake_row_text(10, 3, 2), "42");
    EXPECT_EQ(fake_row_text(11, 0, 4), "next"); // the newline also returns the carriage
    EXPECT_EQ(fake_console(), "42\nnext");
    // Tabs stop every 8 columns, as the console shows the reminders.
    con_printf("\n\tYou\tx");
    // The text has 17 columns: eight blanks, You in columns 8 to 10, then blanks up to the next
    // stop at 16, where the x stands.
    EXPECT_EQ(fake_row_text(12, 0, 17), "        You     x");
}

TEST_F(ScrTest, ClearToEndBlanksFromTheCursor)
{
    // cells is what remains of the 2000 from the cursor on: at (23, 70) the offset is 23 * 80 + 70
    // = 1910, which leaves 90.
    struct Case {
        int row, col, cells;
    };
    static constexpr Case cases[] = {{24, 0, 80}, {24, 79, 1}, {23, 70, 90}, {0, 0, 2000}};
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "at " << c.row << "," << c.col);
        fake_reset();
        fake_fill_pattern();
        cursor_set(c.row, c.col);
        ASSERT_EQ(scr_clear_to_end(2, 0), 0);
        int start = c.row * 80 + c.col;
        for (int k = 0; k < 2000; k++) {
            bool blanked = k >= start && k < start + c.cells;
            // Comparing both ways also fails if a cell before the cursor was blanked. This relies
            // on the fill pattern holding no blank with attribute 0x02.
            ASSERT_EQ(plat_screen[k] == cell(' ', 0x02), blanked) << "cell " << k;
        }
        EXPECT_EQ(fake_cursor_row, c.row);
        EXPECT_EQ(fake_cursor_col, c.col);
    }
}

TEST_F(ScrTest, PutAndWriteCharacters)
{
    fake_fill_pattern();
    uint16_t before = fake_cell(6, 2);
    cursor_set(6, 2);
    scr_put_chars(3, '#');
    // scr_put_chars replaces the low byte and keeps each cell's attribute, whereas scr_put_cells
    // below writes both, here 0x21 for colour 1 on 2.
    EXPECT_EQ(fake_cell(6, 2), static_cast<uint16_t>((before & 0xFF00) | '#'));
    EXPECT_EQ(fake_row_text(6, 2, 3), "###");
    scr_put_cells(2, '=', 1, 2);
    EXPECT_EQ(fake_cell(6, 3), cell('=', 0x21));
    EXPECT_EQ(fake_cursor_col, 2); // neither moves the cursor

    scr_puts_at("\x01hi", 15, 4, 12, 77);
    EXPECT_EQ(fake_cell(12, 77), cell(1, 0x4F)); // a control byte shows as its glyph
    EXPECT_EQ(fake_row_text(12, 78, 2), "hi");
    EXPECT_EQ(fake_cursor_row, 12); // scr_write_char does not wrap
    // Column 80 is one past the last: the cursor counts on instead of wrapping. Code that prints
    // after scr_puts_at has to place the cursor again first.
    EXPECT_EQ(fake_cursor_col, 80);
    // What runs past the last column is not shown on the next row either.
    uint16_t next_row = fake_cell(13, 0);
    scr_puts_at("abcdef", 15, 4, 12, 77);
    EXPECT_EQ(fake_row_text(12, 77, 3), "abc");
    EXPECT_EQ(fake_cell(13, 0), next_row);
    // The cursor advances for the three characters that were not shown as well: 77 + 6 = 83.
    EXPECT_EQ(fake_cursor_col, 83);
}

TEST_F(ScrTest, SaveAndRestoreRectangles)
{
    fake_fill_pattern();
    static Cell full[2000];
    uint16_t copy[2000];
    std::memcpy(copy, plat_screen, sizeof copy);
    ASSERT_EQ(scr_save_rect(0, 0, 24, 79, full), 0);
    EXPECT_EQ(std::memcmp(full, plat_screen, sizeof copy), 0);
    ASSERT_EQ(scr_restore_rect(0, 0, 24, 79, full), 0);
    EXPECT_EQ(std::memcmp(copy, plat_screen, sizeof copy), 0);

    Cell buf[16];
    // A guard behind the 3 * 5 = 15 cells of the rectangle; a save that writes one cell too many
    // would overwrite it.
    buf[15] = 0xBEEF;
    ASSERT_EQ(scr_save_rect(4, 10, 6, 14, buf), 0);
    // Both corners are inclusive and the buffer is packed row by row at the rectangle's own width:
    // cell 7 is row 4 + 1, column 10 + 2.
    for (int k = 0; k < 15; k++)
        EXPECT_EQ(buf[k], fake_cell(4 + k / 5, 10 + k % 5)) << "cell " << k;
    EXPECT_EQ(buf[15], 0xBEEF);

    // Put the 3 by 5 cells somewhere else: exactly those 15 cells change.
    std::memcpy(copy, plat_screen, sizeof copy);
    scr_restore_rect(20, 70, 22, 74, buf);
    for (int k = 0; k < 2000; k++) {
        int r = k / 80, c = k % 80;
        bool inside = r >= 20 && r <= 22 && c >= 70 && c <= 74;
        uint16_t want = inside ? buf[(r - 20) * 5 + c - 70] : copy[k];
        ASSERT_EQ(plat_screen[k], want) << r << "," << c;
    }

    // The byte-offset copy: offset 2 * (row * 80 + col).
    Cell two[2];
    // The first argument counts cells but the second counts bytes: cell 3 * 80 + 79 = 319 is at
    // byte 638. The copy is linear, so the second cell comes from the start of the next row.
    scr_save(2, 2 * (3 * 80 + 79), two);
    EXPECT_EQ(two[0], fake_cell(3, 79));
    EXPECT_EQ(two[1], fake_cell(4, 0));
}

TEST_F(ScrTest, SwapRectExchanges)
{
    fake_fill_pattern();
    Cell buf[6] = {1, 2, 3, 4, 5, 6};
    Cell before[6];
    scr_save_rect(10, 20, 11, 22, before);
    // After the swap the buffer must hold what the screen showed, so the same call made again
    // would undo it. The two corners checked are the first and last of the 2 by 3 cells.
    ASSERT_EQ(scr_swap_rect(10, 20, 11, 22, buf), 0);
    EXPECT_EQ(fake_cell(10, 20), 1);
    EXPECT_EQ(fake_cell(11, 22), 6);
    EXPECT_EQ(std::memcmp(buf, before, sizeof buf), 0);
}

// Arguments that scr_scroll_rect must refuse. The rectangle has bottom - top + 1 rows and lines
// may not exceed that: rows 5 to 7 are three, so 4 is too many. down is 0 for up and 1 for down.
struct ScrollCase {
    const char *what;
    int lines, top, left, bottom, right, down;
    int want;
};
static constexpr ScrollCase bad_scrolls[] = {
    {"two lines on one row", 2, 5, 0, 5, 10, 0, -1},
    {"more lines than rows", 4, 5, 0, 7, 10, 0, -1},
    {"negative lines", -1, 5, 0, 7, 10, 0, -1},
    {"left beyond right", 1, 5, 11, 7, 10, 0, -1},
    {"right off the screen", 1, 5, 0, 7, 80, 0, -1},
    {"negative left", 1, 5, -1, 7, 10, 0, -1},
    {"bottom off the screen", 1, 20, 0, 25, 10, 1, -1},
    {"top below bottom", 1, 8, 0, 7, 10, 1, -1},
};

TEST_F(ScrTest, ScrollRectRefusesImpossibleRectangles)
{
    for (const ScrollCase &c : bad_scrolls) {
        SCOPED_TRACE(c.what);
        fake_fill_pattern();
        uint16_t copy[2000];
        std::memcpy(copy, plat_screen, sizeof copy);
        EXPECT_EQ(scr_scroll_rect(c.lines, 7, 0, c.top, c.left, c.bottom, c.right, c.down), c.want);
        // A refusal must come before anything is drawn, so the whole page is compared.
        EXPECT_EQ(std::memcmp(copy, plat_screen, sizeof copy), 0);
    }
}

TEST_F(ScrTest, ScrollRectMovesAndBlanks)
{
    fake_fill_pattern();
    static uint16_t copy[2000];
    std::memcpy(copy, plat_screen, sizeof copy);

    ASSERT_EQ(scr_scroll_rect(1, 7, 1, 10, 5, 12, 9, 0), 0); // up
    EXPECT_EQ(fake_cell(10, 5), copy[11 * 80 + 5]);
    EXPECT_EQ(fake_cell(11, 9), copy[12 * 80 + 9]);
    EXPECT_EQ(fake_cell(12, 5), cell(' ', 0x17));
    EXPECT_EQ(fake_cell(12, 9), cell(' ', 0x17));
    EXPECT_EQ(fake_cell(12, 10), copy[12 * 80 + 10]); // right of it: untouched
    EXPECT_EQ(fake_cell(9, 5), copy[9 * 80 + 5]);     // above it: untouched

    // Puts the page back, so that copy again describes what the next scroll starts from.
    std::memcpy(plat_screen, copy, sizeof copy);
    ASSERT_EQ(scr_scroll_rect(2, 4, 0, 0, 0, 24, 79, 1), 0); // down, full screen
    EXPECT_EQ(fake_cell(2, 0), copy[0 * 80 + 0]);
    // Moving down by two, row r receives old row r - 2, so row 24 shows old row 22 and rows 0 and
    // 1 come in blank.
    EXPECT_EQ(fake_cell(24, 79), copy[22 * 80 + 79]);
    EXPECT_EQ(fake_row_text(0) + fake_row_text(1), std::string(160, ' '));

    ASSERT_EQ(scr_scroll_rect(0, 1, 3, 5, 20, 5, 22, 0), 0); // 0 lines on one row blanks it
    EXPECT_EQ(fake_cell(5, 20), cell(' ', 0x31));
    EXPECT_EQ(fake_cell(5, 22), cell(' ', 0x31));
    ASSERT_EQ(scr_scroll_rect(1, 1, 3, 6, 20, 6, 22, 0), 0); // one line on one row too
    EXPECT_EQ(fake_cell(6, 21), cell(' ', 0x31));
}

TEST_F(ScrTest, RecolorKeepsCharactersAndRefusesOffScreen)
{
    fake_fill_pattern();
    uint16_t copy[2000];
    std::memcpy(copy, plat_screen, sizeof copy);
    // In order: right edge at column 80, right before left, top above the screen, bottom at row
    // 25. Corners are inclusive, so 79 and 24 are the largest values accepted.
    static constexpr int bad[][4] = {{0, 0, 0, 80}, {0, 5, 0, 4}, {-1, 0, 0, 0}, {24, 0, 25, 0}};
    for (const auto &b : bad) {
        SCOPED_TRACE(testing::Message() << b[0] << "," << b[1] << "," << b[2] << "," << b[3]);
        EXPECT_EQ(scr_recolor(b[0], b[1], b[2], b[3], 8, 0), -1);
        EXPECT_EQ(std::memcmp(copy, plat_screen, sizeof copy), 0);
    }
    ASSERT_EQ(scr_recolor(24, 78, 24, 79, 8, 0), 0);
    EXPECT_EQ(fake_cell(24, 78), static_cast<uint16_t>((copy[24 * 80 + 78] & 0xFF) | 0x0800));
    EXPECT_EQ(fake_cell(24, 77), copy[24 * 80 + 77]);
}

TEST_F(ScrTest, CursorAdvanceAndBackAtTheEdges)
{
    // Advancing wraps from column 79 to the next row, but at (24, 79) it returns -1 and stays
    // rather than scroll. Going back does not wrap: at column 0 it returns -1 and the row stays as
    // it was.
    struct Case {
        int row, col;
        int advance_rc, advance_row, advance_col;
        int back_rc, back_col;
    };
    // clang-format off
    static constexpr Case cases[] = {
        {3, 79, 0, 4, 0, 0, 78},
        {3, 10, 0, 3, 11, 0, 9},
        {24, 79, -1, 24, 79, 0, 78},
        {24, 78, 0, 24, 79, 0, 77},
        {5, 0, 0, 5, 1, -1, 0},
    };
    // clang-format on
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "from " << c.row << "," << c.col);
        cursor_set(c.row, c.col);
        EXPECT_EQ(cursor_advance(), c.advance_rc);
        EXPECT_EQ(fake_cursor_row, c.advance_row);
        EXPECT_EQ(fake_cursor_col, c.advance_col);
        // The advance has moved the cursor, so it is placed again for the step back.
        cursor_set(c.row, c.col);
        EXPECT_EQ(cursor_back(), c.back_rc);
        EXPECT_EQ(fake_cursor_row, c.row);
        EXPECT_EQ(fake_cursor_col, c.back_col);
    }
}

TEST_F(ScrTest, CursorShapeChecksLinesAndAddsTheHiddenFlag)
{
    struct Case {
        int hidden, start, end, rc, want_start, want_end;
    };
    // clang-format off
    static constexpr Case cases[] = {
        {0, 14, 15, -1, 6, 7}, // refused: the cursor keeps its lines
        {0, 0, 14, -1, 6, 7},
        {0, -1, 5, -1, 6, 7},
        {1, 0, 0, 0, 16, 0},
        {0, 11, 12, 0, 11, 12},
        {1, 13, 13, 0, 29, 13},
    };
    // clang-format on
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.hidden << "," << c.start << "," << c.end);
        // Known lines planted before each call, so a refused call that still changed the shape
        // would show.
        fake_cursor_start = 6;
        fake_cursor_end = 7;
        EXPECT_EQ(cursor_shape(c.hidden, c.start, c.end), c.rc);
        EXPECT_EQ(fake_cursor_start, c.want_start);
        EXPECT_EQ(fake_cursor_end, c.want_end);
    }
}

TEST_F(ScrTest, CursorHideAndShowFollowTheDisplay)
{
    struct Case {
        int mono, hide_start, hide_end, show_start, show_end;
    };
    // cursor_show picks its lines by display type and does not restore earlier ones: the mono
    // round begins with 6 and 7 left from the colour round, yet ends with 11 and 12.
    static constexpr Case cases[] = {{0, 8, 0, 6, 7}, {1, 13, 0, 11, 12}};
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "mono " << c.mono);
        fake_mono = c.mono;
        cursor_hide();
        EXPECT_EQ(fake_cursor_start, c.hide_start);
        EXPECT_EQ(fake_cursor_end, c.hide_end);
        cursor_show();
        EXPECT_EQ(fake_cursor_start, c.show_start);
        EXPECT_EQ(fake_cursor_end, c.show_end);
    }
}

TEST_F(ScrTest, VideoStateAndSpeaker)
{
    // Starting at -1, a value none of the answers has, proves that each output is really written.
    int mode = -1, cols = -1, page = -1, rows = -1;
    video_get_mode(&mode, &cols, &page);
    EXPECT_EQ(mode, 3);
    EXPECT_EQ(cols, 80);
    EXPECT_EQ(page, 0);
    screen_rows(&rows);
    EXPECT_EQ(rows, 25);

    beep();
    speaker_tone(0, 4); // a silent pause
    speaker_tone(500, 0);
    // Just beep() counts; a tone with a zero as either argument adds nothing.
    EXPECT_EQ(fake_beeps, 1);
}

TEST_F(ScrTest, CurrentDriveAndDirectory)
{
    int drive = -1;
    get_current_drive(&drive);
    EXPECT_EQ(drive, 2);

    char buf[64] = "untouched";
    // A drive that is neither 0 nor 3 is refused with 15 and the buffer is not written.
    EXPECT_EQ(get_current_dir(1, buf, sizeof buf), 15);
    EXPECT_STREQ(buf, "untouched");

    char old[PATH_MAX];
    ASSERT_NE(getcwd(old, sizeof old), nullptr);
    // This has to be a writable array, because mkdtemp replaces the X characters in place.
    char tmpl[] = "/tmp/zorvik_scr_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    std::string sub = std::string(tmpl) + "/sub";
    ASSERT_EQ(mkdir(sub.c_str(), 0700), 0);
    ASSERT_EQ(chdir(sub.c_str()), 0);
    // Results are kept in variables and checked only after the old directory is back: the working
    // directory belongs to the whole process, and a failed check here must not leave later tests
    // in a removed directory.
    int rc0 = get_current_dir(0, buf, sizeof buf);
    std::string got0 = buf;
    int rc3 = get_current_dir(3, buf, sizeof buf);
    std::string got3 = buf;
    ASSERT_EQ(chdir(old), 0);
    // The inner directory goes first, since rmdir removes only empty ones.
    rmdir(sub.c_str());
    rmdir(tmpl);

    // The expected path has backslashes and no leading one, hence tmpl + 1. Drive 0 and drive 3
    // must give the same path: 0 stands for the current drive, and 3 names the one
    // get_current_drive numbers 2.
    std::string want = std::string(tmpl + 1) + "\\sub";
    for (char &ch : want)
        if (ch == '/') ch = '\\';
    EXPECT_EQ(rc0, 0);
    EXPECT_EQ(got0, want);
    EXPECT_EQ(rc3, 0);
    EXPECT_EQ(got3, want);
}
