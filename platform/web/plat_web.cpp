// The browser platform: the text page goes to the page's script, which draws it into
// #screen; keys come from the page's keyboard handler as the bytes a terminal would send
// and are decoded as the terminal build decodes them. The current directory is the page's
// browser storage, mounted by the script.
//
// Built with threads, the program runs in a worker of its own: its cells and the keys
// typed are in memory shared with the page, a wait for a key blocks the worker on that
// memory, and the page hears of draws and waits by messages. Built without, the program
// runs on the page's thread and waits suspend through ASYNCIFY.
#include <csignal>
#include <cstdlib>
#include <emscripten.h>

#include "base/keys.h"
#include "platform/cp437.h"
#include "platform/keydec.h"
#include "platform/keyqueue.h"
#include "platform/platform.h"

#ifdef __EMSCRIPTEN_PTHREADS__
#include <atomic>
#include <climits>
#include <cmath>
#include <emscripten/threading.h>
#endif

uint16_t plat_screen[PLAT_ROWS * PLAT_COLS];
volatile std::sig_atomic_t plat_break_pending;
volatile std::sig_atomic_t plat_quit_signal;

// A running computation shows its page (and, on the page's thread, hands the browser a
// turn) after this long (ms); the simulation looks every 10 replications, well under a
// millisecond at n = 999, so a key stops it within a frame. On the page's thread a key
// waits for that turn: at 12 ms the slowest of 5 keys took 14-16 ms to its answer.
static constexpr double YIELD_GAP = 8.0;

static bool is_open;                         // between plat_open and plat_close
static int cursor_row, cursor_col;           // hardware cursor
static int cursor_start = 6, cursor_end = 7; // scan lines; start > end hides it
static double last_turn;                     // emscripten_get_now() of the last yield

// ==== The page's side ====
// Module.web is the page script's object (platform/web/page.js).
#ifdef __EMSCRIPTEN_PTHREADS__
// The keys typed, in a ring the page writes and this thread reads: each key its length
// in one byte, then its bytes. A pasted key has the length's top bit set: it is taken
// only by a wait with no other key at hand, one per wait, so that a prompt that drops
// keys typed ahead loses none of a paste; the keys behind it wait for it (the page marks
// the keys typed during a paste as pasted too). The counters count bytes ever written
// and read; the page
// wakes a waiting program through keys_in. The page clears draw_asked when it has taken
// the draw that set it, so that a running computation has one draw on its way at most.
// waiting is keys_in as the program last began to wait. beeps counts the beeps asked.
// A draw, a wait or a beep moves signals, which the page waits on (Atomics.waitAsync),
// once the page has set watched: no lock is held and nothing is allocated on the way, so
// the page's thread hears at once and never waits for this one. Emscripten's queue of
// calls for the page's thread would do neither: its lock is held while the page is told,
// and the page's thread spins on it until this thread runs again, which on a loaded
// machine was tens of milliseconds. A page without waitAsync hears by messages (and looks
// at waiting in each frame). calls moves whenever this thread leaves work for the page's
// thread in that queue (the file system's calls; platform/web/pre.js).
static constexpr int KEY_RING = 65536; // a power of two: a long paste in few turns
static constexpr int KEY_PASTED = 0x80; // the length byte's mark of a pasted key
namespace {
struct WebShared {
    std::atomic<int32_t> keys_in;
    std::atomic<int32_t> keys_out;
    std::atomic<int32_t> draw_asked;
    int32_t cursor[3]; // row, column, shown: of the draw asked last
    std::atomic<int32_t> waiting;
    std::atomic<int32_t> calls;
    std::atomic<int32_t> beeps;
    std::atomic<int32_t> signals;
    std::atomic<int32_t> watched;
    int32_t spare;
    unsigned char ring[KEY_RING]; // at byte 48
};
} // namespace
static WebShared shared;

// Tells the page that a draw, a wait or a beep is asked (see above).
static void
signal_page()
{
    shared.signals.fetch_add(1, std::memory_order_release);
    emscripten_futex_wake(&shared.signals, INT_MAX);
}

static void
web_open(const uint16_t *cells, const uint32_t *glyphs)
{
    EM_ASM({ Module['webCalls'] = $0; }, &shared.calls);
    MAIN_THREAD_EM_ASM({ Module.web.open(new Uint32Array(wasmMemory.buffer), $0, $1, $2); }, cells,
                       glyphs, &shared);
}

