// F1 in the real program: the help box over the main menu and over the worksheet, F2's
// figures in the same box over the worksheet, and the screen as it was once a key closes
// it.
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "tests/e2e/pty_harness.h"

// Every row of the screen, to hold the screen after the box against the one before.
static std::vector<std::string>
rows(Pty *p)
{
    std::vector<std::string> r;
    for (int row = 0; row < 25; row++)
        r.push_back(pty_row(p, row));
    return r;
}

namespace {
struct E2eHelpCase {
    const char *what;
    const char *to_screen; // keys from the main menu, or "" for the menu itself
    const char *ready;     // text on the screen once it waits
    const char *title;     // on the box's top edge
    bool cursor_shown;     // the screen shows its cursor
    const char *key;       // the function key's bytes
};
} // namespace

static const E2eHelpCase e2e_help_cases[] = {
    {"main menu", "", "choice -->", " Main menu ", false, PTY_KEY_F1},
    {"worksheet, lower limit", "c", "Zorvik Spreadsheet", " Lower specification limit ", true,
     PTY_KEY_F1},
    {"worksheet, F2", "c", "Zorvik Spreadsheet", " More figures ", true, "\033OQ"},
};

TEST(HelpE2e, F1ShowsTheBoxAndAnyKeyGivesTheScreenBack)
{
    for (const E2eHelpCase &c : e2e_help_cases) {
        SCOPED_TRACE(c.what);
        Pty *p = pty_start_at_menu(nullptr);
        ASSERT_NE(p, nullptr);
        pty_send(p, c.to_screen);
        ASSERT_TRUE(pty_wait_text(p, c.ready, PTY_WAIT));
        pty_pump(p, 100);
        std::vector<std::string> before = rows(p);
        int row, col;
        pty_cursor(p, &row, &col);
        const int row_before = row, col_before = col;
        bool visible = pty_cursor_visible(p);
        EXPECT_EQ(visible, c.cursor_shown);

        pty_send(p, c.key);
        ASSERT_TRUE(pty_wait_text(p, " Any key goes back ", PTY_WAIT));
        EXPECT_TRUE(pty_find(p, c.title, &row, &col)) << c.title;
        pty_send(p, "z");
        ASSERT_TRUE(pty_wait_text_gone(p, " Any key goes back ", PTY_WAIT));
        pty_pump(p, 100);
        EXPECT_EQ(rows(p), before);
        EXPECT_EQ(pty_cursor_visible(p), visible);
        if (visible) { // a hidden cursor stands wherever the terminal last drew
            pty_cursor(p, &row, &col);
            EXPECT_EQ(row, row_before);
            EXPECT_EQ(col, col_before);
        }
        EXPECT_EQ(pty_bells(p), 0);
        pty_free(p);
    }
}
