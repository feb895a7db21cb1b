#pragma once
// The only interface between the program and the machine it runs on: the text page of
// 25 x 80 cells, the hardware cursor, PC key codes, the bell and the current directory.
// One terminal implementation goes into the program, a headless one into the tests.
#include <csignal>
#include <cstdint>
#include <cstdio>

constexpr int PLAT_ROWS = 25;
constexpr int PLAT_COLS = 80;

// The text page, row after row: CP437 character in the low byte, attribute in the high
// byte. The screen library reads and writes it directly; the platform shows it.
extern uint16_t plat_screen[PLAT_ROWS * PLAT_COLS];

// Set by the SIGINT handler, cleared by the key reader that answers the request.
extern volatile std::sig_atomic_t plat_break_pending;
// Set to the signal number by the platform's handler of every signal that would end the
// process (SIGTERM, SIGHUP, SIGQUIT, SIGUSR1, ...), or to PLAT_QUIT_LEAVE. Normal code
// then closes the files, restores the terminal and ends the process by that signal.
extern volatile std::sig_atomic_t plat_quit_signal;
// plat_quit_signal when q, Escape or Ctrl-C leaves the "too small" message: status 1.
constexpr int PLAT_QUIT_LEAVE = -1;

// ==== Terminal lifecycle ====
// Takes over the terminal. Returns 0, or -1 after a message on stderr when there is no
// terminal to run in. Registers plat_close with atexit.
int plat_open();
// Restores the terminal; safe to call twice and from every exit path.
void plat_close();
// Sends the cells and cursor that changed since the last flush.
void plat_flush();

// ==== Cursor ====
void plat_cursor_set(int row, int col);
void plat_cursor_get(int *row_out, int *col_out);
// Scan lines of the cursor; a start line above the end line (or 16 and more) hides it.
void plat_cursor_shape(int start, int end);
// Where a cursor that cannot be hidden waits while it is hidden and the hardware cursor
// stays where it is now: the window library gives the end of its latest text (a prompt),
// since the hardware cursor itself goes back to wherever it was.
void plat_cursor_park(int row, int col);
// 1 when the display can show no colours.
int plat_is_mono();

// ==== Keyboard ====
// 1 when a key is waiting, else 0. Never blocks; flushes the screen at a bounded rate,
// so long work that polls the keyboard is shown without flushing on every call.
int plat_key_ready();
// Takes the waiting key: scan code in the high byte, character in the low byte.
// Call only after plat_key_ready() returned 1.
uint16_t plat_read_key();
// The waiting key without taking it; for a click or tap (KEY_CODE_POINTER, base/keys.h)
// also the cell it was made on, else -1, -1. Call only after plat_key_ready() returned 1.
// Clicks come only where the terminal reports the mouse, and from the page.
uint16_t plat_peek_key(int *row_out, int *col_out);
// Flushes, then sleeps until input arrives or a signal comes (a lone Escape is decoded
// once its wait is over). There is no timeout: a program at rest does not wake up.
void plat_idle();
// Sleeps up to ms, less when a key comes: 1 when a key is waiting, else 0. -1 at once
// where no key can wake a sleeping thread (the terminal, the one-thread page): long
// computations' calling thread then works beside its helpers (stats/pool.h). With ms 0
// it only looks, and may be asked from any thread.
int plat_sleep_for_key(double ms);
// How long a computation between keys (a step of the tests' price) should keep the program's
// thread, in ms: where the keys and the page share that thread, a key waits that long.
double plat_turn_ms();

// ==== Speaker, console ====
// Rings the bell without pausing the program.
void plat_beep();
// A copy of the text written to the console (standard output), which the screen library
// has already typed into the page; the terminal keeps it for after the screen is gone.
void plat_console_log(const char *text, int len);

// ==== Files and directory (platform/plat_posix.cpp, shared by both) ====
// Opens a file as a text stream, for reading (write 0) or for writing (write 1, the file
// created or emptied). Only a regular file is taken: a FIFO or a device of that name
// would hang the program or send the text elsewhere, and a symbolic link is not followed
// for writing. nullptr when it cannot be opened.
FILE *plat_open_file(const char *name, int write);
// Closes a write stream after a failed or short write, then cuts its file back to the
// end of its last complete line, so that no part of a line stays on disk. Returns 0, or
// -1 when the file could not be read or cut (it is closed all the same).
int plat_close_whole_lines(FILE *f);
// Current working directory, without leading slash ("" for the root), into buf of size
// len. Returns 0, or -1 when it does not fit or cannot be read.
int plat_current_dir(char *buf, int len);
// Regular files of the current directory whose names match the DOS-style pattern
// (* and ?, letter case ignored), names beginning with "." skipped, in directory order.
// find_first opens the search and delivers the first match; find_next the next one.
// Both return 0 when a name was delivered into name_out, else non-zero (the search is
// then closed). name_out has room for PLAT_NAME_MAX bytes; longer names are skipped.
constexpr int PLAT_NAME_MAX = 256;
struct PlatFind {
    void *dir; // open directory stream, or nullptr
    char pattern[PLAT_NAME_MAX];
};
int plat_find_first(const char *pattern, PlatFind *find, char *name_out);
int plat_find_next(PlatFind *find, char *name_out);
// Ends a search before it has run out; safe on a search that has closed itself.
void plat_find_close(PlatFind *find);
