/*
 * Drives menu_pick with scripted keys on a fake screen and checks the index it returns, the beeps,
 * and the cells it draws and puts back. A test queues its keys before the call, because menu_pick
 * does not return until the list closes. Where the script does not close the list itself, the idle
 * hook copies the screen into seen and types Enter, so the picture can be checked after the call.
 * The fixture's before holds the pattern that was on the screen first and is the measure for both
 * drawing and restoring. Loops call fake_reset per case, then put the pattern back and, where they
 * depend on it, the hook.
 */
#include "tui/menu.h"

#include <cstdio>
#include <cstring>
#include <gtest/gtest.h>
#include <string>

#include "tests/fake_platform.h"
#include "base/keys.h"
#include "tui/scr.h"
#include "tui/shadow.h"

// Colours of the lists below: items 1 on 7, the bar 7 on 1.
constexpr int FG = 1, BG = 7;
// An attribute holds the background in its high four bits and the foreground in its low four: 1 on
// 7 is 0x71, and the bar swaps the two to 0x17.
constexpr int ITEM_ATTR = 0x71, BAR_ATTR = 0x17;
// The lists stand at (2, 30) with a single-line border: items from (3, 31) on.
constexpr int TOP = 2, LEFT = 30, FIRST_ROW = 3, ITEM_COL = 31;

// What the screen showed when the key script ran out; the menu is then ended with Enter.
static uint16_t seen[PLAT_ROWS * PLAT_COLS];
static int seen_cursor_start;
static int seen_depth;

// The copy has to be taken before Enter is typed: the list takes itself off the screen as it
// closes, and menu_depth and the cursor go back with it.
static void
look_then_enter()
{
    std::memcpy(seen, plat_screen, sizeof seen);
    seen_cursor_start = fake_cursor_start;
    seen_depth = menu_depth;
    fake_type(KEY_CODE_ENTER);
}

// The low byte of a cell is its character and a row is 80 cells, so (3, 31) is read from
// seen[271].
static std::string
seen_text(int row, int col, int len)
{
    std::string s;
    for (int c = col; c < col + len; c++)
        s += static_cast<char>(seen[row * 80 + c] & 0xFF);
    return s;
}

// The high byte of a cell is its attribute: a cell of 0x7149 gives 0x71.
static int
seen_attr(int row, int col)
{
    return seen[row * 80 + col] >> 8;
}

namespace {
class MenuTest : public testing::Test {
  protected:
    void SetUp() override
    {
        fake_reset();
        // With no shadow the list changes nothing outside its box, which the exact rectangle check
        // in TitleGeometry depends on.
        shadow_placement = 0;
        fake_fill_pattern();
        std::memcpy(before, plat_screen, sizeof before);
        for (int k = 0; k < 25; k++) {
            std::snprintf(names[k], sizeof names[k], "I%02d", k);
            items[k] = names[k];
        }
        std::memset(seen, 0, sizeof seen);
        fake_set_idle_hook(look_then_enter);
    }
    void TearDown() override
    {
        shadow_placement = 0;
    }
    void expect_screen_restored() const
    {
        for (int k = 0; k < PLAT_ROWS * PLAT_COLS; k++)
            ASSERT_EQ(plat_screen[k], before[k]) << "row " << k / 80 << ", column " << k % 80;
    }
    uint16_t before[PLAT_ROWS * PLAT_COLS];
    // "I24" and its terminator fill the four bytes exactly. All the names start with I, so no
    // first letter can choose an item in the navigation cases.
    char names[25][4];
    const char *items[25];
};

struct Press {
    uint16_t key;
    int times;
};
// The three positions are tied together: want_i is want_first plus want_bar in each case, as in 10
// = 1 + 9 after the tenth Down.
struct NavCase {
    const char *what;
    int n, v;
    // Entries left out are zero, so their times is 0 and they type nothing.
    Press keys[4];
    int want_i;     // highlighted item, which Enter then returns
    int want_bar;   // bar's row within the item rows
    int want_first; // item shown on the first item row
    int want_beeps;
};
} // namespace

