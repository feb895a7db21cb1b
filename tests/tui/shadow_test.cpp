/*
 * Checks how a window's shadow is drawn, hidden, refused and removed, by comparing the whole page
 * with a copy taken before the windows open. The fixture turns shadows on, fills the page with a
 * pattern and sets aside open windows, so each test has the stack to itself. Tests then reach
 * shadows through win_open, win_swap and win_destroy, or directly through shadow_attach and
 * shadow_detach. The state field must agree with what the page shows: 1 drawn, 2 switched off with
 * its window, 3 not drawn because it would leave the screen.
 */
#include "tui/shadow.h"

#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>

#include "tests/fake_platform.h"
#include "tui/win.h"

namespace {
class ShadowTest : public testing::Test {
  protected:
    void SetUp() override
    {
        fake_reset();
        outer_top = win_top;
        win_top = nullptr;
        win_set_shadow(1, 8, 0, 0);
        // The pattern must be on the page before the copy is taken, since that copy is what every
        // later comparison uses.
        fake_fill_pattern();
        std::memcpy(before, plat_screen, sizeof before);
    }
    void TearDown() override
    {
        // The loop runs before the saved stack is put back; in the other order it would destroy
        // the windows that were set aside.
        while (win_top != nullptr)
            win_destroy(win_top);
        win_top = outer_top;
        shadow_placement = 0;
    }
    // Cells that differ from the screen at SetUp, outside the given rectangle.
    int changed_outside(int top, int left, int bottom, int right) const
    {
        int n = 0;
        for (int k = 0; k < PLAT_ROWS * PLAT_COLS; k++) {
            int r = k / 80, c = k % 80;
            // Corners are inclusive. With 0, 0, -1, -1 no cell is inside, so the whole page is
            // compared.
            bool inside = r >= top && r <= bottom && c >= left && c <= right;
            if (!inside && plat_screen[k] != before[k]) n++;
        }
        return n;
    }
    Window *outer_top = nullptr;
    uint16_t before[PLAT_ROWS * PLAT_COLS];
};
} // namespace

TEST_F(ShadowTest, ShadedCellsKeepTheirCharactersAndGetThemBack)
{
    // Outer box rows 5 to 9, columns 10 to 31.
    Window *w = win_open(5, 10, 3, 20, 7, 1, 1, 7, 1, "", 0, 0, "", 0, 0);
    ASSERT_NE(w, nullptr);
    ASSERT_NE(w->shadow, nullptr);
    EXPECT_EQ(w->shadow->state, 1);
    // The shadow is one row below the box, shifted two columns right, and two columns beside it
    // from one row down: row 10, columns 12 to 33, and rows 6 to 9, columns 32 and 33. Shaded
    // cells keep their character and take attribute 0x08.
    for (int k = 0; k < PLAT_ROWS * PLAT_COLS; k++) {
        int r = k / 80, c = k % 80;
        bool in_box = r >= 5 && r <= 9 && c >= 10 && c <= 31;
        bool in_h = r == 10 && c >= 12 && c <= 33;
        bool in_v = r >= 6 && r <= 9 && (c == 32 || c == 33);
        if (in_box) continue;
        uint16_t want =
            in_h || in_v ? static_cast<uint16_t>((before[k] & 0xFF) | 0x0800) : before[k];
        ASSERT_EQ(plat_screen[k], want) << "row " << r << ", column " << c;
    }

    ASSERT_EQ(win_swap(w), 0); // off: the shadow goes with the window
    EXPECT_EQ(w->shadow->state, 2);
    EXPECT_EQ(changed_outside(0, 0, -1, -1), 0);
    ASSERT_EQ(win_swap(w), 0);
    EXPECT_EQ(w->shadow->state, 1);
    EXPECT_EQ(fake_cell(10, 33), static_cast<uint16_t>((before[10 * 80 + 33] & 0xFF) | 0x0800));

    ASSERT_EQ(win_destroy(w), 0);
    EXPECT_EQ(changed_outside(0, 0, -1, -1), 0);
}

TEST_F(ShadowTest, ShadowsThatWouldLeaveTheScreenAreNeverDrawn)
{
    struct Case {
        const char *what;
        int row, col, rows, cols;
        int want_state;
    };
    // Outer borders lie at row + rows + 1 and col + cols + 1. With col 60 and cols 17 the right
    // border is 78, and two shadow columns would need 79 and 80, so it is refused; cols 16 gives
    // 77 and just fits.
    static constexpr Case cases[] = {
        {"full screen", 0, 0, 23, 78, 3},
        {"bottom border on row 24", 20, 5, 3, 10, 3},
        {"right border in column 79", 5, 60, 3, 18, 3},
        {"right border in column 78", 5, 60, 3, 17, 3},
        {"right border in column 77", 5, 60, 3, 16, 1},
        {"bottom border on row 23", 19, 5, 3, 10, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Window *w = win_open(c.row, c.col, c.rows, c.cols, 7, 1, 1, 7, 1, "", 0, 0, "", 0, 0);
        ASSERT_NE(w, nullptr);
        ASSERT_NE(w->shadow, nullptr);
        EXPECT_EQ(w->shadow->state, c.want_state);
        int bottom = c.row + c.rows + 1, right = c.col + c.cols + 1;
        if (c.want_state == 3) {
            EXPECT_EQ(changed_outside(c.row, c.col, bottom, right), 0);
        }
        ASSERT_EQ(win_swap(w), 0); // toggles of an off-screen shadow change nothing
        ASSERT_EQ(win_swap(w), 0);
        EXPECT_EQ(w->shadow->state, c.want_state);
        ASSERT_EQ(win_destroy(w), 0);
        EXPECT_EQ(changed_outside(0, 0, -1, -1), 0);
    }
}

TEST_F(ShadowTest, CreateResults)
{
    // Height and width are those of the outer box here: top row 22 with height 3 ends on row 24,
    // leaving no row for the shadow.
    struct Case {
        const char *what;
        int placement;
        int row, col, height, width;
        int want_rc, want_state;
    };
    // clang-format off
    static constexpr Case cases[] = {
        {"drawn", 1, 3, 3, 4, 6, 0, 1},
        {"off screen", 1, 22, 3, 3, 6, -2, 3},
        {"too small", 1, 3, 3, 1, 6, -4, 0},
        {"too narrow", 1, 3, 3, 4, 1, -4, 0},
        {"shadows off", 0, 3, 3, 4, 6, -3, 0},
    };
    // clang-format on
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        shadow_placement = static_cast<int16_t>(c.placement);
        // The record comes from calloc because shadow_detach frees it. Its zeroed state also shows
        // that the -3 and -4 results leave the state alone, while -2 sets it to 3.
        Shadow *s = static_cast<Shadow *>(std::calloc(1, sizeof(Shadow)));
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(shadow_attach(c.row, c.col, c.height, c.width, s), c.want_rc);
        EXPECT_EQ(s->state, c.want_state);
        shadow_detach(s); // erases a drawn shadow and frees everything
        EXPECT_EQ(changed_outside(0, 0, -1, -1), 0);
    }
    // A null record is accepted by both calls: attaching reports 0 and detaching does nothing.
    EXPECT_EQ(shadow_attach(1, 1, 4, 4, nullptr), 0);
    shadow_detach(nullptr);
}

TEST_F(ShadowTest, WindowsOpenedWithShadowsOffHaveNone)
{
    shadow_placement = 0;
    Window *w = win_open(5, 10, 3, 20, 7, 1, 1, 7, 1, "", 0, 0, "", 0, 0);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->shadow, nullptr);
    EXPECT_EQ(changed_outside(5, 10, 9, 31), 0);
}
