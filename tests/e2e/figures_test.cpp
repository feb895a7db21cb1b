// F2 in the real program: the further figures over the worksheet, the terminal's F2
// sequence decoded, and the screen as it was once a key closes the box.
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "tests/e2e/pty_harness.h"

static constexpr const char *KEY_F2 = "\033OQ";

TEST(FiguresE2e, F2OnTheWorksheetShowsTheFiguresAndGivesTheScreenBack)
{
    Pty *p = pty_start_at_menu(nullptr);
    ASSERT_NE(p, nullptr);
    pty_send(p, "c");
    ASSERT_TRUE(pty_wait_text(p, "Zorvik Spreadsheet", PTY_WAIT));
    pty_pump(p, 100);
    std::vector<std::string> before;
    for (int row = 0; row < 25; row++)
        before.push_back(pty_row(p, row));
    int row, col;
    pty_cursor(p, &row, &col);
    const int row_before = row, col_before = col;

    pty_send(p, KEY_F2);
    ASSERT_TRUE(pty_wait_text(p, " Any key goes back ", PTY_WAIT));
    EXPECT_TRUE(pty_find(p, " More figures ", &row, &col));
    // The defaults' figures: the bound's confidence by the integration.
    EXPECT_TRUE(pty_find(p, "0.9470 (asked 0.950)", &row, &col));
    pty_send(p, "z");
    ASSERT_TRUE(pty_wait(
        p,
        [](Pty *q, void *) {
            int r, k;
            return !pty_find(q, " Any key goes back ", &r, &k);
        },
        nullptr, PTY_WAIT));
    pty_pump(p, 100);
    for (int r = 0; r < 25; r++)
        EXPECT_EQ(pty_row(p, r), before[r]) << "row " << r;
    pty_cursor(p, &row, &col);
    EXPECT_EQ(row, row_before);
    EXPECT_EQ(col, col_before);
    EXPECT_EQ(pty_bells(p), 0);
    pty_free(p);
}
