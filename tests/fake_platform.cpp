/*
 * Plays a scripted run in memory: the program draws straight into plat_screen and takes its keys
 * from one queue, which the fake_ functions fill. Reading, peeking and idling all go through
 * plat_key_ready, which turns a Ctrl-C marker at the queue's front into plat_break_pending. All
 * state is global and outlives a test, so fake_reset comes before the idle hook and keys are set.
 * Waiting on a script that has run out ends the process with a message instead of hanging.
 */
#include "tests/fake_platform.h"

#include <cstdio>
#include <cstdlib>
#include <deque>

#include "base/keys.h"

uint16_t plat_screen[PLAT_ROWS * PLAT_COLS];
volatile std::sig_atomic_t plat_break_pending;
volatile std::sig_atomic_t plat_quit_signal;

int fake_cursor_row, fake_cursor_col;
int fake_cursor_start = 6, fake_cursor_end = 7;
int fake_beeps;
int fake_flushes;
int fake_mono;
int fake_park_row = -1, fake_park_col = -1;

namespace {
struct FakeKey {
    uint16_t code;
    int row, col; // the cell of a click, else -1
};
} // namespace
static std::deque<FakeKey> key_queue; // scripted keys, front first
static std::string console_text;      // plat_console_log since fake_reset
static FakeIdleHook idle_hook;        // or nullptr

void
fake_reset()
{
    // A cell has its character in the low byte and its attribute in the high byte: 0x20 is a
    // space, 0x07 grey on black.
    for (uint16_t &c : plat_screen)
        c = 0x0720;
    fake_cursor_row = fake_cursor_col = 0;
    fake_cursor_start = 6;
    fake_cursor_end = 7;
    fake_beeps = fake_flushes = fake_mono = 0;
    fake_park_row = fake_park_col = -1;
    plat_break_pending = 0;
    plat_quit_signal = 0;
    key_queue.clear();
    console_text.clear();
    idle_hook = nullptr;
}

void
fake_set_idle_hook(FakeIdleHook hook)
{
    idle_hook = hook;
}

void
fake_type(uint16_t code)
{
    key_queue.push_back(FakeKey{code, -1, -1});
}

void
fake_click(int row, int col)
{
    key_queue.push_back(FakeKey{KEY_CODE_POINTER, row, col});
}

void
fake_type_text(const char *text)
{
    for (const char *p = text; *p; p++)
        key_queue.push_back(FakeKey{key_code_for_char(static_cast<unsigned char>(*p)), -1, -1});
}

int
fake_keys_left()
{
    return static_cast<int>(key_queue.size());
}

std::string
fake_console()
{
    return console_text;
}

std::string
fake_row_text(int row, int col, int len)
{
    if (len < 0) len = PLAT_COLS - col;
    std::string s;
    // A len that reaches past the row is cut there, so the text never runs on into the next row.
    for (int c = col; c < col + len && c < PLAT_COLS; c++)
        s += static_cast<char>(plat_screen[row * PLAT_COLS + c] & 0xFF);
    return s;
}

uint16_t
fake_cell(int row, int col)
{
    return plat_screen[row * PLAT_COLS + col];
}

void
fake_fill_pattern()
{
    // Characters run from 33 to 122 and the attribute goes up by one every 90 cells: cell 89 is
    // 122 with attribute 0, cell 90 is 33 with attribute 1. A pair comes back only after 90 * 128
    // = 11520 cells.
    for (int k = 0; k < PLAT_ROWS * PLAT_COLS; k++)
        plat_screen[k] = static_cast<uint16_t>((33 + k % 90) | ((k / 90) % 128) << 8);
}

std::string
fake_read_stream(FILE *f)
{
    std::fflush(f);
    std::rewind(f);
    std::string text;
    char buf[512];
    size_t got;
    // Reading stops at the end of f, so later writes append and the next call returns the whole
    // text again.
    while ((got = std::fread(buf, 1, sizeof buf, f)) > 0)
        text.append(buf, got);
    return text;
}

int
plat_open()
{
    return 0;
}

void
plat_close()
{}

void
plat_flush()
{
    // Nothing is copied here: tests read plat_screen itself, so cells show before a flush too.
    fake_flushes++;
}

void
plat_cursor_set(int row, int col)
{
    fake_cursor_row = row;
    fake_cursor_col = col;
}

void
plat_cursor_get(int *row_out, int *col_out)
{
    *row_out = fake_cursor_row;
    *col_out = fake_cursor_col;
}

void
plat_cursor_shape(int start, int end)
{
    fake_cursor_start = start;
    fake_cursor_end = end;
}

void
plat_cursor_park(int row, int col)
{
    fake_park_row = row;
    fake_park_col = col;
}

int
plat_is_mono()
{
    return fake_mono;
}

int
plat_key_ready()
{
    // Markers in a row merge into one pending break. A marker followed by a key sets the flag and
    // returns 1; a marker alone sets it and returns 0.
    while (!key_queue.empty() && key_queue.front().code == FAKE_CTRL_C) {
        key_queue.pop_front();
        plat_break_pending = 1;
    }
    return key_queue.empty() ? 0 : 1;
}

uint16_t
plat_read_key()
{
    if (!plat_key_ready()) {
        std::fprintf(stderr, "fake platform: key read with no key waiting\n");
        std::abort();
    }
    uint16_t code = key_queue.front().code;
    key_queue.pop_front();
    return code;
}

uint16_t
plat_peek_key(int *row_out, int *col_out)
{
    // Even a peek drops leading markers, but the key itself stays queued.
    if (!plat_key_ready()) {
        std::fprintf(stderr, "fake platform: key peeked with no key waiting\n");
        std::abort();
    }
    *row_out = key_queue.front().row;
    *col_out = key_queue.front().col;
    return key_queue.front().code;
}

double
plat_turn_ms()
{
    return 25.0;
}

int
plat_sleep_for_key(double)
{
    return -1;
}

void
plat_idle()
{
    // A real terminal would wait here; a script that has run out can never go on.
    if (plat_key_ready() || plat_break_pending || plat_quit_signal) return;
    if (idle_hook != nullptr) {
        FakeIdleHook hook = idle_hook;
        // Cleared before the call, so a hook runs once and may set its successor.
        idle_hook = nullptr;
        hook();
        if (plat_key_ready()) return; // the hook may go on typing
    }
    std::fprintf(stderr, "fake platform: the key script ran out while the program waits "
                         "for a key\n");
    std::abort();
}

void
plat_beep()
{
    fake_beeps++;
}

void
plat_console_log(const char *text, int len)
{
    console_text.append(text, static_cast<size_t>(len));
}
