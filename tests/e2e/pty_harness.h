#pragma once
// Runs the real program (ZORVIK_BIN) in a pseudo-terminal and reads its screen back
// through libvterm, cell by cell: characters, colours, bells, the cursor, the bytes the
// program sent, and its exit status. Every wait polls with a timeout; none sleeps a
// fixed time.
//
//     Pty *p = pty_start(nullptr);                    // 80 x 25, tmux-256color, C.UTF-8
//     ASSERT_TRUE(pty_wait_text(p, "Press a KEY", 5000));
//     pty_send(p, "x");                               // bytes as the keyboard sends them
//     EXPECT_EQ(pty_cell(p, 0, 0).cp437, 0xDA);
//     int status;
//     ASSERT_TRUE(pty_wait_exit(p, 5000, &status));   // a raw waitpid status
//     pty_free(p);                                    // kills a live child, removes the dir
//
// Keys: plain characters as themselves, Escape "\033", Enter "\r", Ctrl-C "\003", Up
// "\033[A", F1 "\033OP", Delete "\033[3~" (the PTY_KEY_* constants below).
#include <cstdint>
#include <string>
#include <sys/types.h>
#include <vector>

constexpr int PTY_WAIT = 5000; // ms: a generous default for any single wait

constexpr const char *PTY_KEY_ENTER = "\r";
constexpr const char *PTY_KEY_ESC = "\033";
constexpr const char *PTY_KEY_BACKSPACE = "\177";
constexpr const char *PTY_KEY_CTRL_C = "\003";
constexpr const char *PTY_KEY_UP = "\033[A";
constexpr const char *PTY_KEY_DOWN = "\033[B";
constexpr const char *PTY_KEY_RIGHT = "\033[C";
constexpr const char *PTY_KEY_LEFT = "\033[D";
constexpr const char *PTY_KEY_HOME = "\033[H";
constexpr const char *PTY_KEY_END = "\033[F";
constexpr const char *PTY_KEY_PGUP = "\033[5~";
constexpr const char *PTY_KEY_PGDN = "\033[6~";
constexpr const char *PTY_KEY_DELETE = "\033[3~";
constexpr const char *PTY_KEY_F1 = "\033OP";

struct PtyOptions {
    const char *term; // TERM of the child; nullptr: "tmux-256color" (its terminfo has no
                      // rep, which libvterm 0.1.4 mishandles at the right margin)
    const char *lang; // LANG and LC_ALL of the child; nullptr: "C.UTF-8"
    const char *dir;  // working directory; nullptr: a fresh one under /tmp, removed
                      // with its files by pty_free
    int rows, cols;   // terminal size; 0: 25 and 80
    const char *terminfo = nullptr; // TERMINFO of the child, a directory of compiled
                                    // entries; nullptr: the system's
};

// One cell as the terminal shows it.
struct PtyCell {
    uint32_t ch; // Unicode character, ' ' for an empty cell
    int cp437;   // the CP437 byte of that glyph, or -1
    int fg, bg;  // PC colour numbers 0 to 15 (ANSI order translated), -1 default
    bool bold, blink, reverse, underline;
};

struct Pty; // one child in its terminal

// Starts the program; nullptr on failure (with a message on stderr).
Pty *pty_start(const PtyOptions *opt);
// Starts an interactive bash with job control instead (no start-up files, no line
// editing), whose prompt is PTY_SHELL_PROMPT; the program is then typed as a command.
constexpr const char *PTY_SHELL_PROMPT = "e2e-shell$ ";
Pty *pty_start_shell(const PtyOptions *opt);
// The child's process id, 0 once it has been reaped.
pid_t pty_pid(const Pty *p);
// Kills the child if it still runs, frees everything, removes the temporary directory.
void pty_free(Pty *p);
// The child's working directory: put input files here before the program needs them.
const char *pty_dir(const Pty *p);
// What the file of that name in the working directory holds, or "<missing>".
std::string pty_file(const Pty *p, const char *name);
// The same for a file anywhere.
std::string pty_read_file(const std::string &path);

// Sends bytes as typed. Returns 0, or -1 when they could not be written.
int pty_send(Pty *p, const char *bytes);
int pty_signal(Pty *p, int sig);
// Fills the terminal's output queue from the program's side, with NUL bytes that the
// screen ignores: until the test reads again (pty_pump and the waits), the program's
// next write to the terminal blocks, as on a very slow terminal. Returns the bytes
// queued, or -1.
long pty_fill_output(Pty *p);
// Waits, reading nothing, until the child is blocked in a write to a full queue; false
// when timeout_ms passes first.
bool pty_wait_blocked_write(Pty *p, int timeout_ms);
// Resizes the terminal (the child gets SIGWINCH).
void pty_resize(Pty *p, int rows, int cols);

