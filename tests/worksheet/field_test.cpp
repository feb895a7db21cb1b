/*
 * Drives the worksheet's number editors, edit_real and edit_int, over the fake platform, and
 * checks round3 by itself. A case queues its keys, puts the cursor on the field and calls the
 * editor, which reads keys until one ends the edit. The return code, stored value, cells on
 * screen, beeps and unread keys are then compared with the table. Screen, key queue and beep count
 * are shared state, so each table case resets them before it types, and the keys must be queued
 * before the editor runs or be supplied by an idle hook.
 */
#include "worksheet/field.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/fake_platform.h"
#include "tests/worksheet/key_script.h"
#include "tui/kbd.h"
#include "tui/scr.h"

// Fields are edited at this screen cell.
static constexpr int ROW = 5, COL = 10;

// Calls add to the queue, so a script may be typed in pieces, and even from a hook while an edit
// is waiting.
static void
type_script(const char *keys)
{
    for (uint16_t code : script_keys(keys))
        fake_type(code);
}

namespace {
struct RealCase {
    const char *name;
    int width;
    double start;
    // When nonzero, the third decimal itself ends the edit and its character is returned; when 0,
    // the edit goes on and a further digit replaces the third decimal.
    int finish_on_last_decimal;
    const char *keys;
    // The key that ended the edit: its character code, such as 13 for Enter, or for an arrow the
    // scan code negated, such as -75 for Left.
    int want_rc;
    double want_value;
    const char *want_text; // the field's cells afterwards
    int want_beeps;
};
} // namespace

static const RealCase real_cases[] = {
    {"Enter keeps the value", 10, 50.0, 1, "\r", 13, 50.0, "    50.000", 0},
    {"digit enters at the units", 10, 50.0, 1, "7\r", 13, 507.0, "   507.000", 0},
    {"Backspace takes it back", 10, 50.0, 1, "7\b\r", 13, 50.0, "    50.000", 0},
    {"Delete as Backspace", 10, 50.0, 1, "~\r", 13, 5.0, "     5.000", 0},
    {"empty integer part stores 0", 10, 50.0, 1, "\b\b\b\r", 13, 0.0, "     0.000", 0},
    {"sign toggles on", 10, 50.0, 1, "-\r", 13, -50.0, "-   50.000", 0},
    {"sign toggles off", 10, 50.0, 1, "--\r", 13, 50.0, "    50.000", 0},
    {"negative start", 10, -3.5, 1, "\r", 13, -3.5, "-    3.500", 0},
    {"negative start made positive", 10, -3.5, 1, "-\r", 13, 3.5, "     3.500", 0},
    {"third decimal finishes", 10, 50.0, 1, ".123", '3', 50.123, "    50.123", 0},
    {"fourth decimal overtypes the third", 10, 50.0, 0, ".1239\r", 13, 50.129, "    50.129", 0},
    {"untyped decimals stay", 10, 12.345, 1, ".7\r", 13, 12.745, "    12.745", 0},
    {"point and Enter change nothing", 10, 12.345, 1, ".\r", 13, 12.345, "    12.345", 0},
    {"Backspace over a decimal ends the number", 10, 12.345, 1, ".9\b\r", 13, 12.0, "    12.   ",
     0},
    {"Backspace on the first decimal crosses the point", 10, 12.345, 1, ".\b\r", 13, 1.345,
     "     1.345", 0},
    {"an arrow ends decimal entry", 10, 50.0, 1, ".1<", -75, 50.1, "    50.100", 0},
    {"Down ends integer entry", 10, 50.0, 1, "3_", -80, 503.0, "   503.000", 0},
    {"Escape stores what the field shows", 10, 50.0, 1, "7\x1b", 27, 507.0, "   507.000", 0},
    {"Escape in the decimals beeps twice", 10, 50.0, 1, ".\x1b\r", 13, 50.0, "    50.000", 2},
    {"minus in the decimals beeps twice", 10, 50.0, 1, ".-\r", 13, 50.0, "    50.000", 2},
    {"blank in the decimals refused", 10, 50.0, 1, ". 5\r", 13, 50.5, "    50.500", 1},
    {"letter refused", 10, 50.0, 1, "x\r", 13, 50.0, "    50.000", 1},
    {"upper-half character beeps twice", 10, 50.0, 1, "\x82\r", 13, 50.0, "    50.000", 2},
    {"function key refused", 10, 50.0, 1, "!\r", 13, 50.0, "    50.000", 1},
    {"full integer part refuses a digit", 9, 1234.0, 1, "5\r", 13, 1234.0, " 1234.000", 1},
    {"full integer part takes the point", 9, 1234.0, 1, ".5\r", 13, 1234.5, " 1234.500", 0},
    {"refused key after the third decimal moves nothing", 10, 50.0, 0, ".123x\b\r", 13, 50.12,
     "    50.12 ", 2},
    {"narrowest field", 6, 0.05, 1, "\r", 13, 0.05, " 0.050", 0},
    // A start value wider than the field is kept unless a key edits it.
    {"too wide, passed through", 10, 1234567.0, 1, "_", -80, 1234567.0, "1234567.00", 0},
    {"too wide, typed over", 10, 1234567.0, 1, "7\r", 13, 7.0, "     7.000", 0},
    {"too wide negative, sign starts afresh", 10, -9999999.0, 1, "-4\r", 13, -4.0, "-    4.000", 0},
};