static void
web_draw(int row, int col, int shown)
{
    shared.cursor[0] = row;
    shared.cursor[1] = col;
    shared.cursor[2] = shown;
    if (shared.draw_asked.exchange(1) != 0) return;
    if (shared.watched.load(std::memory_order_acquire) != 0)
        signal_page();
    else
        MAIN_THREAD_ASYNC_EM_ASM({ Module.web.drawShared(); });
}

// Copies the next key's bytes into buf; returns their count, or 0 when none is typed
// or the next is a pasted key and pasted is 0. Any key taken sets pasted to 0.
static int
web_take_input(unsigned char *buf, int len, int *pasted)
{
    int32_t out = shared.keys_out.load(std::memory_order_relaxed);
    if (shared.keys_in.load(std::memory_order_acquire) == out) return 0;
    int n = shared.ring[out & (KEY_RING - 1)];
    if ((n & KEY_PASTED) != 0 && *pasted == 0) return 0;
    *pasted = 0;
    n &= ~KEY_PASTED;
    for (int i = 0; i < n && i < len; i++)
        buf[i] = shared.ring[(out + 1 + i) & (KEY_RING - 1)];
    shared.keys_out.store(out + 1 + n, std::memory_order_release);
    return n < len ? n : len;
}

// Blocks until a key has been typed (at once when one is waiting). The page hears of the
// wait with the bytes read so far, so that it knows the program waits on what it has seen.
static void
web_wait_input()
{
    int32_t seen = shared.keys_in.load(std::memory_order_acquire);
    if (seen != shared.keys_out.load(std::memory_order_relaxed)) return;
    shared.waiting.store(seen, std::memory_order_release);
    if (shared.watched.load(std::memory_order_acquire) != 0)
        signal_page();
    else
        MAIN_THREAD_ASYNC_EM_ASM({ Module.web.waitShared($0); }, seen);
    while (shared.keys_in.load(std::memory_order_acquire) == seen)
        emscripten_futex_wait(&shared.keys_in, static_cast<uint32_t>(seen), INFINITY);
}

// The page's thread is never held: nothing to hand back.
static void
web_yield()
{}

// Whether the ring's next key is one a poll takes (a pasted one waits for a wait).
static bool
typed_waiting()
{
    int32_t out = shared.keys_out.load(std::memory_order_relaxed);
    if (shared.keys_in.load(std::memory_order_acquire) == out) return false;
    return (shared.ring[out & (KEY_RING - 1)] & KEY_PASTED) == 0;
}

// The page wakes this thread when it writes a key into the ring.
static int
web_sleep_for_key(double ms)
{
    int32_t seen = shared.keys_in.load(std::memory_order_acquire);
    if (!typed_waiting() && ms > 0)
        emscripten_futex_wait(&shared.keys_in, static_cast<uint32_t>(seen), ms);
    return typed_waiting() ? 1 : 0;
}

static void
web_beep()
{
    if (shared.watched.load(std::memory_order_acquire) != 0) {
        shared.beeps.fetch_add(1, std::memory_order_relaxed);
        signal_page();
    } else {
        MAIN_THREAD_ASYNC_EM_ASM({ Module.web.beep(); });
    }
}

static void
web_close()
{
    MAIN_THREAD_EM_ASM({ Module.web.close(); });
}
#else
EM_JS(void, web_open, (const uint16_t *cells, const uint32_t *glyphs),
      { Module.web.open(HEAPU32, cells, glyphs); });
EM_JS(void, web_draw, (int row, int col, int shown),
      { Module.web.draw(HEAPU16, row, col, shown); });
// Copies the next chunk of typed bytes (one key each) into buf; returns its length or 0.
// The page hands a paste on one key per wait itself.
EM_JS(int, web_take_chunk, (unsigned char *buf, int len),
      { return Module.web.takeInput(HEAPU8, buf, len); });
static int
web_take_input(unsigned char *buf, int len, int *pasted)
{
    return web_take_chunk(buf, len);
}
// Resolves when a key has been typed (at once when one is waiting).
EM_ASYNC_JS(void, web_wait_input, (), { await Module.web.waitInput(); });
// One turn of the browser's event loop, through a message channel.
EM_ASYNC_JS(void, web_yield, (), { await Module.web.yieldTurn(); });
EM_JS(void, web_beep, (), { Module.web.beep(); });
// Suspending here would let the page's thread run the program elsewhere meanwhile.
static int
web_sleep_for_key(double)
{
    return -1;
}
EM_JS(void, web_close, (), { Module.web.close(); });
#endif

