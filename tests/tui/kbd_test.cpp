#include "tui/kbd.h"

#include <cstdlib>
#include <gtest/gtest.h>

#include "tests/fake_platform.h"
#include "base/keys.h"

namespace {
class KbdTest : public testing::Test {
  protected:
    void SetUp() override
    {
        fake_reset();
        for (int n = 1; n <= FKEY_COUNT; n++)
            kbd_set_fkey_hook(n, nullptr);
    }
    void TearDown() override
    {
        for (int n = 1; n <= FKEY_COUNT; n++)
            kbd_set_fkey_hook(n, nullptr);
    }
};
} // namespace

constexpr int REFUSED = 0; // what kbd_get gives for a character its mode refuses

struct GetCase {
    const char *what;
    uint16_t key;
    int16_t want[4]; // for modes 0, 1, 2 and 3 (every character)
};
static const GetCase get_cases[] = {
    {"letter", 'a' | 0x1E00, {'a', 'a', REFUSED, 'a'}},
    {"digit", '7' | 0x0800, {'7', REFUSED, '7', '7'}},
    {"dot", '.' | 0x3400, {'.', REFUSED, REFUSED, '.'}},
    {"minus", '-' | 0x0C00, {'-', REFUSED, REFUSED, '-'}},
    {"blank", ' ' | 0x3900, {32, 32, 32, 32}},
    {"tab", KEY_CODE_TAB, {9, 9, REFUSED, 9}},
    {"escape", KEY_CODE_ESC, {27, REFUSED, REFUSED, 27}},
    {"enter", KEY_CODE_ENTER, {13, 13, 13, 13}},
    {"backspace", KEY_CODE_BACKSPACE, {8, 8, 8, 8}},
    {"ctrl-a", 0x1E01, {REFUSED, REFUSED, REFUSED, 1}},
    {"upper half", 0x00E1 | 0x1000, {REFUSED, REFUSED, REFUSED, 0xE1}},
    {"DEL character", 0x7F | 0x0E00, {REFUSED, REFUSED, REFUSED, 127}}, // a control code
    {"up arrow", KEY_CODE_UP, {-72, -72, -72, -72}},
    {"delete key", KEY_CODE_DELETE, {-83, -83, -83, -83}},
    {"F1", static_cast<uint16_t>(SC_F1 << 8), {-59, -59, -59, -59}},
    {"F10", static_cast<uint16_t>(SC_F10 << 8), {-68, -68, -68, -68}},
    {"ctrl-c", 0x2E03, {-3, -3, -3, -3}},
    {"ctrl-break", 0x0000, {-3, -3, -3, -3}},
};

TEST_F(KbdTest, GetAcceptsByModeAndNegatesKeysWithoutACharacter)
{
    for (const GetCase &c : get_cases) {
        for (int mode = 0; mode < 4; mode++) {
            SCOPED_TRACE(testing::Message() << c.what << ", mode " << mode);
            fake_reset();
            fake_type(c.key);
            EXPECT_EQ(kbd_get(mode), c.want[mode]);
            EXPECT_EQ(fake_beeps, c.want[mode] == REFUSED ? 1 : 0);
            EXPECT_EQ(fake_keys_left(), 0);
        }
    }
}

static int idle_typed; // keys the idle hook has typed

static void
type_down_when_idle()
{
    idle_typed++;
    fake_type(KEY_CODE_DOWN);
}

TEST_F(KbdTest, PollDoesNotWaitAndTakesTheSignOff)
{
    // The first poll finds nothing; the platform's wait then sees a key arrive.
    idle_typed = 0;
    fake_set_idle_hook(type_down_when_idle);
    int16_t code = 1234;
    EXPECT_EQ(kbd_poll(&code), -1);
    EXPECT_EQ(code, 1234);
    EXPECT_EQ(idle_typed, 1);

    EXPECT_EQ(kbd_poll(&code), 1);
    EXPECT_EQ(code, 80);

    struct Case {
        uint16_t key;
        int want_kind;
        int16_t want_code;
        int want_beeps;
    };
    static constexpr Case cases[] = {
        {'x' | 0x2D00, 0, 'x', 0},
        {KEY_CODE_ESC, 0, 27, 0},
        {0x00E1 | 0x1000, 0, 0, 1}, // refused in mode 0
        {static_cast<uint16_t>(SC_F10 << 8), 1, 68, 0},
        {0x2E03, 1, 3, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.key);
        fake_reset();
        fake_type(c.key);
        EXPECT_EQ(kbd_poll(&code), c.want_kind);
        EXPECT_EQ(code, c.want_code);
        EXPECT_EQ(fake_beeps, c.want_beeps);
    }
}

