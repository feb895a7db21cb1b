/*
 * Tests the window stack and window text by comparing the fake page cell by cell with expected
 * values or with a reference screen. Windows form a list linked by above and below with win_top at
 * its end; opening adds to it, while raising and destroying relink it and must repaint what
 * overlaps. Text goes through win_printf, which follows the window's own cur_row and cur_col and
 * leaves the hardware cursor where it was. Writing, clearing and scrolling need the top window, so
 * tests finish with one window before opening another that they write to.
 */
#include "tui/win.h"

#include <cstring>
#include <gtest/gtest.h>
#include <string>

#include "tests/fake_platform.h"
#include "tui/shadow.h"

namespace {
// Each test starts on a fresh page with an empty window stack and shadows off; windows
// other suites left open are set aside and put back afterwards.
class WinTest : public testing::Test {
  protected:
    void SetUp() override
    {
        fake_reset();
        outer_top = win_top;
        win_top = nullptr;
        shadow_placement = 0;
    }
    void TearDown() override
    {
        // This test's windows must go before outer_top is restored, or the loop would run on into
        // the other suites' windows.
        while (win_top != nullptr)
            win_destroy(win_top);
        win_top = outer_top;
        shadow_placement = 0;
    }
    Window *outer_top = nullptr;
};

// Wrapping the array in a struct lets a page be returned and copied by value.
struct Screen {
    uint16_t cells[PLAT_ROWS * PLAT_COLS];
};
} // namespace

static Screen
snapshot()
{
    Screen s;
    std::memcpy(s.cells, plat_screen, sizeof s.cells);
    return s;
}

// ASSERT_EQ leaves only this helper, at the first differing cell. The calling test goes on, but
// one bad repaint does not produce up to 2000 messages.
static void
expect_same_screen(const Screen &want)
{
    for (int k = 0; k < PLAT_ROWS * PLAT_COLS; k++)
        ASSERT_EQ(plat_screen[k], want.cells[k]) << "row " << k / 80 << ", column " << k % 80;
}

// Three overlapping bordered windows, each with a line of its own text.
static Window *
open_numbered(int k)
{
    // With borders each window is 10 by 32. Window 0 covers rows 2 to 11 and columns 4 to 35,
    // window 2 rows 10 to 19 and columns 28 to 59, so even these two share a corner, and window 1
    // overlaps both.
    static constexpr int geometry[3][2] = {{2, 4}, {6, 16}, {10, 28}};
    Window *w = win_open(geometry[k][0], geometry[k][1], 8, 30, 1 + k, 7 - k, 1 + k % 2, 15, k,
                         " Title ", 14, 4, "end", 12, 2);
    if (w != nullptr) win_printf(w, 1, "window %d says hello, and more", k);
    return w;
}

TEST_F(WinTest, OpenDrawsBorderTitlesAndKeepsTheCursor)
{
    fake_fill_pattern();
    cursor_set(20, 60);
    Window *w = win_open(3, 10, 4, 20, 1, 7, 2, 15, 1, "Title", 14, 4, "Foot", 12, 2);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(win_top, w);
    // The border adds two to each size, so 4 by 20 becomes 6 by 22. The limits are the last
    // interior row and column on the screen: 3 + 4 = 7 and 10 + 20 = 30.
    EXPECT_EQ(w->height, 6);
    EXPECT_EQ(w->width, 22);
    EXPECT_EQ(w->row_limit, 7);
    EXPECT_EQ(w->col_limit, 30);
    EXPECT_EQ(fake_cell(3, 10), 0x1FC9); // double-line corner in the border colours
    EXPECT_EQ(fake_cell(8, 31), 0x1FBC);
    EXPECT_EQ(fake_cell(5, 10), 0x1FBA);
    EXPECT_EQ(fake_row_text(3, 18, 5), "Title"); // 10 + (22 - 5) / 2
    EXPECT_EQ(fake_cell(3, 18) >> 8, 0x4E);
    EXPECT_EQ(fake_row_text(8, 19, 4), "Foot"); // 10 + (22 - 4) / 2
    EXPECT_EQ(fake_cell(4, 11), 0x7120);        // interior blank in fg 1 on bg 7
    EXPECT_EQ(fake_cursor_row, 20);
    EXPECT_EQ(fake_cursor_col, 60);

    // Without a border the outer size equals the interior, so text starts at the window's own
    // corner.
    Window *plain = win_open(15, 0, 2, 5, 2, 0, 0, 0, 0, "ignored", 0, 0, "", 0, 0);
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->height, 2);
    EXPECT_EQ(plain->width, 5);
    EXPECT_EQ(plain->title, nullptr); // titles only with a border
    EXPECT_EQ(fake_row_text(15, 0, 5), "     ");
    EXPECT_EQ(plain->below, w);
    EXPECT_EQ(w->above, plain);
}

