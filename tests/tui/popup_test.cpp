/*
 * Opens pop-up boxes and bare frames over a patterned screen and compares cells with a snapshot
 * taken before drawing. The same count serves two ends: given the box's rectangle it shows that
 * nothing spilled out while the box was up, and given an empty one it shows that closing put the
 * whole screen back. The snapshot must therefore be taken after the pattern is filled in and
 * before a box opens.
 */
#include "tui/popup.h"

#include <cstring>
#include <gtest/gtest.h>
#include <string>

#include "tests/fake_platform.h"
#include "tui/shadow.h"

namespace {
class PopupTest : public testing::Test {
  protected:
    void SetUp() override
    {
        fake_reset();
        shadow_placement = 0;
        fake_fill_pattern();
        std::memcpy(before, plat_screen, sizeof before);
    }
    void TearDown() override
    {
        shadow_placement = 0;
    }
    // Cells that differ from the screen at SetUp, outside the given rectangle.
    int changed_outside(int top, int left, int bottom, int right) const
    {
        int n = 0;
        for (int k = 0; k < PLAT_ROWS * PLAT_COLS; k++) {
            int r = k / 80, c = k % 80;
            bool inside = r >= top && r <= bottom && c >= left && c <= right;
            if (!inside && plat_screen[k] != before[k]) n++;
        }
        return n;
    }
    uint16_t before[PLAT_ROWS * PLAT_COLS];
};
} // namespace

// With bottom and right at -1 no row or column passes the inside test, so changed_outside compares
// the entire screen.
constexpr int NOWHERE = -1; // an empty rectangle for changed_outside

// The border is 15 on 4, giving 0x4F, and the inside is blanks in 7 on 1, giving 0x1720. Opening
// leaves the screen's cursor at (20, 3); the box keeps a position of its own, which starts at the
// first inside cell.
TEST_F(PopupTest, DoubleBoxOpensFilledAndClosesExactly)
{
    cursor_set(20, 3);
    Popup *p = popup_open(4, 23, 8, 67, -2, 7, 1, 15, 4);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(fake_cell(4, 23), 0x4FC9);
    EXPECT_EQ(fake_cell(4, 67), 0x4FBB);
    EXPECT_EQ(fake_cell(8, 23), 0x4FC8);
    EXPECT_EQ(fake_cell(8, 67), 0x4FBC);
    EXPECT_EQ(fake_cell(4, 45), 0x4FCD);
    EXPECT_EQ(fake_cell(6, 23), 0x4FBA);
    for (int r = 5; r <= 7; r++)
        for (int c = 24; c <= 66; c++)
            ASSERT_EQ(fake_cell(r, c), 0x1720) << r << "," << c;
    EXPECT_EQ(changed_outside(4, 23, 8, 67), 0); // the animation stayed inside
    EXPECT_EQ(p->cursor_row, 5);
    EXPECT_EQ(p->cursor_col, 24);
    EXPECT_EQ(fake_cursor_row, 20);
    EXPECT_EQ(fake_cursor_col, 3);

    EXPECT_EQ(popup_close(p), 1);
    EXPECT_EQ(changed_outside(0, 0, NOWHERE, NOWHERE), 0);
}

// The cases build on each other: the second leaves the box's position at (6, 25), and the refused
// ones after it must not move it. Offsets 4 and 44 lead to row 9 and column 68, past the frame at
// 8 and 67.
TEST_F(PopupTest, GotoCountsFromTheFirstInsideCell)
{
    Popup *p = popup_open(4, 23, 8, 67, -2, 7, 1, 15, 4);
    ASSERT_NE(p, nullptr);
    struct Case {
        int row, col, rc, want_row, want_col;
    };
    // clang-format off
    static constexpr Case cases[] = {
        {0, 0, 0, 5, 24},
        {1, 1, 0, 6, 25},
        {4, 1, -1, 6, 25},
        {1, 44, -1, 6, 25},
        {-1, 0, -1, 6, 25},
    };
    // clang-format on
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.row << "," << c.col);
        if (c.rc != 0) cursor_set(6, 25);
        EXPECT_EQ(popup_goto(p, c.row, c.col), c.rc);
        EXPECT_EQ(fake_cursor_row, c.want_row);
        EXPECT_EQ(fake_cursor_col, c.want_col);
        EXPECT_EQ(p->cursor_row, c.want_row);
        EXPECT_EQ(p->cursor_col, c.want_col);
    }
    // The text lands at (6, 25) because scr_printf writes at the cursor, which the last cases left
    // there.
    scr_printf(1, 7, 1, "No Files");
    EXPECT_EQ(fake_row_text(6, 25, 8), "No Files");
    popup_close(p);
    EXPECT_EQ(changed_outside(0, 0, NOWHERE, NOWHERE), 0);

    Popup *plain = popup_open(10, 10, 12, 20, 0, 7, 1, 7, 1);
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(popup_goto(plain, 0, 0), 0); // no border: the corner is the first inside cell
    EXPECT_EQ(fake_cursor_row, 10);
    EXPECT_EQ(fake_cursor_col, 10);
    popup_close(plain);
}