constexpr uint16_t DOWN = KEY_CODE_DOWN, UP = KEY_CODE_UP, PGUP = KEY_CODE_PGUP,
                   PGDN = KEY_CODE_PGDN, HOME = KEY_CODE_HOME, END = KEY_CODE_END;

// clang-format off
static const NavCase nav_cases[] = {
    {"3 of 3: Down from the last wraps to the first", 3, 3, {{DOWN, 3}}, 0, 0, 0, 0},
    {"3 of 3: Up from the first wraps to the last", 3, 3, {{UP, 1}}, 2, 2, 0, 0},
    {"3 of 3: paging keys beep", 3, 3, {{PGUP, 1}, {PGDN, 1}}, 0, 0, 0, 2},
    {"the blank moves down", 3, 3, {{' ', 2}}, 2, 2, 0, 0},
    {"10 of 12: nine Downs reach the last row", 12, 10, {{DOWN, 9}}, 9, 9, 0, 0},
    {"10 of 12: the tenth Down scrolls", 12, 10, {{DOWN, 10}}, 10, 9, 1, 0},
    {"10 of 12: the eleventh scrolls again", 12, 10, {{DOWN, 11}}, 11, 9, 2, 0},
    {"10 of 12: the twelfth wraps the bar, not the view", 12, 10, {{DOWN, 12}}, 2, 0, 2, 0},
    {"10 of 12: Up on the first row scrolls back", 12, 10, {{END, 1}, {UP, 10}}, 1, 0, 1, 0},
    {"10 of 12: Up on the first row at item 0 wraps", 12, 10, {{UP, 1}}, 9, 9, 0, 0},
    {"10 of 25: Page Down moves the view by ten", 25, 10, {{PGDN, 1}}, 10, 0, 10, 0},
    {"10 of 25: Page Down near the end jumps to it", 25, 10, {{PGDN, 2}}, 24, 9, 15, 0},
    {"10 of 25: Page Up from the end keeps the row", 25, 10, {{PGDN, 2}, {PGUP, 1}}, 14, 9, 5, 0},
    {"10 of 25: Page Up near the start goes home", 25, 10, {{PGDN, 2}, {PGUP, 2}}, 0, 0, 0, 0},
    {"10 of 25: Page Down keeps the bar's row", 25, 10, {{DOWN, 3}, {PGDN, 1}}, 13, 3, 10, 0},
    {"10 of 25: paging at the ends does nothing", 25, 10, {{PGUP, 1}, {END, 1}, {PGDN, 1}},
     24, 9, 15, 0},
    {"10 of 25: End then Home", 25, 10, {{END, 1}, {HOME, 1}}, 0, 0, 0, 0},
    {"equal first letters: other keys beep", 25, 10, {{KEY_CODE_TAB, 1}, {'i' | 0x1700, 1}},
     0, 0, 0, 2},
};
// clang-format on

TEST_F(MenuTest, NavigationMovesTheBarAndTheView)
{
    // With 12 items in 10 rows, eleven Downs leave items 2 to 11 in view; the twelfth puts the bar
    // on row 0 of that same view, which is item 2. With 25 items the last view starts at 25 - 10 =
    // 15, so a second Page Down from 10 stops there with the bar on item 24.
    for (const NavCase &c : nav_cases) {
        SCOPED_TRACE(c.what);
        fake_reset();
        std::memcpy(plat_screen, before, sizeof before);
        // No script in the table holds Enter or Esc, so the hook is what closes the list in each
        // case.
        fake_set_idle_hook(look_then_enter);
        for (const Press &p : c.keys)
            for (int t = 0; t < p.times; t++)
                fake_type(p.key);
        int got = menu_pick(TOP, LEFT, items, c.n, c.v, FG, BG, -1, "", 0, nullptr);
        EXPECT_EQ(got, c.want_i);
        EXPECT_EQ(fake_beeps, c.want_beeps);
        for (int k = 0; k < c.v; k++) {
            SCOPED_TRACE(testing::Message() << "item row " << k);
            EXPECT_EQ(seen_text(FIRST_ROW + k, ITEM_COL, 3), names[c.want_first + k]);
            int want_attr = k == c.want_bar ? BAR_ATTR : ITEM_ATTR;
            EXPECT_EQ(seen_attr(FIRST_ROW + k, ITEM_COL), want_attr);
            // The names are three characters wide, so this is the last cell of the row and shows
            // that the bar covers the whole item.
            EXPECT_EQ(seen_attr(FIRST_ROW + k, ITEM_COL + 2), want_attr);
        }
        expect_screen_restored();
    }
}

