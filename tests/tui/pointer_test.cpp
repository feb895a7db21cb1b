// Clicks and taps as the key readers hand them over: what a click stands for on a menu
// choice, a pop-up box, a pick-list and under a screen's own hook, and that a click that
// means nothing never reaches a keyboard path.
#include "tui/kbd.h"

#include <cstring>
#include <gtest/gtest.h>
#include <string>

#include "base/keys.h"
#include "tests/fake_platform.h"
#include "tui/help_box.h"
#include "tui/menu.h"
#include "tui/popup.h"
#include "tui/scr.h"
#include "tui/shadow.h"
#include "tui/win.h"

namespace {
class Pointer : public testing::Test {
  protected:
    void SetUp() override
    {
        while (win_top != nullptr)
            win_destroy(win_top);
        shadow_placement = 0;
        fake_reset();
    }
    void TearDown() override
    {
        while (win_top != nullptr)
            win_destroy(win_top);
        kbd_set_pointer_hook(nullptr);
    }
};
} // namespace

// A window as the main menu and the input question draw theirs: choices "L = text".
static Window *
open_menu_window()
{
    Window *w = win_open(3, 2, 10, 40, 1, 7, 2, 1, 7, "", 1, 7, "", 1, 7);
    win_printf(w, 1, "           Main Menu");
    win_printf(w, 1, "\n\n   A = Analyses of Sample Data");
    win_printf(w, 1, "\n   K = Keyboard   B = Batch File");
    win_printf(w, 1, "\n   Lower Bound = 1.046  p = 0.5");
    win_printf(w, 1, "\n   Q=Quit");
    return w;
}

TEST_F(Pointer, AClickOnAChoiceIsItsLetter)
{
    open_menu_window();
    // The window's interior starts at (4, 3): "A = ..." on row 6, the pair on row 7.
    struct Case {
        int row, col;
        int want; // the letter, or 0
    };
    const Case cases[] = {
        {6, 6, 'A'},  // on the letter
        {6, 10, 'A'}, // on its text
        {6, 32, 'A'}, // its last character
        {6, 33, 0},   // past the end of the text
        {6, 5, 0},    // the blanks before it
        {7, 6, 'K'},  // two choices on a row, each to the other's start
        {7, 16, 'K'}, // the blanks between them belong to the first
        {7, 21, 'B'}, // the second's letter
        {7, 30, 'B'}, // its text
        {8, 10, 0},   // a word before " = " is no choice
        {8, 27, 0},   // nor a small letter
        {9, 6, 0},    // nor a letter without blanks round "="
        {4, 14, 0},   // the title row
        {6, 50, 0},   // outside the window
        {20, 6, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "(" << c.row << ", " << c.col << ")");
        uint16_t key = kbd_pointer_key(c.row, c.col);
        EXPECT_EQ(key, c.want != 0 ? key_code_for_char(c.want) : 0) << std::hex << key;
    }
}

// Only the top window's choices count: a menu covered by another window takes no click.
TEST_F(Pointer, OnlyTheTopWindowsChoicesCount)
{
    open_menu_window();
    EXPECT_EQ(kbd_pointer_key(6, 6), key_code_for_char('A'));
    win_open(15, 2, 4, 40, 7, 1, 1, 7, 1, "", 7, 1, "", 7, 1);
    EXPECT_EQ(kbd_pointer_key(6, 6), 0);
}

TEST_F(Pointer, APopUpTakesEveryClickOnItAndNoneBesideIt)
{
    open_menu_window();
    Popup *outer = popup_open(12, 10, 16, 50, -2, 7, 4, 7, 4);
    Popup *inner = popup_open(13, 20, 15, 30, -1, 7, 4, 7, 4);
    EXPECT_EQ(kbd_pointer_key(14, 25), KEY_CODE_POINTER);
    EXPECT_EQ(kbd_pointer_key(13, 20), KEY_CODE_POINTER); // its frame is part of it
    EXPECT_EQ(kbd_pointer_key(12, 12), 0);                // the older box, under the newer
    EXPECT_EQ(kbd_pointer_key(6, 6), 0);                  // a choice beside the box
    popup_close(inner);
    EXPECT_EQ(kbd_pointer_key(12, 12), KEY_CODE_POINTER);
    popup_close(outer);
    EXPECT_EQ(kbd_pointer_key(6, 6), key_code_for_char('A'));
}

