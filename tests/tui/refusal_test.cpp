// Every allocation of the window library refused in turn: windows, their save-unders and
// shadows, text output, pop-ups and the pick-list. Each refusal must give the documented
// result, leave the screen as the library promises, and leak nothing.
#include <cstring>
#include <gtest/gtest.h>
#include <vector>

#include "base/keys.h"
#include "tests/fake_platform.h"
#include "tests/refusal.h"
#include "tui/menu.h"
#include "tui/popup.h"
#include "tui/shadow.h"
#include "tui/win.h"

namespace {
class Refusal : public testing::Test {
  protected:
    void SetUp() override
    {
        while (win_top != nullptr)
            win_destroy(win_top);
        fake_reset();
        win_set_shadow(1, 8, 0, 0);
    }
    void TearDown() override
    {
        refuse_none();
        while (win_top != nullptr)
            win_destroy(win_top);
        shadow_placement = 0;
    }
};
} // namespace

static std::vector<uint16_t>
page()
{
    return std::vector<uint16_t>(plat_screen, plat_screen + PLAT_ROWS * PLAT_COLS);
}

// Three overlapping windows with text, the bottom one raised, the middle one destroyed,
// then all destroyed: a refused window leaves no trace, a refused shadow leaves the
// window without one, refused text writes nothing, and the page comes back whole.
static bool
window_pass(long n)
{
    SCOPED_TRACE(testing::Message() << "allocation " << n << " refused");
    fake_fill_pattern();
    const std::vector<uint16_t> start = page();
    const long live = mem_live_blocks();
    refuse_nth(n);

    Window *w[3];
    for (int k = 0; k < 3; k++) {
        std::vector<uint16_t> before = page();
        Window *top_before = win_top;
        w[k] = win_open(2 + 3 * k, 4 + 10 * k, 8, 30, 1, 7, 1 + k % 2, 1, 7, " T ", 1, 7, "", 1, 7);
        if (w[k] == nullptr) {
            EXPECT_EQ(page(), before) << "window " << k;
            EXPECT_EQ(win_top, top_before);
            continue;
        }
        EXPECT_EQ(win_top, w[k]);
        before = page();
        if (win_printf(w[k], 1, "window %d\n\tsays hello", k) != 0) {
            EXPECT_EQ(page(), before) << "refused text wrote on window " << k;
            EXPECT_EQ(w[k]->cur_row, 0);
        }
    }
    if (w[0] != nullptr) {
        EXPECT_EQ(win_raise(w[0]), 0);
    }
    if (w[1] != nullptr) {
        EXPECT_EQ(win_destroy(w[1]), 0);
    }
    EXPECT_EQ(stack_fault(), nullptr);
    EXPECT_EQ(page_fault(), nullptr);
    for (Window *x : {w[0], w[2]}) {
        if (x != nullptr) {
            EXPECT_EQ(win_destroy(x), 0);
        }
    }
    EXPECT_EQ(win_top, nullptr);
    EXPECT_EQ(page(), start);
    EXPECT_EQ(mem_live_blocks(), live);
    return refusal_made;
}

TEST_F(Refusal, WindowsShadowsAndText)
{
    EXPECT_GT(refusal_walk(window_pass), 10);
    shadow_placement = 0;
    EXPECT_GT(refusal_walk(window_pass), 5);
}

// A pop-up box with a shadow: refused, nothing is drawn; its shadow refused, the box
// has none; closed, the page is as before.
static bool
popup_pass(long n)
{
    SCOPED_TRACE(testing::Message() << "allocation " << n << " refused");
    fake_fill_pattern();
    const std::vector<uint16_t> start = page();
    const long live = mem_live_blocks();
    refuse_nth(n);
    Popup *p = popup_open(4, 23, 8, 67, -2, 7, 4, 7, 4);
    if (p == nullptr) {
        EXPECT_EQ(page(), start);
    } else {
        EXPECT_EQ(fake_cell(4, 23) & 0xFF, 201);
        EXPECT_EQ(popup_goto(p, 1, 1), 0);
        popup_close(p);
        EXPECT_EQ(page(), start);
    }
    EXPECT_EQ(mem_live_blocks(), live);
    return refusal_made;
}

TEST_F(Refusal, PopUpBoxes)
{
    EXPECT_GE(refusal_walk(popup_pass), 3);
}

// Down and Enter in a pick-list: a refused list answers -1 as Escape does, before any
// key is read and with the page untouched; otherwise the second item is chosen.
static bool
menu_pass(long n)
{
    SCOPED_TRACE(testing::Message() << "allocation " << n << " refused");
    static const char *const items[] = {"RUN1", "RUN2", "RUN3"};
    static const MenuHelp help[] = {
        {"first", 7, 0, 24, 0}, {"second", 7, 0, 24, 0}, {"third", 7, 0, 24, 0}};
    fake_reset();
    fake_fill_pattern();
    const std::vector<uint16_t> start = page();
    const long live = mem_live_blocks();
    fake_type(KEY_CODE_DOWN);
    fake_type(KEY_CODE_ENTER);
    refuse_nth(n);
    int got = menu_pick(7, 8, items, 3, 2, 0, 7, -2, "FileNames", 0, help);
    if (got == -1) {
        EXPECT_EQ(fake_keys_left(), 2);
        EXPECT_EQ(fake_cursor_start, 6); // the cursor was not hidden either
    } else {
        EXPECT_EQ(got, 1);
        EXPECT_EQ(fake_keys_left(), 0);
    }
    EXPECT_EQ(menu_depth, 0);
    EXPECT_EQ(fake_beeps, 0);
    EXPECT_EQ(page(), start);
    EXPECT_EQ(mem_live_blocks(), live);
    return refusal_made;
}

TEST_F(Refusal, PickList)
{
    EXPECT_GE(refusal_walk(menu_pass), 4);
}