// popup_close returns 1 if the box had room to shrink, which here means more than two rows or more
// than two columns, and 0 otherwise. The screen must come back whole in both cases.
TEST_F(PopupTest, SmallBoxesCloseWithoutALeftover)
{
    struct Case {
        int top, left, bottom, right, style;
        int want_close;
    };
    // clang-format off
    static constexpr Case cases[] = {
        {10, 10, 11, 11, -1, 0}, // 2 x 2 cannot shrink
        {10, 10, 10, 10, -1, 0},
        {10, 10, 12, 10, -2, 1}, // one column wide
        {10, 10, 10, 11, -1, 0},
        {10, 10, 11, 13, 0, 1},
        {10, 10, 14, 11, '#', 1}, // two columns wide
        {10, 10, 14, 54, -2, 1},
    };
    // clang-format on
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.top << "," << c.left << " to " << c.bottom << ","
                                        << c.right << " style " << c.style);
        Popup *p = popup_open(c.top, c.left, c.bottom, c.right, c.style, 7, 1, 15, 4);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(changed_outside(c.top, c.left, c.bottom, c.right), 0);
        EXPECT_EQ(popup_close(p), c.want_close);
        EXPECT_EQ(changed_outside(0, 0, NOWHERE, NOWHERE), 0);
    }
}

TEST_F(PopupTest, ShadowIsDrawnAfterTheBoxAndGoesBeforeIt)
{
    win_set_shadow(1, 8, 0, 0);
    Popup *p = popup_open(4, 23, 8, 67, -1, 7, 1, 15, 4);
    ASSERT_NE(p, nullptr);
    ASSERT_NE(p->shadow, nullptr);
    EXPECT_EQ(p->shadow->state, 1);
    // A shadow keeps the character underneath and replaces only its attribute, here with 8 on 0.
    // It starts two columns in from the left edge, at 25, one row below the box.
    EXPECT_EQ(fake_cell(9, 25), static_cast<uint16_t>((before[9 * 80 + 25] & 0xFF) | 0x0800));
    EXPECT_EQ(fake_cell(5, 69), static_cast<uint16_t>((before[5 * 80 + 69] & 0xFF) | 0x0800));
    // The rectangle is one row and two columns larger than the box, to take in the shadow.
    EXPECT_EQ(changed_outside(4, 23, 9, 69), 0);
    EXPECT_EQ(popup_close(p), 1);
    EXPECT_EQ(changed_outside(0, 0, NOWHERE, NOWHERE), 0);
}

TEST_F(PopupTest, DrawFrameStyles)
{
    // One column wide: the right corners overwrite the left ones and the horizontal piece
    // of each edge lands just right of the rectangle.
    ASSERT_EQ(draw_frame(5, 40, 8, 40, 7, 0, -1), 0);
    EXPECT_EQ(fake_cell(5, 40) & 0xFF, 0xBF);
    EXPECT_EQ(fake_cell(8, 40) & 0xFF, 0xD9);
    EXPECT_EQ(fake_cell(6, 40) & 0xFF, 0xB3);
    EXPECT_EQ(fake_cell(7, 40) & 0xFF, 0xB3);
    EXPECT_EQ(fake_cell(5, 41) & 0xFF, 0xC4);
    EXPECT_EQ(fake_cell(8, 41) & 0xFF, 0xC4);
    // The rectangle is widened to column 41 for the two horizontal pieces. Nothing takes these
    // frames off again, so each later one is drawn on rows the earlier ones left alone.
    EXPECT_EQ(changed_outside(5, 40, 8, 41), 0);

    cursor_set(1, 2);
    // A positive style is the character to draw with: 42 is '*', or 0x2A, and 14 on 1 makes the
    // cell 0x1E2A.
    draw_frame(12, 10, 14, 15, 14, 1, 42);
    EXPECT_EQ(fake_row_text(12, 10, 6), "******");
    EXPECT_EQ(fake_row_text(13, 10, 6).front(), '*');
    EXPECT_EQ(fake_row_text(13, 10, 6).back(), '*');
    EXPECT_EQ(fake_row_text(14, 10, 6), "******");
    EXPECT_EQ(fake_cell(13, 10), 0x1E2A);
    EXPECT_EQ(fake_cell(13, 12), before[13 * 80 + 12]); // the inside is not touched
    EXPECT_EQ(fake_cursor_row, 1);
    EXPECT_EQ(fake_cursor_col, 2);

    // One row high: the bottom edge overwrites the top edge.
    draw_frame(20, 10, 20, 14, 7, 0, -2);
    // These are the double-line bottom corners; the top ones would be 0xC9 and 0xBB.
    EXPECT_EQ(fake_row_text(20, 10, 5), "\xC8\xCD\xCD\xCD\xBC");
}