static uint16_t
hook_d(int row, int col)
{
    return row == 1 && col == 1 ? key_code_for_char('d') : 0;
}

static uint16_t
hook_e(int row, int col)
{
    return key_code_for_char('e');
}

// A screen's hook wins over the choices of the window under it, and goes when it says.
TEST_F(Pointer, AScreensHookAndItsPredecessor)
{
    open_menu_window();
    PointerHook was = kbd_set_pointer_hook(hook_d);
    EXPECT_EQ(was, nullptr);
    EXPECT_EQ(kbd_pointer_key(1, 1), key_code_for_char('d'));
    EXPECT_EQ(kbd_pointer_key(6, 6), 0);
    PointerHook outer = kbd_set_pointer_hook(hook_e);
    EXPECT_EQ(outer, hook_d);
    EXPECT_EQ(kbd_pointer_key(6, 6), key_code_for_char('e'));
    kbd_set_pointer_hook(outer);
    EXPECT_EQ(kbd_pointer_key(6, 6), 0);
    kbd_set_pointer_hook(nullptr);
    EXPECT_EQ(kbd_pointer_key(6, 6), key_code_for_char('A'));
}

// What a function key shows covers the screen that waits: while its hook runs, that
// screen's hook and choices take no click, its own boxes do; afterwards all is as before.
static uint16_t covered_key;     // what a click on the choice meant inside the F3 hook
static uint16_t covered_box_key; // and on a box the hook opened
static int
f3_screen(int16_t *code)
{
    covered_key = kbd_pointer_key(6, 6);
    Popup *box = popup_open(12, 10, 16, 50, -2, 7, 4, 7, 4);
    covered_box_key = kbd_pointer_key(14, 20);
    popup_close(box);
    return FKEY_CONSUMED;
}

TEST_F(Pointer, AFunctionKeysScreenCoversTheOneThatWaits)
{
    open_menu_window();
    kbd_set_fkey_hook(3, f3_screen);
    const PointerHook hooks[] = {nullptr, hook_e};
    for (PointerHook h : hooks) {
        SCOPED_TRACE(h == nullptr ? "choices" : "a screen's hook");
        kbd_set_pointer_hook(h);
        uint16_t outside = kbd_pointer_key(6, 6);
        EXPECT_NE(outside, 0);
        covered_key = covered_box_key = 0xBEEF;
        fake_type(key_code_fn(3));
        fake_type(key_code_for_char('x'));
        EXPECT_EQ(kbd_wait_key(), key_code_for_char('x'));
        EXPECT_EQ(covered_key, 0);
        EXPECT_EQ(covered_box_key, KEY_CODE_POINTER);
        EXPECT_EQ(kbd_pointer_key(6, 6), outside);
    }
    kbd_set_fkey_hook(3, nullptr);
}

// The readers hand over what a click stands for; one that means nothing is dropped
// before any reader sees it, so kbd_key_ready does not report it and the next real key
// comes through as ever.
TEST_F(Pointer, TheReadersHandOverTheMeaningAndDropTheRest)
{
    open_menu_window();
    fake_click(20, 70); // nothing there
    EXPECT_EQ(kbd_key_ready(), 0);
    EXPECT_EQ(fake_keys_left(), 0);

    fake_click(20, 70);
    fake_click(7, 22);
    fake_type(key_code_for_char('x'));
    EXPECT_EQ(kbd_read_key(), key_code_for_char('B'));
    int row, col;
    kbd_pointer_cell(&row, &col);
    EXPECT_EQ(row, 7);
    EXPECT_EQ(col, 22);
    EXPECT_EQ(kbd_wait_key(), key_code_for_char('x'));

    // kbd_get in a mode that takes no letters refuses a clicked letter as a typed one.
    fake_click(6, 6);
    EXPECT_EQ(kbd_get(2), 0);
    EXPECT_EQ(fake_beeps, 1);

    // A click that stands for the pointer key itself comes as its negated scan code.
    kbd_set_pointer_hook(hook_e);
    Popup *box = popup_open(12, 10, 16, 50, -2, 7, 4, 7, 4);
    fake_click(14, 20);
    EXPECT_EQ(kbd_get(2), KB_POINTER);
    fake_click(14, 20);
    int16_t code = 0;
    EXPECT_EQ(kbd_poll(&code), 1);
    EXPECT_EQ(code, SC_POINTER);
    popup_close(box);
}