TEST_F(WinTest, DestroyInTheMiddleLeavesTheScreenAsIfItNeverOpened)
{
    for (int shadows = 0; shadows < 2; shadows++) {
        SCOPED_TRACE(shadows ? "with shadows" : "without shadows");
        fake_reset();
        if (shadows) win_set_shadow(1, 8, 0, 0);
        fake_fill_pattern();
        Screen empty = snapshot();
        Window *w[3];
        for (int k = 0; k < 3; k++)
            ASSERT_NE(w[k] = open_numbered(k), nullptr);
        // Window 2 saved what was beneath it while window 1 was open. Removing window 1 must
        // therefore correct that saved copy too, or destroying window 2 later would bring parts of
        // window 1 back.
        ASSERT_EQ(win_destroy(w[1]), 0);
        EXPECT_EQ(win_top, w[2]);
        EXPECT_EQ(w[2]->below, w[0]);
        EXPECT_EQ(w[0]->above, w[2]);
        Screen got = snapshot();

        // The same screen built without the middle window.
        std::memcpy(plat_screen, empty.cells, sizeof empty.cells);
        // The reference windows are opened over the bare pattern, though they stack above the real
        // ones in the list. The screen they make is what the real stack should show.
        Window *ref0 = open_numbered(0);
        Window *ref2 = open_numbered(2);
        Screen want = snapshot();
        // The reference windows go top first, and then the saved page is put back, because the
        // real windows' saved cells only match that page.
        win_destroy(ref2);
        win_destroy(ref0);
        std::memcpy(plat_screen, got.cells, sizeof got.cells);
        expect_same_screen(want);

        // Window 0 is now the bottom of two, so this removes a window from under another. The
        // original pattern returns only if the cells saved by window 2 were kept right.
        ASSERT_EQ(win_destroy(w[0]), 0); // now the bottom, not the top
        ASSERT_EQ(win_destroy(w[2]), 0);
        EXPECT_EQ(win_top, nullptr);
        expect_same_screen(empty);
        shadow_placement = 0;
    }
}

TEST_F(WinTest, RaiseTheBottomIsAsIfItOpenedLast)
{
    for (int shadows = 0; shadows < 2; shadows++) {
        SCOPED_TRACE(shadows ? "with shadows" : "without shadows");
        fake_reset();
        if (shadows) win_set_shadow(1, 8, 0, 0);
        fake_fill_pattern();
        Screen empty = snapshot();
        Window *w[3];
        for (int k = 0; k < 3; k++)
            ASSERT_NE(w[k] = open_numbered(k), nullptr);
        Screen before = snapshot();
        ASSERT_EQ(win_raise(w[2]), 0); // already the top: nothing changes
        expect_same_screen(before);

        // Window 0 moves from the bottom to the top, giving the order 1, 2, 0 from the bottom up,
        // and window 1 ends with nothing below it.
        ASSERT_EQ(win_raise(w[0]), 0);
        EXPECT_EQ(win_top, w[0]);
        EXPECT_EQ(w[0]->above, nullptr);
        EXPECT_EQ(w[0]->below, w[2]);
        EXPECT_EQ(w[2]->above, w[0]);
        EXPECT_EQ(w[1]->below, nullptr);
        Screen got = snapshot();

        std::memcpy(plat_screen, empty.cells, sizeof empty.cells);
        // Opening 1, 2, 0 on the bare pattern builds the stack that raising window 0 should have
        // made.
        Window *ref1 = open_numbered(1);
        Window *ref2 = open_numbered(2);
        Window *ref0 = open_numbered(0);
        Screen want = snapshot();
        win_destroy(ref0);
        win_destroy(ref2);
        win_destroy(ref1);
        std::memcpy(plat_screen, got.cells, sizeof got.cells);
        expect_same_screen(want);

        // After the raise this order removes the top first, then the bottom, then the one left, so
        // both kinds of removal follow a raise.
        for (int k = 0; k < 3; k++)
            ASSERT_EQ(win_destroy(w[k]), 0);
        expect_same_screen(empty);
        shadow_placement = 0;
    }
}