// ==== Input ====
// A click or tap on #screen, which the page sends as the terminal's mouse report of
// its cell: queued with that cell, as the terminal build queues a click.
static void
queue_pointer()
{
    int row, col;
    keydec_pointer_cell(&row, &col);
    if (row < PLAT_ROWS && col < PLAT_COLS) keyq_push_pointer(row, col);
}

// Decodes what the page has typed. Every chunk is one whole key, so a lone ESC is
// Escape at once: there is no later byte to wait for. pasted is 1 at a wait with no key
// at hand: one pasted key may be taken then.
static void
pump_input(int pasted)
{
    unsigned char buf[128];
    int len;
    while (keyq_count() < KEYQ_KEYS && (len = web_take_input(buf, sizeof buf, &pasted)) > 0) {
        for (int at = 0; at < len;) {
            uint16_t code;
            int used = keydec_next(buf + at, len - at, 1, 1, &code);
            if (used <= 0) break;
            at += used;
            if (code == KEY_CODE_POINTER)
                queue_pointer();
            else if (code != 0)
                keyq_push(code);
        }
    }
    keyq_take_breaks();
}

// ==== Lifecycle ====
int
plat_open()
{
    if (is_open) return 0;
    for (uint16_t &c : plat_screen)
        c = 0x0720;
    web_open(plat_screen, cp437_to_unicode);
    is_open = true;
    last_turn = emscripten_get_now();
    std::atexit(plat_close);
    return 0;
}

void
plat_close()
{
    if (!is_open) return;
    plat_flush();
    is_open = false;
    web_close();
}

void
plat_flush()
{
    if (!is_open) return;
    bool shown = cursor_start <= cursor_end && cursor_start < 16;
    web_draw(cursor_row, cursor_col, shown ? 1 : 0);
}

// ==== Cursor ====
void
plat_cursor_set(int row, int col)
{
    cursor_row = row;
    cursor_col = col;
}

void
plat_cursor_get(int *row_out, int *col_out)
{
    *row_out = cursor_row;
    *col_out = cursor_col;
}

void
plat_cursor_shape(int start, int end)
{
    cursor_start = start;
    cursor_end = end;
}

// The page always hides a hidden cursor.
void
plat_cursor_park(int row, int col)
{}

int
plat_is_mono()
{
    return 0;
}

// ==== Keyboard ====
int
plat_key_ready()
{
    if (!is_open) return 0;
    double now = emscripten_get_now();
    if (now - last_turn >= YIELD_GAP) {
        plat_flush();
        web_yield();
        last_turn = emscripten_get_now();
    }
    pump_input(0);
    return keyq_count() > 0 ? 1 : 0;
}

uint16_t
plat_read_key()
{
    while (is_open && keyq_count() == 0 && !plat_quit_signal) {
        plat_flush();
        web_wait_input();
        pump_input(1);
    }
    if (keyq_count() == 0) return KEY_CODE_ESC; // only when the program is being ended
    return keyq_pop();
}

uint16_t
plat_peek_key(int *row_out, int *col_out)
{
    return keyq_peek(row_out, col_out);
}

void
plat_idle()
{
    if (!is_open) return;
    plat_flush();
    pump_input(0);
    if (keyq_count() > 0 || plat_break_pending) return;
    web_wait_input();
    last_turn = emscripten_get_now();
    pump_input(1);
}

// The queue of decoded keys is the program thread's own, which asks with ms > 0.
// The threaded build's program thread sleeps while its helpers compute, and a key ends the
// step at once; on the one thread a key waits for the step, which keeps within a turn.
double
plat_turn_ms()
{
#ifdef __EMSCRIPTEN_PTHREADS__
    return 25.0;
#else
    return YIELD_GAP / 2;
#endif
}

int
plat_sleep_for_key(double ms)
{
    if (ms > 0 && keyq_count() > 0) return 1;
    return web_sleep_for_key(ms);
}

// ==== Speaker, console ====
void
plat_beep()
{
    if (is_open) web_beep();
}

// The reminders and messages are already in the page's cells, which stay after the end.
void
plat_console_log(const char *text, int len)
{}