// The help box waits for any key: a click on it closes it, a click beside it does not.
TEST_F(Pointer, AClickOnAHelpBoxClosesIt)
{
    fake_fill_pattern();
    uint16_t before[PLAT_ROWS * PLAT_COLS];
    std::memcpy(before, plat_screen, sizeof before);
    fake_click(0, 0);   // beside the box: nothing
    fake_click(12, 40); // the box's middle
    ASSERT_EQ(help_box_show("Help", "Some text\nof two lines"), 0);
    EXPECT_EQ(fake_keys_left(), 0);
    EXPECT_EQ(std::memcmp(before, plat_screen, sizeof before), 0);

    // The keyboard closes it as ever; the click beside it is not the key that does.
    fake_click(0, 0);
    fake_type(key_code_for_char('z'));
    fake_type(key_code_for_char('y'));
    ASSERT_EQ(help_box_show("Help", "Some text"), 0);
    EXPECT_EQ(kbd_read_key(), key_code_for_char('y'));
}

namespace {
class PickList : public Pointer {
  protected:
    void SetUp() override
    {
        Pointer::SetUp();
        for (int k = 0; k < 25; k++) {
            std::snprintf(names[k], sizeof names[k], "I%02d", k);
            items[k] = names[k];
        }
    }
    char names[25][8];
    const char *items[25];
};
} // namespace

// The list stands at (2, 30) with a border: items from (3, 31), three columns wide.
TEST_F(PickList, AClickOnAnItemChoosesIt)
{
    struct Case {
        const char *keys; // typed first: '_' Down
        int row, col;
        int want;
    };
    const Case cases[] = {
        {"", 3, 31, 0},
        {"", 5, 33, 2},           // the last column of an item
        {"", 12, 32, 9},          // the last row shown
        {"__________", 3, 31, 1}, // scrolled by one: the first row shows item 1
        {"__________", 12, 31, 10},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.keys << " (" << c.row << ", " << c.col << ")");
        fake_reset();
        for (const char *p = c.keys; *p; p++)
            fake_type(KEY_CODE_DOWN);
        fake_click(c.row, c.col);
        EXPECT_EQ(menu_pick(2, 30, items, 12, 10, 1, 7, -1, "", 0, nullptr), c.want);
        EXPECT_EQ(fake_keys_left(), 0);
        EXPECT_EQ(fake_beeps, 0);
    }
}

// The frame and cells beside the list take no click: the bar stays.
TEST_F(PickList, AClickBesideTheItemsChoosesNothing)
{
    const int beside[][2] = {{2, 31}, {3, 30}, {3, 34}, {13, 31}, {8, 60}};
    for (const auto &cell : beside) {
        SCOPED_TRACE(testing::Message() << "(" << cell[0] << ", " << cell[1] << ")");
        fake_reset();
        fake_type(KEY_CODE_DOWN);
        fake_click(cell[0], cell[1]);
        fake_type(KEY_CODE_ENTER);
        EXPECT_EQ(menu_pick(2, 30, items, 12, 10, 1, 7, -1, "", 0, nullptr), 1);
        EXPECT_EQ(fake_beeps, 0);
    }
}

// A list inside another screen's hook puts the hook back when it closes.
TEST_F(PickList, GivesTheHookBackWhenItCloses)
{
    kbd_set_pointer_hook(hook_e);
    fake_click(3, 31);
    EXPECT_EQ(menu_pick(2, 30, items, 3, 3, 1, 7, -1, "", 0, nullptr), 0);
    EXPECT_EQ(kbd_set_pointer_hook(nullptr), hook_e);
}