TEST_F(WinTest, OperationsOnAWindowThatIsNotTheTopAreRefused)
{
    // The windows do not overlap, so the refusals come from the stack order alone and not from
    // covered cells.
    Window *low = win_open(2, 2, 5, 20, 7, 1, 1, 7, 1, "", 0, 0, "", 0, 0);
    win_printf(low, 1, "abc");
    Window *high = win_open(12, 40, 5, 20, 7, 1, 1, 7, 1, "", 0, 0, "", 0, 0);
    ASSERT_NE(high, nullptr);
    Screen before = snapshot();
    EXPECT_EQ(win_clear(low), -1);
    EXPECT_EQ(win_scroll(low, 1, 0), -1);
    EXPECT_EQ(win_printf(low, 1, "more"), -1);
    EXPECT_EQ(win_write_raw(low, "more"), -1);
    EXPECT_EQ(win_sync_cursor(low), -1);
    // The refused text must not move the window's own cursor either: it stays after "abc", at
    // column 3.
    EXPECT_EQ(low->cur_row, 0);
    EXPECT_EQ(low->cur_col, 3);
    expect_same_screen(before);

    // This window was never opened, so it is not in the list. Destroying or raising it must report
    // -1 and leave the stack and the page alone.
    Window stranger = {};
    EXPECT_EQ(win_destroy(nullptr), -1);
    EXPECT_EQ(win_destroy(&stranger), -1);
    EXPECT_EQ(win_raise(&stranger), -1);
    EXPECT_EQ(win_top, high);
    expect_same_screen(before);
}

TEST_F(WinTest, GotoAcceptsOnePastTheInteriorAndNoFurther)
{
    Window *w = win_open(5, 10, 4, 20, 7, 1, 1, 7, 1, "", 0, 0, "", 0, 0);
    ASSERT_NE(w, nullptr);
    struct Case {
        int row, col, rc, screen_row, screen_col;
    };
    // The interior is rows 0 to 3 and columns 0 to 19, and screen places add the corner and the
    // border: 3, 19 is 5 + 1 + 3 = 9 and 10 + 1 + 19 = 30. Row 4 and column 20 are allowed but lie
    // on the border.
    static constexpr Case cases[] = {
        {0, 0, 0, 6, 11}, {3, 19, 0, 9, 30}, {4, 0, 0, 10, 11}, {0, 20, 0, 6, 31},
        {5, 0, -1, 0, 0}, {0, 21, -1, 0, 0}, {-1, 0, -1, 0, 0}, {0, -1, -1, 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.row << "," << c.col);
        // Both cursors are zeroed for each case, so a refused move shows as zeros instead of a
        // place left by the case before.
        w->cur_row = w->cur_col = 0;
        cursor_set(0, 0);
        EXPECT_EQ(win_goto(c.row, c.col), c.rc);
        EXPECT_EQ(fake_cursor_row, c.screen_row);
        EXPECT_EQ(fake_cursor_col, c.screen_col);
        EXPECT_EQ(w->cur_row, c.rc == 0 ? c.row : 0);
        EXPECT_EQ(w->cur_col, c.rc == 0 ? c.col : 0);
    }
    // Synchronising goes the other way, from screen to window: 8 - 5 - 1 = 2 and 15 - 10 - 1 = 4.
    cursor_set(8, 15);
    win_sync_cursor(w);
    EXPECT_EQ(w->cur_row, 2);
    EXPECT_EQ(w->cur_col, 4);
}

// ==== Text output ====

namespace {
// The end column may be 36, one past the last interior column: a full line leaves the cursor
// there, and the next text starts on the row below.
struct TextCase {
    const char *what;
    int mode;
    int start_row, start_col;
    const char *text;
    const char *rows[4]; // the interior's first four rows afterwards, trailing blanks cut
    int end_row, end_col;
};
} // namespace