class EditReal : public testing::Test {
  protected:
    void SetUp() override
    {
        fake_reset();
    }
};

TEST_F(EditReal, KeyByKey)
{
    for (const RealCase &c : real_cases) {
        SCOPED_TRACE(c.name);
        // All cases share one test body, so SetUp alone would let beeps and cells leak from one
        // case into the next.
        fake_reset();
        type_script(c.keys);
        cursor_set(ROW, COL);
        double value = c.start;
        int rc = edit_real(&value, c.width, 1, c.finish_on_last_decimal);
        EXPECT_EQ(rc, c.want_rc);
        EXPECT_DOUBLE_EQ(value, c.want_value);
        EXPECT_EQ(fake_row_text(ROW, COL, c.width), c.want_text);
        EXPECT_EQ(fake_beeps, c.want_beeps);
        // An edit that ended too early would leave keys behind, even if value and text happened to
        // match.
        EXPECT_EQ(fake_keys_left(), 0);
    }
}

// The hook is a plain function without a context argument, so its results reach the test through
// statics.
static double shown_at_f1; // what edit_real_shown gave when F1 came
static int shown_rc;

static int
note_shown(int16_t *code)
{
    shown_rc = edit_real_shown(&shown_at_f1);
    // Keeps F1 from being handled as an ordinary key, which the edit refuses with a beep in the
    // table above.
    return FKEY_CONSUMED;
}

// Asked just before the key that ends the edit, the edit gives the value it then stores.
TEST_F(EditReal, ShownValueIsWhatTheEndingKeyStores)
{
    double outside = -1.0;
    EXPECT_EQ(edit_real_shown(&outside), -1);
    kbd_set_fkey_hook(1, note_shown);
    for (const RealCase &c : real_cases) {
        std::string keys = c.keys;
        // Cases ended by the third decimal are left out: that digit also changes the value, so the
        // value shown before it could not equal the one stored.
        if (std::string("\r<>^_\x1b").find(keys.back()) == std::string::npos) continue;
        SCOPED_TRACE(c.name);
        fake_reset();
        // F1 goes in just before the last key: "7\r" becomes 7, F1, Enter, and the hook must see
        // 507.
        type_script(keys.substr(0, keys.size() - 1).c_str());
        type_script("!");
        type_script(keys.substr(keys.size() - 1).c_str());
        cursor_set(ROW, COL);
        double value = c.start;
        // A value the test never expects, so a hook that did not run cannot pass on the 0 left by
        // the previous case.
        shown_rc = -9;
        edit_real(&value, c.width, 1, c.finish_on_last_decimal);
        EXPECT_EQ(shown_rc, 0);
        EXPECT_EQ(shown_at_f1, value);
    }
    // The hook outlives the test unless removed, and other cases need F1 to reach the edit.
    kbd_set_fkey_hook(1, nullptr);
    EXPECT_EQ(edit_real_shown(&outside), -1);
}

TEST_F(EditReal, StatesOnTheWay)
{
    // Backspace empties the integer part to a blank units cell; only finishing shows 0.
    type_script("\b\b");
    // Runs once both Backspaces are used up and the edit waits for a key, the one moment the
    // half-edited field can be seen. It must type Enter, or the edit would have nothing to end it.
    fake_set_idle_hook([] {
        EXPECT_EQ(fake_row_text(ROW, COL, 10), "      .000");
        EXPECT_EQ(fake_cursor_col, COL + 5);
        type_script("\r");
    });
    cursor_set(ROW, COL);
    double value = 50.0;
    edit_real(&value, 10, 1, 1);
    EXPECT_EQ(value, 0.0);
}

TEST_F(EditReal, KeepsTheCellAttributes)
{
    cursor_set(ROW, COL);
    // Paints the field 0x0F, unlike the 0x07 around it, so an editor writing an attribute of its
    // own would show. The keys then touch sign, integer and decimal cells.
    scr_put_cells(10, ' ', 15, 0);
    type_script("-7.5\r");
    double value = 1.0;
    edit_real(&value, 10, 1, 0);
    for (int i = 0; i < 10; i++)
        EXPECT_EQ(fake_cell(ROW, COL + i) >> 8, 0x0F) << "cell " << i;
    EXPECT_EQ(fake_cell(ROW, COL + 10) >> 8, 0x07); // nothing past the field
}