// A letter chooses at once only if the items' first letters all differ. Leading blanks are skipped
// and case is ignored, so b finds "  beta"; with RUN1 and RUN2 an r just beeps and the list stays
// up until Esc returns -1.
TEST_F(MenuTest, FirstLettersChooseWhenTheyDiffer)
{
    static const char *const run_items[] = {"RUN1", "RUN2"};
    static const char *const greek[] = {"ALPHA", "  beta", "GAMMA"};
    struct Case {
        const char *what;
        const char *const *items;
        int n;
        // A zero is not typed; it marks a script whose first key already closes the list.
        uint16_t keys[2];
        int want, want_beeps;
    };
    const Case cases[] = {
        {"equal letters: r beeps", run_items, 2, {'r' | 0x1300, KEY_CODE_ESC}, -1, 1},
        // The one beep is the key reader's.
        {"equal letters: a refused key is ignored", run_items, 2, {0xE1, KEY_CODE_ESC}, -1, 1},
        {"b chooses the second item", greek, 3, {'b' | 0x3000, 0}, 1, 0},
        {"B does too", greek, 3, {'B' | 0x3000, 0}, 1, 0},
        {"g chooses without moving the bar", greek, 3, {'g' | 0x2200, 0}, 2, 0},
        {"no item starts with z", greek, 3, {'z' | 0x2C00, KEY_CODE_ESC}, -1, 1},
        {"a refused character closes the list", greek, 3, {0xE1, 0}, -2, 1},
        {"an arrow key matches nothing", greek, 3, {KEY_CODE_RIGHT, KEY_CODE_ENTER}, 0, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        fake_reset();
        std::memcpy(plat_screen, before, sizeof before);
        for (uint16_t k : c.keys)
            if (k != 0) fake_type(k);
        EXPECT_EQ(menu_pick(TOP, LEFT, c.items, c.n, c.n, FG, BG, -1, "", 0, nullptr), c.want);
        EXPECT_EQ(fake_beeps, c.want_beeps);
        // An empty queue shows that the list did not close early: had the refused key ended the
        // RUN list, Esc would still be waiting.
        EXPECT_EQ(fake_keys_left(), 0);
        expect_screen_restored();
    }
}

// The nine letters of the title set the width. With a border they span columns 31 to 39 between
// edges at 30 and 40, and the title lies in the border row itself. Without one the title takes a
// row of its own, so at the bottom the items move up to row 2 and the title stands on row 5.
TEST_F(MenuTest, TitleGeometry)
{
    static const char *const four[] = {"AAAA", "BBBB", "CCCC"};
    struct Case {
        const char *what;
        int border, at_bottom;
        int title_row, title_col, first_row, item_col, box_right, box_bottom;
    };
    static constexpr Case cases[] = {
        {"border, title on top", -1, 0, 2, 31, 3, 31, 40, 6},
        {"border, title at the bottom", -1, 1, 6, 31, 3, 31, 40, 6},
        {"no border, title on top", 0, 0, 2, 30, 3, 30, 38, 5},
        {"no border, title at the bottom", 0, 1, 5, 30, 2, 30, 38, 5},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        fake_reset();
        std::memcpy(plat_screen, before, sizeof before);
        fake_set_idle_hook(look_then_enter);
        EXPECT_EQ(
            menu_pick(TOP, LEFT, four, 3, 3, FG, BG, c.border, "FileNames", c.at_bottom, nullptr),
            0);
        EXPECT_EQ(seen_text(c.title_row, c.title_col, 9), "FileNames");
        for (int k = 0; k < 3; k++)
            EXPECT_EQ(seen_text(c.first_row + k, c.item_col, 4), four[k]);
        // The bar runs the width of the title, the longest text.
        EXPECT_EQ(seen_attr(c.first_row, c.item_col + 8), BAR_ATTR);
        EXPECT_NE(seen_attr(c.first_row, c.item_col + 9), BAR_ATTR);
        // The box covers exactly its rectangle.
        for (int k = 0; k < PLAT_ROWS * PLAT_COLS; k++) {
            int r = k / 80, col = k % 80;
            bool inside = r >= TOP && r <= c.box_bottom && col >= LEFT && col <= c.box_right;
            // This fails both ways, for a changed cell outside the box and for an unchanged one
            // inside it, so the fill pattern must differ from whatever the box draws there.
            ASSERT_EQ(seen[k] != before[k], inside) << "row " << r << ", column " << col;
        }
        if (c.border) {
            EXPECT_EQ(seen[TOP * 80 + LEFT] & 0xFF, 0xDA);
            EXPECT_EQ(seen[c.box_bottom * 80 + c.box_right] & 0xFF, 0xD9);
        }
    }
}

TEST_F(MenuTest, CursorShadowAndHelpLines)
{
    // This has to follow SetUp, which turns shadows off. Three-letter items make a box from (2,
    // 30) to (6, 34), so its shadow falls on row 7 from column 32 and in column 35.
    win_set_shadow(1, 8, 0, 0);
    // Entries go with the items by index, and one with a null text shows no line. Moving off the
    // first item must therefore clear row 20 even though the second has nothing to draw.
    static const MenuHelp help[] = {
        {"first help", 14, 4, 20, 5},
        {nullptr, 0, 0, 0, 0},
        {"third help", 15, 2, 21, 0},
    };
    static const char *const three[] = {"one", "two", "six"};
    cursor_set(12, 7);
    fake_type(KEY_CODE_DOWN);
    fake_type(KEY_CODE_DOWN);
    EXPECT_EQ(menu_pick(TOP, LEFT, three, 3, 3, FG, BG, -2, "", 0, help), 2);

    // Seen with the bar on the third item: its help line, the first one's row put back.
    EXPECT_EQ(seen_text(21, 0, 10), "third help");
    EXPECT_EQ(seen_attr(21, 0), 0x2F);
    for (int c = 0; c < 80; c++)
        ASSERT_EQ(seen[20 * 80 + c], before[20 * 80 + c]) << "column " << c;
    EXPECT_EQ(seen_attr(7, LEFT + 2), 0x08); // the shadow below the box
    EXPECT_EQ(seen_attr(4, LEFT + 5), 0x08); // and right of it
    EXPECT_EQ(seen_cursor_start, 16);        // hidden while the list is up
    EXPECT_EQ(seen_depth, 1);

    expect_screen_restored();
    EXPECT_EQ(menu_depth, 0);
    EXPECT_EQ(fake_cursor_row, 12);
    EXPECT_EQ(fake_cursor_col, 7);
    EXPECT_EQ(fake_cursor_start, 6);
    EXPECT_EQ(fake_cursor_end, 7);

    fake_reset();
    fake_mono = 1;
    fake_type(KEY_CODE_ESC);
    EXPECT_EQ(menu_pick(TOP, LEFT, three, 3, 3, FG, BG, -2, "", 0, nullptr), -1);
    EXPECT_EQ(fake_cursor_start, 11);
    EXPECT_EQ(fake_cursor_end, 12);
}

TEST_F(MenuTest, OnlyTheLastMenuToCloseShowsTheCursor)
{
    static const char *const one[] = {"x"};
    // The depth returns to 1, not 0, so the inner list must leave the cursor hidden, with its
    // start still at 16.
    menu_depth = 1; // as if called while another list is up
    fake_cursor_start = 16;
    fake_type(KEY_CODE_ENTER);
    EXPECT_EQ(menu_pick(TOP, LEFT, one, 1, 1, FG, BG, -1, "", 0, nullptr), 0);
    EXPECT_EQ(menu_depth, 1);
    EXPECT_EQ(fake_cursor_start, 16);
    // Neither SetUp nor TearDown resets this global, so the test has to.
    menu_depth = 0;
}