TEST_F(KbdTest, ReadCodeKinds)
{
    struct Case {
        uint16_t key;
        int kind;
        int16_t code;
    };
    static constexpr Case cases[] = {
        {'q' | 0x1000, 0, 'q'},
        {KEY_CODE_LEFT, 1, SC_LEFT},
        {0x2E03, 1, 3}, // Ctrl-C
        {0x0000, 1, 3}, // Ctrl-Break
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.key);
        fake_type(c.key);
        int16_t code = -1;
        EXPECT_EQ(kbd_read_code(&code), c.kind);
        EXPECT_EQ(code, c.code);
    }
}

// ==== Function-key hooks ====

static int hook_calls;   // calls of the hooks below since the test began
static int16_t hook_got; // the code the last one was given

static int
consume_key(int16_t *code)
{
    hook_calls++;
    hook_got = *code;
    return FKEY_CONSUMED;
}

static int
turn_into_f9(int16_t *code)
{
    hook_calls++;
    *code = -67;
    return 0;
}

static uint16_t
fn(int n)
{
    return key_code_fn(n);
}

// A consuming hook takes its key away from every reader, which then goes on to the next
// key (kbd_poll says no key was waiting); the other function keys are left alone.
TEST_F(KbdTest, ConsumedFunctionKeysNeverReachTheReader)
{
    kbd_set_fkey_hook(1, consume_key);
    hook_calls = 0;

    fake_type(fn(1));
    fake_type('7' | 0x0800);
    EXPECT_EQ(kbd_get(2), '7');
    EXPECT_EQ(hook_calls, 1);
    EXPECT_EQ(hook_got, -59);

    fake_type(fn(1));
    fake_type(fn(2));
    EXPECT_EQ(kbd_get(0), -60);
    EXPECT_EQ(hook_calls, 2);

    fake_type(fn(1));
    fake_type(KEY_CODE_DOWN);
    int16_t code = 1234;
    EXPECT_EQ(kbd_poll(&code), -1);
    EXPECT_EQ(code, 1234);
    EXPECT_EQ(kbd_poll(&code), 1);
    EXPECT_EQ(code, 80);

    fake_type(fn(1));
    fake_type(fn(10));
    fake_type(KEY_CODE_ESC);
    EXPECT_EQ(kbd_wait_key(), fn(10));
    EXPECT_EQ(kbd_wait_key(), KEY_CODE_ESC);
    EXPECT_EQ(hook_calls, 4);
    EXPECT_EQ(fake_beeps, 0);
    EXPECT_EQ(fake_keys_left(), 0);
}

// A hook that hands the key on may change what kbd_get returns; kbd_wait_key returns
// the key as typed. nullptr puts the library's own hook back.
TEST_F(KbdTest, HooksHandKeysOnAndCanBeTakenBack)
{
    kbd_set_fkey_hook(3, turn_into_f9);
    hook_calls = 0;
    fake_type(fn(3));
    EXPECT_EQ(kbd_get(0), -67);
    fake_type(fn(3));
    EXPECT_EQ(kbd_wait_key(), fn(3));
    EXPECT_EQ(hook_calls, 2);

    kbd_set_fkey_hook(3, nullptr);
    fake_type(fn(3));
    EXPECT_EQ(kbd_get(0), -61);
    EXPECT_EQ(hook_calls, 2);

    // Numbers outside 1 to 10 install nothing.
    kbd_set_fkey_hook(0, consume_key);
    kbd_set_fkey_hook(11, consume_key);
    for (int n = 1; n <= FKEY_COUNT; n++) {
        fake_type(fn(n));
        EXPECT_EQ(kbd_get(0), -58 - n);
    }
    EXPECT_EQ(hook_calls, 2);
}

static int breaks_seen;

static void
count_break()
{
    breaks_seen++;
}

TEST_F(KbdTest, CtrlCRunsTheBreakHookInNormalCode)
{
    breaks_seen = 0;
    kbd_set_break_hook(count_break);
    fake_type(FAKE_CTRL_C);
    fake_type('k');
    EXPECT_EQ(kbd_read_key(), 'k');
    EXPECT_EQ(breaks_seen, 1);
    EXPECT_EQ(plat_break_pending, 0);

    // A request raised while the queue is looked at is answered before the answer.
    fake_type(FAKE_CTRL_C);
    EXPECT_EQ(kbd_key_ready(), 0);
    EXPECT_EQ(breaks_seen, 2);
    kbd_set_break_hook(nullptr);
}

static void
quit_with_signal(int sig)
{
    std::exit(40 + sig);
}

TEST(KbdDeathTest, QuitSignalEndsTheProgramThroughItsHook)
{
    EXPECT_EXIT(
        {
            fake_reset();
            plat_quit_signal = 15;
            kbd_key_ready();
        },
        testing::ExitedWithCode(1), "");
    EXPECT_EXIT(
        {
            fake_reset();
            kbd_set_quit_hook(quit_with_signal);
            plat_quit_signal = 1;
            kbd_key_ready();
        },
        testing::ExitedWithCode(41), "");
}