TEST_F(EditReal, QuietWithoutBeepOnRefusal)
{
    // Two refusals, both silent: x is no digit, and 5 finds the four integer cells of width 9
    // full. The point and 1 are still taken, giving 1234.1.
    type_script("x5.1\r");
    cursor_set(ROW, COL);
    double value = 1234.0;
    edit_real(&value, 9, 0, 1);
    EXPECT_EQ(fake_beeps, 0);
    EXPECT_DOUBLE_EQ(value, 1234.1);
}

TEST_F(EditReal, RefusesWidthsOutsideSixTo39)
{
    // 5 and 40 lie just outside the accepted range.
    for (int width : {5, 40, 0, -1}) {
        SCOPED_TRACE(width);
        fake_reset();
        cursor_set(ROW, COL);
        double value = 50.0;
        EXPECT_EQ(edit_real(&value, width, 1, 1), -1); // reads no key: the script is empty
        EXPECT_EQ(value, 50.0);
        EXPECT_EQ(fake_row_text(ROW, 0), std::string(80, ' '));
    }
}

namespace {
struct IntCase {
    const char *name;
    int width;
    int16_t start;
    const char *keys;
    int want_rc;
    int16_t want_value;
    const char *want_text;
    int want_beeps;
};
} // namespace

// Cell 0 is the sign's and the rest hold digits, so width 4 takes three: 10 and 5 give 105, and
// the next 5 beeps. In a wide field the 16-bit range is the limit: 40000 stops at 4000 because the
// last 0 would pass 32767. Likewise -32768 cannot drop its sign, as 32768 does not fit.
static const IntCase int_cases[] = {
    {"Enter keeps the value", 4, 10, "\r", 13, 10, "  10", 0},
    {"digit enters at the units", 4, 10, "5\r", 13, 105, " 105", 0},
    {"a fourth digit is refused", 4, 10, "55\r", 13, 105, " 105", 1},
    {"point refused", 4, 10, ".\r", 13, 10, "  10", 1},
    {"sign", 4, 10, "-\r", 13, -10, "- 10", 0},
    {"negative start", 4, -5, "\r", 13, -5, "-  5", 0},
    {"empty stores 0", 4, 10, "\b\b\r", 13, 0, "   0", 0},
    {"Delete and an arrow", 4, 123, "~<", -75, 12, "  12", 0},
    {"Escape stores", 4, 10, "2\x1b", 27, 102, " 102", 0},
    {"zero start shows its 0", 4, 0, "\r", 13, 0, "   0", 0},
    {"zero start takes digits", 4, 0, "42\r", 13, 42, "  42", 0},
    // A wide field cannot type past what a 16-bit count holds.
    {"wide field stops short of overflow", 7, 0, "40000\r", 13, 4000, "   4000", 1},
    {"wide field takes the largest count", 7, 0, "32767\r", 13, 32767, "  32767", 0},
    {"the sign of the smallest count stays", 6, INT16_MIN, "-\r", 13, INT16_MIN, "-32768", 1},
    // A count of w digits has no room beside the sign: kept unless a key edits it.
    {"too wide, passed through", 4, 1100, "^", -72, 1100, "1100", 0},
    {"too wide, typed over", 4, 1100, "25\r", 13, 25, "  25", 0},
};

TEST(EditInt, KeyByKey)
{
    for (const IntCase &c : int_cases) {
        SCOPED_TRACE(c.name);
        fake_reset();
        type_script(c.keys);
        cursor_set(ROW, COL);
        int16_t value = c.start;
        int rc = edit_int(&value, c.width, 1);
        EXPECT_EQ(rc, c.want_rc);
        EXPECT_EQ(value, c.want_value);
        EXPECT_EQ(fake_row_text(ROW, COL, c.width), c.want_text);
        EXPECT_EQ(fake_beeps, c.want_beeps);
        EXPECT_EQ(fake_keys_left(), 0);
    }
}

TEST(EditInt, RefusesWidthsItCannotHold)
{
    // Width 1 would leave the sign cell and no room for a digit.
    for (int width : {40, 1, 0}) {
        SCOPED_TRACE(width);
        fake_reset();
        cursor_set(ROW, COL);
        int16_t value = 10;
        EXPECT_EQ(edit_int(&value, width, 1), -1);
        EXPECT_EQ(value, 10);
        EXPECT_EQ(fake_row_text(ROW, 0), std::string(80, ' '));
    }
}

TEST(Round3, Table)
{
    struct Case {
        double in, want;
    };
    // Rounding goes to the nearest thousandth, also below zero: -7.0006 becomes -7.001, where
    // cutting off would give -7.000.
    const Case cases[] = {{50.12345, 50.123}, {10.0, 10.0}, {-7.0006, -7.001}, {0.0004, 0.0}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.in);
        double v = c.in;
        round3(&v);
        EXPECT_DOUBLE_EQ(v, c.want);
    }
}