// Reads what the program sends for up to timeout_ms (less when it ends first).
void pty_pump(Pty *p, int timeout_ms);
// Pumps until pred(p, arg) holds; false when timeout_ms passes first.
bool pty_wait(Pty *p, bool (*pred)(Pty *p, void *arg), void *arg, int timeout_ms);
// Waits until text (ASCII or CP437 bytes) is somewhere on the screen / at (row, col).
bool pty_wait_text(Pty *p, const char *text, int timeout_ms);
bool pty_wait_text_at(Pty *p, int row, int col, const char *text, int timeout_ms);
// Waits until text is nowhere on the screen, such as a box's note once the box closed.
bool pty_wait_text_gone(Pty *p, const char *text, int timeout_ms);

// One wait of a walk through the program: once `shown` is on the screen the program
// waits there, and `keys` go in.
struct PtyStep {
    const char *shown;
    const char *keys;
};
// From the main menu to the first observation prompt: keyboard input recorded in r.dat,
// the report in r.out, the limits shown.
extern const PtyStep PTY_TO_OBSERVATIONS[];
// From the main menu through the batch file NAME.DAT of the working directory, the first
// the picker lists, to the statistics, where "Press a Key to Display a 20-Line Data
// Histogram..." waits; a fatal test failure when a step does not come.
void pty_walk_to_statistics(Pty *p, const char *name);
// Sends keys once text is on the screen; a fatal test failure when it does not come.
void pty_at(Pty *p, const char *text, const char *keys);
// pty_at for every step up to the one whose `shown` is nullptr, stopping at a failure.
void pty_walk(Pty *p, const PtyStep *steps);

// The screen as it stands.
PtyCell pty_cell(Pty *p, int row, int col);
// Every cell of the 80 x 25 screen, character and looks, one string a cell: two screens
// compare equal when they look the same.
std::vector<std::string> pty_cells(Pty *p);
// A row as CP437 bytes ('?' for a glyph outside CP437), all columns.
std::string pty_row(Pty *p, int row);
// Row and column of the first occurrence of text on the screen; false when absent.
bool pty_find(Pty *p, const char *text, int *row_out, int *col_out);
void pty_cursor(Pty *p, int *row_out, int *col_out);
bool pty_cursor_visible(const Pty *p);
// The cursor's shape (DECSCUSR) and whether it blinks: 1 block, the emulator's own until
// the program sets one, 2 underline, 3 bar.
int pty_cursor_shape(const Pty *p, bool *blink_out);
bool pty_altscreen(const Pty *p);
// The terminal draws in its default pen: no bold, blink or reverse, default colours.
bool pty_pen_plain(Pty *p);
// A shell started by pty_start_shell waits at its prompt, the cursor just after it.
bool pty_shell_prompt_ready(Pty *p, void *unused);
int pty_bells(const Pty *p);
// Bytes the program has sent so far, and all of them.
long pty_bytes(const Pty *p);
const std::string &pty_output(const Pty *p);
// A search of the output for seq from a place on: pty_output_has(p, &sought) holds once
// seq has been sent there, and moves from to it, so that a next search starts there.
struct PtySought {
    size_t from;     // where in the output to look from; moved to the find
    const char *seq; // the bytes looked for
};
bool pty_output_has(Pty *p, void *sought);

// Waits for the child to end and stores its raw waitpid status; on timeout kills it and
// returns false. The screen keeps what the program left.
bool pty_wait_exit(Pty *p, int timeout_ms, int *status_out);
// After the exit: the terminal is back in cooked mode (canonical input, echo, signals).
bool pty_modes_restored(Pty *p);
// The terminal is in raw mode now (the program has it).
bool pty_modes_raw(Pty *p);

// The main menu is up and waits for its choice: the prompt line and the last cell of
// the menu's shadow, which is drawn last, are on the screen.
bool pty_menu_shown(Pty *p, void *unused);
// Starts the program and takes it past the key window to the main menu; nullptr (after
// a test failure) when the menu does not come.
Pty *pty_start_at_menu(const PtyOptions *opt);

// Runs the program with no terminal at all (new session, stdin from /dev/null, output
// to pipes). Returns false when it did not end within timeout_ms (it is then killed).
bool pty_run_without_terminal(int timeout_ms, int *status_out, std::string *stderr_out);
