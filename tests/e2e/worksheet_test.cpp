// The worksheet in a real terminal: the alpha level gives the bound, the bound under test
// runs the simulation live, and the terminal is sent only what changes.
#include <sys/wait.h>

#include <gtest/gtest.h>

#include "tests/e2e/pty_harness.h"

namespace {
struct At {
    int row, col;
};
} // namespace

static bool
cursor_at(Pty *p, void *arg)
{
    const At *at = static_cast<const At *>(arg);
    int row, col;
    pty_cursor(p, &row, &col);
    return row == at->row && col == at->col;
}

// Waits until the worksheet's cursor rests on (row, col): the editor waits for a key.
static bool
wait_cursor(Pty *p, int row, int col)
{
    At at{row, col};
    return pty_wait(p, cursor_at, &at, PTY_WAIT);
}

TEST(WorksheetE2e, AlphaBoundAndALiveSimulation)
{
    Pty *p = pty_start(nullptr);
    ASSERT_NE(p, nullptr);
    ASSERT_TRUE(pty_wait_text(p, "Press a KEY", PTY_WAIT));
    ASSERT_EQ(pty_send(p, " "), 0);
    ASSERT_TRUE(pty_wait(p, pty_menu_shown, nullptr, PTY_WAIT));

    ASSERT_EQ(pty_send(p, "c"), 0);
    ASSERT_TRUE(pty_wait_text_at(p, 0, 29, "  Zorvik Spreadsheet ", PTY_WAIT));
    ASSERT_TRUE(pty_wait_text_at(p, 4, 10, "    0.000", PTY_WAIT));
    ASSERT_TRUE(wait_cursor(p, 4, 14));
    PtyCell field = pty_cell(p, 4, 14);
    EXPECT_EQ(field.bg, 0); // field cells on black, the rest on blue
    EXPECT_EQ(pty_cell(p, 4, 4).bg, 1);

    // Down twice (each key is sent once the worksheet waits: input edits drop type-ahead).
    ASSERT_EQ(pty_send(p, PTY_KEY_DOWN), 0);
    ASSERT_TRUE(wait_cursor(p, 6, 23));
    // A move puts the whole bare picture back into the cells and redraws every value, but
    // no cell ends up different: the terminal sees little more than the cursor moving.
    pty_pump(p, 100);
    long before_move = pty_bytes(p);
    ASSERT_EQ(pty_send(p, PTY_KEY_DOWN), 0);
    ASSERT_TRUE(wait_cursor(p, 12, 66));
    pty_pump(p, 100);
    EXPECT_LT(pty_bytes(p) - before_move, 100);

    ASSERT_EQ(pty_send(p, ".0"), 0);
    ASSERT_TRUE(wait_cursor(p, 12, 69));
    // One digit changes one cell; the whole picture is never sent again.
    pty_pump(p, 100);
    long before_digit = pty_bytes(p);
    ASSERT_EQ(pty_send(p, "5"), 0);
    ASSERT_TRUE(wait_cursor(p, 12, 70));
    ASSERT_TRUE(pty_wait_text_at(p, 12, 64, "  0.05", PTY_WAIT));
    pty_pump(p, 100);
    EXPECT_LT(pty_bytes(p) - before_digit, 100);

    // The third decimal ends the alpha edit: the bound is computed and offered.
    ASSERT_EQ(pty_send(p, "0"), 0);
    ASSERT_TRUE(pty_wait_text_at(p, 14, 64, " 1.046", PTY_WAIT));
    ASSERT_TRUE(pty_wait_text_at(p, 19, 4, "   1.046", PTY_WAIT));
    ASSERT_TRUE(wait_cursor(p, 12, 66));

    ASSERT_EQ(pty_send(p, PTY_KEY_DOWN), 0);
    ASSERT_TRUE(wait_cursor(p, 19, 7));
    pty_pump(p, 100);
    long before_run = pty_bytes(p);
    ASSERT_EQ(pty_send(p, PTY_KEY_ENTER), 0);
    ASSERT_TRUE(pty_wait_text_at(p, 21, 31, "10000", 30000));
    ASSERT_TRUE(wait_cursor(p, 19, 7)); // back in the field, waiting
    pty_pump(p, 200);
    EXPECT_LE(pty_bytes(p) - before_run, 16 * 1024);
    EXPECT_EQ(pty_row(p, 22).substr(31, 1), "0"); // the observed fraction, 0.0xx

    ASSERT_EQ(pty_send(p, PTY_KEY_ESC), 0);
    ASSERT_TRUE(pty_wait(p, pty_menu_shown, nullptr, PTY_WAIT));
    ASSERT_EQ(pty_send(p, "x"), 0);
    int status = -1;
    ASSERT_TRUE(pty_wait_exit(p, PTY_WAIT, &status));
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    pty_free(p);
}