// clang-format off
static const TextCase text_cases[] = {
    {"a word that does not fit moves whole", 1, 0, 30, "abc defghij",
     {"                              abc", "defghij", "", ""}, 1, 7},
    {"a word longer than the line is split", 1, 0, 0,
     "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwx",
     {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghij", "klmnopqrstuvwx", "", ""}, 1, 14},
    {"the break blank is dropped, blanks elsewhere kept", 1, 0, 0,
     "one two three four five six seven eight",
     {"one two three four five six seven", "eight", "", ""}, 1, 5},
    {"a blank exactly at the limit breaks there", 1, 0, 0,
     "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa bbb",
     {"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa", "bbb", "", ""}, 1, 3},
    {"a leading blank before a long word is written", 1, 0, 0,
     " ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmn",
     {" ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghi", "jklmn", "", ""}, 1, 5},
    {"a newline after the break blank is absorbed", 1, 0, 30, "abcde \nxyz",
     {"                              abcde", "xyz", "", ""}, 1, 3},
    {"a letter, a tab and a letter", 1, 0, 0, "A\tB", {"A       B", "", "", ""}, 0, 9},
    {"a tab to the right edge fills the line", 1, 0, 33, "\tX", {"", "X", "", ""}, 1, 1},
    {"a tab at the end leaves the line full", 1, 0, 33, "\t", {"", "", "", ""}, 0, 36},
    {"newlines, a tab and leading blanks", 1, 0, 0, "\n\n\t    word",
     {"", "", "            word", ""}, 2, 16},
    {"interpreting drops CR and the upper half", 1, 0, 0, "a\rb\xE1\x7F" "c\x01",
     {"ab\x7F" "c", "", "", ""}, 0, 4},
    {"backspace moves left but not out of the interior", 1, 0, 0, "ab\bc\b\b\b\bd",
     {"dc", "", "", ""}, 0, 1},
    {"raw mode shows control bytes as glyphs", 0, 0, 0, "a\nb\tc\r",
     {"a\nb\tc\r", "", "", ""}, 0, 6},
    {"a full line goes on at the start of the next", 1, 0, 36, "next",
     {"", "next", "", ""}, 1, 4},
};
// clang-format on

static std::string
interior_row(const Window *w, int r)
{
    // This needs a bordered window: text starts one cell inside the corner, and col_limit - col is
    // the interior width, 46 - 10 = 36 for the text cases.
    std::string s = fake_row_text(w->row + 1 + r, w->col + 1, w->col_limit - w->col);
    // For a blank row the search gives npos, and adding 1 wraps it to 0, so the whole string is
    // erased and the row compares equal to "".
    s.erase(s.find_last_not_of(' ') + 1);
    return s;
}

TEST_F(WinTest, PrintfWrapsTabsAndInterprets)
{
    for (const TextCase &c : text_cases) {
        SCOPED_TRACE(c.what);
        fake_reset();
        Window *w = win_open(2, 10, 6, 36, 7, 1, 1, 7, 1, "", 0, 0, "", 0, 0);
        ASSERT_NE(w, nullptr);
        // This places the window's own cursor, where the text starts. The hardware cursor is then
        // set elsewhere to show that printing puts it back.
        win_set_cursor(c.start_row, c.start_col);
        cursor_set(23, 5);
        // The text is passed through "%s" so that it is never read as a format itself.
        ASSERT_EQ(win_printf(w, c.mode, "%s", c.text), 0);
        for (int r = 0; r < 4; r++)
            EXPECT_EQ(interior_row(w, r), c.rows[r]) << "interior row " << r;
        EXPECT_EQ(w->cur_row, c.end_row);
        EXPECT_EQ(w->cur_col, c.end_col);
        EXPECT_EQ(fake_cursor_row, 23); // the hardware cursor is put back
        EXPECT_EQ(fake_cursor_col, 5);
        // A cursor that cannot be hidden waits at the text's end, inside the frame.
        EXPECT_EQ(fake_park_row, 3 + (c.end_row < 5 ? c.end_row : 5));
        // The parked column is held to the last interior column: an end column of 36 gives 11 + 35
        // = 46, not the border at 47.
        EXPECT_EQ(fake_park_col, 11 + (c.end_col < 35 ? c.end_col : 35));
        EXPECT_EQ(fake_cell(3, 11) >> 8, 0x17);
        win_destroy(w);
    }
}

TEST_F(WinTest, PrintfLeavesCellsPassedByATabAlone)
{
    Window *w = win_open(2, 10, 6, 36, 7, 1, 1, 7, 1, "", 0, 0, "", 0, 0);
    ASSERT_NE(w, nullptr);
    // The dots stand on screen row 2 + 1 + 2 = 5, the row that the two newlines reach. The tab
    // must step over the first eight, and the blanks and the word then replace the next ones.
    for (int c = 0; c < 36; c++)
        plat_screen[5 * 80 + 11 + c] = 0x2E2E; // interior row 2 shows dots
    win_printf(w, 1, "\n\n\t    word");
    EXPECT_EQ(fake_row_text(5, 11, 16), "........    word");
    EXPECT_EQ(fake_cell(5, 19), 0x1720); // the four blanks are written in the colours
}

TEST_F(WinTest, PrintfScrollsAtTheStartOfALinePiece)
{
    Window *w = win_open(0, 0, 3, 20, 7, 1, 1, 7, 1, "", 0, 0, "", 0, 0);
    ASSERT_NE(w, nullptr);
    // Three lines fill the three interior rows. Nothing scrolls yet, because no newline follows
    // the last one.
    win_printf(w, 1, "L0\nL1\nL2");
    EXPECT_EQ(interior_row(w, 2), "L2");
    win_printf(w, 1, "\n"); // a newline on the last row scrolls at once
    EXPECT_EQ(interior_row(w, 0), "L1");
    EXPECT_EQ(interior_row(w, 1), "L2");
    EXPECT_EQ(interior_row(w, 2), "");
    EXPECT_EQ(w->cur_row, 2);
    EXPECT_EQ(w->cur_col, 0);
    EXPECT_EQ(fake_cell(3, 1), 0x1720); // the new line is blank in the window colours
    EXPECT_EQ(fake_cell(4, 0), 0x17C0); // the border did not move

    // Wrapping past the last row scrolls too, one line per piece.
    win_printf(w, 1, "aaaa bbbb cccc dddd eeee ffff");
    // The first piece starts on the empty last row and holds 19 of 20 columns; "eeee" does not
    // fit, so one scroll makes room for the second piece. Only L1 is lost, and L2 ends on the top
    // row.
    EXPECT_EQ(interior_row(w, 0), "L2");
    EXPECT_EQ(interior_row(w, 1), "aaaa bbbb cccc dddd");
    EXPECT_EQ(interior_row(w, 2), "eeee ffff");
}

TEST_F(WinTest, MainMenuLinesEndAtRowEightColumnFourteen)
{
    Window *w = win_open(3, 2, 10, 36, 1, 7, 7, 1, 7, "", 1, 7, "", 1, 7);
    ASSERT_NE(w, nullptr);
    // The hardware cursor waits in the last screen cell, far from the window, so any move by the
    // printing would show.
    cursor_set(24, 79);
    win_clear(w);
    win_printf(w, 0, "           Main Menu");
    win_printf(w, 1, "\n\n   A = Analyses of Sample Data");
    win_printf(w, 1, "\n\n   C = Capability Calculations");
    win_printf(w, 1, "\n\n   X = eXit Zorvik");
    win_printf(w, 1, "\n\n   choice --> ");
    // Four texts each begin with two newlines, so the row is 4 * 2 = 8, within the ten interior
    // rows. The prompt is 14 characters long with its blanks, which gives the column.
    EXPECT_EQ(w->cur_row, 8);
    EXPECT_EQ(w->cur_col, 14);
    EXPECT_EQ(fake_cursor_row, 24);
    EXPECT_EQ(fake_cursor_col, 79);
    EXPECT_EQ(interior_row(w, 0), "           Main Menu");
    EXPECT_EQ(interior_row(w, 6), "   X = eXit Zorvik");
    // The window holds one more blank after the arrow; interior_row cuts it, but the cursor column
    // above counts it.
    EXPECT_EQ(interior_row(w, 8), "   choice -->");
}

TEST_F(WinTest, ClearAndScrollCheck)
{
    Window *w = win_open(1, 1, 2, 10, 7, 1, 0, 0, 0, "", 0, 0, "", 0, 0);
    ASSERT_NE(w, nullptr);
    win_printf(w, 1, "first\nsecond");
    // The second line ends on row 1, the last of two, so there is nothing to scroll and the check
    // returns 0.
    EXPECT_EQ(win_scroll_check(w), 0);
    // Row 2 is one past the interior. The check must scroll one line, return 1, and put the cursor
    // at the start of the last row, here screen row 1 + 1 = 2, column 1, since there is no border.
    w->cur_row = 2;
    EXPECT_EQ(win_scroll_check(w), 1);
    EXPECT_EQ(fake_row_text(1, 1, 10), "second    ");
    EXPECT_EQ(fake_row_text(2, 1, 10), "          ");
    EXPECT_EQ(w->cur_row, 1);
    EXPECT_EQ(w->cur_col, 0);
    EXPECT_EQ(fake_cursor_row, 2);
    EXPECT_EQ(fake_cursor_col, 1);

    ASSERT_EQ(win_clear(w), 0);
    EXPECT_EQ(fake_row_text(1, 1, 10), "          ");
    EXPECT_EQ(w->cur_row, 0);
    EXPECT_EQ(w->cur_col, 0);
    EXPECT_EQ(win_scroll(w, 5, 0), 0); // the scroll is refused, the call is not
}
