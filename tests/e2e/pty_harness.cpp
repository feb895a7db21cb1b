/*
 * Drives a child process through a pseudo-terminal and keeps what it writes twice, as raw bytes
 * and as the screen libvterm builds from them. Terminal output comes in through read_once alone,
 * which pty_pump and pty_wait call in a loop, so the functions that look at cells, cursor or
 * output see just what has been read so far: send keys, wait on a predicate, then look. The
 * child's end shows in two separate facts, the terminal closing and the process being reaped, and
 * pty_wait_exit looks for both. A Pty made by start_in_pty must go back through pty_free, which
 * also ends a child still running.
 */
#include "tests/e2e/pty_harness.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>
#include <vterm.h>

#include <gtest/gtest.h>

#include "platform/glyph.h"

// Made with new Pty(), which zeroes the members that have no initializer, so pty_free can tell
// what was acquired even after a start that failed half way.
struct Pty {
    pid_t pid;  // the child, 0 once reaped
    int master = -1; // our side of the terminal; -1 until forkpty gives it
    bool eof;   // the child closed its side
    int status; // raw waitpid status once reaped
    VTerm *vt;
    VTermScreen *screen;
    int rows, cols;
    int bells;
    bool cursor_visible;
    int cursor_shape; // VTERM_PROP_CURSORSHAPE_*
    bool cursor_blink;
    bool altscreen;
    std::string output; // every byte the program sent
    char dir[64];
    bool own_dir; // dir is ours to remove
};

// The monotonic clock keeps deadlines right when the system time is changed. 12 s and 345678901 ns
// give 12345.
static long long
now_ms()
{
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<long long>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

static int
on_bell(void *user)
{
    static_cast<Pty *>(user)->bells++;
    return 1;
}

// Runs inside libvterm while it takes in bytes, so these fields are as current as the last read.
// Returning 1 tells libvterm the property was handled, also for those not kept here.
static int
on_termprop(VTermProp prop, VTermValue *val, void *user)
{
    Pty *p = static_cast<Pty *>(user);
    if (prop == VTERM_PROP_CURSORVISIBLE) p->cursor_visible = val->boolean;
    if (prop == VTERM_PROP_ALTSCREEN) p->altscreen = val->boolean;
    if (prop == VTERM_PROP_CURSORSHAPE) p->cursor_shape = val->number;
    if (prop == VTERM_PROP_CURSORBLINK) p->cursor_blink = val->boolean;
    return 1;
}

// The entries go by position in libvterm's struct. One table serves every Pty, since the Pty
// itself arrives as the user pointer.
static VTermScreenCallbacks screen_callbacks = {
    nullptr, nullptr, nullptr, on_termprop, on_bell, nullptr, nullptr, nullptr,
};

// Starts the program at path with argv under the options' terminal; a shell gets its
// prompt (prompt not nullptr) and no history file.
static Pty *
start_in_pty(const PtyOptions *opt, const char *path, const char *const *argv, const char *prompt)
{
    // Works on a copy, so the caller's options stay as they were while the defaults go in.
    PtyOptions o = opt ? *opt : PtyOptions{};
    if (o.term == nullptr) o.term = "tmux-256color";
    if (o.lang == nullptr) o.lang = "C.UTF-8";
    if (o.rows <= 0) o.rows = 25;
    if (o.cols <= 0) o.cols = 80;

    Pty *p = new Pty();
    p->rows = o.rows;
    p->cols = o.cols;
    p->cursor_visible = true;
    if (o.dir != nullptr) {
        // own_dir stays false here, so pty_free leaves a caller's directory and its files alone.
        std::snprintf(p->dir, sizeof p->dir, "%s", o.dir);
    } else {
        // mkdtemp writes the final name over the X's, so the template has to sit in the writable
        // array. Nothing else is held yet, and a plain delete is enough on failure.
        std::strcpy(p->dir, "/tmp/zorvik-e2e-XXXXXX");
        if (mkdtemp(p->dir) == nullptr) {
            std::perror("mkdtemp");
            delete p;
            return nullptr;
        }
        p->own_dir = true;
    }

    p->vt = vterm_new(o.rows, o.cols);
    vterm_set_utf8(p->vt, 1);
    p->screen = vterm_obtain_screen(p->vt);
    // Without this libvterm ignores a switch to the alternate screen, and on_termprop would not
    // hear of it. The callbacks go in before the reset so that the properties it sets reach them
    // too.
    vterm_screen_enable_altscreen(p->screen, 1);
    vterm_screen_set_callbacks(p->screen, &screen_callbacks, p);
    vterm_screen_reset(p->screen, 1);

    struct winsize ws = {static_cast<unsigned short>(o.rows), static_cast<unsigned short>(o.cols),
                         0, 0};
    // The size goes in with the fork, so the child finds it at its first query and no resize
    // signal is needed.
    pid_t pid = forkpty(&p->master, nullptr, nullptr, &ws);
    if (pid < 0) {
        std::perror("forkpty");
        pty_free(p);
        return nullptr;
    }
    if (pid == 0) {
        // From here to execv the code runs in the child's copy of the test process. It leaves with
        // _exit, because exit would run the test's own exit handlers and flush its buffered output
        // a second time.
        if (chdir(p->dir) != 0) _exit(126);
        struct rlimit no_core = {0, 0}; // tests that crash the child leave no core files
        setrlimit(RLIMIT_CORE, &no_core);
        setenv("TERM", o.term, 1);
        setenv("LANG", o.lang, 1);
        setenv("LC_ALL", o.lang, 1);
        // Inherited LINES and COLUMNS can override the terminal's real size in curses programs,
        // and TERMINFO or TERMCAP can change its description. The removal comes before the next
        // line, which may set TERMINFO again.
        for (const char *v : {"LC_CTYPE", "LINES", "COLUMNS", "TERMINFO", "TERMCAP"})
            unsetenv(v);
        if (o.terminfo != nullptr) setenv("TERMINFO", o.terminfo, 1);
        if (prompt != nullptr) {
            setenv("PS1", prompt, 1);
            setenv("HISTFILE", "/dev/null", 1);
        }
        execv(path, const_cast<char *const *>(argv));
        // Reached just when execv failed; 127 is the shell's status for a command not found.
        _exit(127);
    }
    p->pid = pid;
    return p;
}

Pty *
pty_start(const PtyOptions *opt)
{
    static const char *const argv[] = {"zorvik", nullptr};
    return start_in_pty(opt, ZORVIK_BIN, argv, nullptr);
}

Pty *
pty_start_shell(const PtyOptions *opt)
{
    // No line editing: the shell then reads in the terminal's own modes, which are what
    // a stopped program must have left.
    static const char *const argv[] = {"bash",        "--norc", "--noprofile",
                                       "--noediting", "-i",     nullptr};
    return start_in_pty(opt, "/bin/bash", argv, PTY_SHELL_PROMPT);
}

pid_t
pty_pid(const Pty *p)
{
    return p->pid;
}

// Collects the exit status once. The check for 0 matters because waitpid(0) would wait for any
// child of the test's process group. With WNOHANG a child still running leaves pid and status as
// they are. Zeroing pid keeps later signals from a process that got the same number.
static void
reap(Pty *p, bool wait)
{
    if (p->pid == 0) return;
    int st;
    if (waitpid(p->pid, &st, wait ? 0 : WNOHANG) == p->pid) {
        p->status = st;
        p->pid = 0;
    }
}

void
pty_free(Pty *p)
{
    if (p == nullptr) return;
    if (p->pid > 0) {
        // SIGKILL cannot be caught and also ends a stopped child, so the blocking reap after it
        // returns. This comes before the directory is emptied, so that the child no longer writes
        // files there.
        kill(p->pid, SIGKILL);
        reap(p, true);
    }
    if (p->master >= 0) close(p->master);
    if (p->vt) vterm_free(p->vt);
    if (p->own_dir) {
        if (DIR *d = opendir(p->dir)) {
            while (const dirent *e = readdir(d)) {
                // rmdir takes an empty directory only, hence the files go first; these two entries
                // belong to the directory itself.
                if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
                std::string path = std::string(p->dir) + "/" + e->d_name;
                unlink(path.c_str());
            }
            closedir(d);
        }
        rmdir(p->dir);
    }
    delete p;
}

const char *
pty_dir(const Pty *p)
{
    return p->dir;
}

std::string
pty_file(const Pty *p, const char *name)
{
    return pty_read_file(std::string(p->dir) + "/" + name);
}

std::string
pty_read_file(const std::string &path)
{
    FILE *f = std::fopen(path.c_str(), "rb");
    // A text instead of an empty string tells a missing file from an empty one, and shows up
    // readably in a failed comparison.
    if (f == nullptr) return "<missing>";
    std::string s;
    // An int, so that EOF stays distinct from a byte 0xFF.
    int c;
    while ((c = std::getc(f)) != EOF)
        s += static_cast<char>(c);
    std::fclose(f);
    return s;
}

// The length comes from strlen, so a NUL byte ends what is sent. A write may take just a part; the
// loop goes on from off until all is in.
int
pty_send(Pty *p, const char *bytes)
{
    size_t len = std::strlen(bytes), off = 0;
    while (off < len) {
        ssize_t n = write(p->master, bytes + off, len - off);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return -1;
        off += static_cast<size_t>(n);
    }
    return 0;
}

int
pty_signal(Pty *p, int sig)
{
    // With pid 0 kill would signal the test's own process group, so a reaped child gives -1
    // instead.
    return p->pid > 0 ? kill(p->pid, sig) : -1;
}

long
pty_fill_output(Pty *p)
{
    const char *name = ptsname(p->master);
    // O_NOCTTY keeps the terminal from becoming the test's own, and O_NONBLOCK makes a full queue
    // refuse the write instead of blocking the test.
    int fd = name != nullptr ? open(name, O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC) : -1;
    if (fd < 0) return -1;
    static const char zeros[512] = {};
    long total = 0;
    // The kernel moves queued bytes on in the background and a big write may not fit
    // where a small one does: top up, byte by byte at the end, until a pause frees nothing.
    for (long added = 1; added > 0;) {
        added = 0;
        // When 512 bytes no longer fit, single bytes fill the rest. The outer loop ends after a
        // round in which neither size got anything in.
        for (size_t chunk : {sizeof zeros, size_t{1}}) {
            ssize_t n;
            while ((n = write(fd, zeros, chunk)) > 0 || (n < 0 && errno == EINTR))
                added += n > 0 ? n : 0;
        }
        total += added;
        poll(nullptr, 0, 20);
    }
    close(fd);
    return total;
}

// The number of the system call the child waits in, or -1.
static long
child_syscall(const Pty *p)
{
    if (p->pid <= 0) return -1;
    char path[64];
    std::snprintf(path, sizeof path, "/proc/%d/syscall", static_cast<int>(p->pid));
    FILE *f = std::fopen(path, "r");
    if (f == nullptr) return -1;
    long nr = -1;
    if (std::fscanf(f, "%ld", &nr) != 1) nr = -1; // "running" when it waits in none
    std::fclose(f);
    return nr;
}

// Reading here would drain the queue and let the write go on, so the kernel is asked instead. A
// failed look gives -1, which equals no system call and counts as not blocked yet.
bool
pty_wait_blocked_write(Pty *p, int timeout_ms)
{
    long long end = now_ms() + timeout_ms;
    while (child_syscall(p) != SYS_write) {
        if (now_ms() >= end) return false;
        poll(nullptr, 0, 5);
    }
    return true;
}

void
pty_resize(Pty *p, int rows, int cols)
{
    struct winsize ws = {static_cast<unsigned short>(rows), static_cast<unsigned short>(cols), 0,
                         0};
    // The emulator has the new size before the child can hear of it. rows and cols must follow
    // too, since pty_row and pty_find loop over them.
    vterm_set_size(p->vt, rows, cols);
    p->rows = rows;
    p->cols = cols;
    ioctl(p->master, TIOCSWINSZ, &ws);
}

// Reads once, waiting at most timeout_ms. Returns false when nothing more can come.
static bool
read_once(Pty *p, int timeout_ms)
{
    if (p->eof) {
        reap(p, false);
        return false;
    }
    struct pollfd pfd = {p->master, POLLIN, 0};
    // poll takes a negative time as waiting forever; pty_pump can pass one when its deadline has
    // just gone by.
    int r = poll(&pfd, 1, timeout_ms < 0 ? 0 : timeout_ms);
    // A quiet spell is not the end, so the answer is true; the child may still have exited
    // meanwhile and is collected here.
    if (r <= 0) {
        reap(p, false);
        return true;
    }
    char buf[8192];
    ssize_t n = read(p->master, buf, sizeof buf);
    if (n > 0) {
        // The log and the emulator get the same bytes together, so a sequence found in the output
        // has already acted on the screen.
        p->output.append(buf, static_cast<size_t>(n));
        vterm_input_write(p->vt, buf, static_cast<size_t>(n));
        return true;
    }
    if (n < 0 && errno == EINTR) return true;
    p->eof = true; // EIO: every holder of the child's side has closed it
    reap(p, false);
    return false;
}

// Reads at least once, even with a timeout of 0, and goes on to the deadline although the program
// falls quiet.
void
pty_pump(Pty *p, int timeout_ms)
{
    long long end = now_ms() + timeout_ms;
    while (read_once(p, static_cast<int>(end - now_ms())) && now_ms() < end) {
    }
}

bool
pty_wait(Pty *p, bool (*pred)(Pty *p, void *arg), void *arg, int timeout_ms)
{
    long long end = now_ms() + timeout_ms;
    for (;;) {
        // Asked before any read, so a state already reached returns at once, even with no time
        // left.
        if (pred(p, arg)) return true;
        long long left = end - now_ms();
        if (left <= 0) return false;
        // Small slices, so that a state reached by several reads is seen promptly.
        if (!read_once(p, left < 20 ? static_cast<int>(left) : 20)) {
            // The last read_once may have set eof or reaped the child, which is what child_gone
            // asks for. After that nothing more can arrive, so the wait fails without using up its
            // time.
            if (pred(p, arg)) return true;
            if (p->eof) return false;
        }
    }
}

const PtyStep PTY_TO_OBSERVATIONS[] = {
    {"choice -->", "a"},
    {"key now -->", "k"},
    {"Keyboard Input [<<none>>] :", "r\r"},
    {"Detailed Output [r.out] :", "\r"},
    {"The ZORVIK Output file is to be: r.out", " "},
    {"[Y|n] ? :", "\r"},
    {nullptr, nullptr},
};

// Returns void because gtest's ASSERT macros need it; a caller that must stop on failure has to
// check for it.
void
pty_at(Pty *p, const char *text, const char *keys)
{
    ASSERT_TRUE(pty_wait_text(p, text, PTY_WAIT)) << "waiting for \"" << text << "\"";
    ASSERT_EQ(pty_send(p, keys), 0);
}

// The loop repeats pty_at's two asserts: a fatal failure inside pty_at would not end it.
void
pty_walk(Pty *p, const PtyStep *steps)
{
    for (const PtyStep *s = steps; s->shown != nullptr; s++) {
        ASSERT_TRUE(pty_wait_text(p, s->shown, PTY_WAIT)) << "waiting for \"" << s->shown << "\"";
        ASSERT_EQ(pty_send(p, s->keys), 0);
    }
}

// The picker gets just Enter, so name does not choose the file; it only builds the texts expected
// afterwards. For "foo" these hold "foo .DAT", with a space, and "[foo.out]". The strings must
// outlive steps, which keeps pointers into them.
void
pty_walk_to_statistics(Pty *p, const char *name)
{
    const std::string batch =
        std::string("The ZORVIK Batch Input file is to be: ") + name + " .DAT";
    const std::string detailed = std::string("Detailed Output [") + name + ".out] :";
    const std::string output = std::string("The ZORVIK Output file is to be: ") + name + ".out";
    const PtyStep steps[] = {
        {"choice -->", "a"},
        {"Press the   K   or   B   key now -->", "b"},
        {"FileNames", "\r"},
        {batch.c_str(), " "},
        {detailed.c_str(), "\r"},
        {output.c_str(), " "},
        {"Press a Key to Display a Data Listing...", " "},
        {nullptr, nullptr},
    };
    ASSERT_NO_FATAL_FAILURE(pty_walk(p, steps));
    ASSERT_TRUE(pty_wait_text(p, "Press a Key to Display a 20-Line Data Histogram...", PTY_WAIT));
}

// Covers 25 x 80 whatever the terminal's size. The position leads each string, so a mismatch names
// its cell: an A in colour 7 on 1 at row 0, column 5 reads "0,5: 65 7 1 0000".
std::vector<std::string>
pty_cells(Pty *p)
{
    std::vector<std::string> all;
    for (int r = 0; r < 25; r++)
        for (int c = 0; c < 80; c++) {
            PtyCell k = pty_cell(p, r, c);
            char buf[64];
            std::snprintf(buf, sizeof buf, "%d,%d: %u %d %d %d%d%d%d", r, c, k.ch, k.fg, k.bg,
                          k.bold, k.blink, k.reverse, k.underline);
            all.push_back(buf);
        }
    return all;
}

PtyCell
pty_cell(Pty *p, int row, int col)
{
    PtyCell c = {' ', ' ', -1, -1, false, false, false, false};
    VTermScreenCell vc;
    VTermPos pos = {row, col};
    // A position off the screen gives the blank cell in default colours.
    if (!vterm_screen_get_cell(p->screen, pos, &vc)) return c;
    c.ch = vc.chars[0] == 0 ? ' ' : vc.chars[0];
    c.cp437 = glyph_from_unicode(c.ch);
    // ANSI colour order (red first) to the PC's (blue first).
    static constexpr int pc_of_ansi[8] = {0, 4, 2, 6, 1, 5, 3, 7};
    // Default and RGB colours stay -1. The low three bits go through the table and the bright bit
    // is kept: index 1 becomes 4, and index 12 becomes 1 + 8 = 9.
    if (VTERM_COLOR_IS_INDEXED(&vc.fg) && !VTERM_COLOR_IS_DEFAULT_FG(&vc.fg))
        c.fg = pc_of_ansi[vc.fg.indexed.idx & 7] + (vc.fg.indexed.idx & 8);
    if (VTERM_COLOR_IS_INDEXED(&vc.bg) && !VTERM_COLOR_IS_DEFAULT_BG(&vc.bg))
        c.bg = pc_of_ansi[vc.bg.indexed.idx & 7] + (vc.bg.indexed.idx & 8);
    c.bold = vc.attrs.bold;
    c.blink = vc.attrs.blink;
    c.reverse = vc.attrs.reverse;
    // libvterm stores a style number here, so each kind of underline counts.
    c.underline = vc.attrs.underline != 0;
    return c;
}

// One byte a column, so an index into the string is a screen column; pty_find and pty_menu_shown
// depend on that.
std::string
pty_row(Pty *p, int row)
{
    std::string s;
    for (int col = 0; col < p->cols; col++) {
        int b = pty_cell(p, row, col).cp437;
        s += static_cast<char>(b < 0 ? '?' : b);
    }
    return s;
}

// Looks row by row from the top, so text that wraps onto the next row is not found. The outputs
// are set only on success.
bool
pty_find(Pty *p, const char *text, int *row_out, int *col_out)
{
    for (int row = 0; row < p->rows; row++) {
        size_t at = pty_row(p, row).find(text);
        if (at != std::string::npos) {
            *row_out = row;
            *col_out = static_cast<int>(at);
            return true;
        }
    }
    return false;
}

namespace {
struct TextAt {
    const char *text;
    int row, col; // -1: anywhere
};
} // namespace

static bool
text_present(Pty *p, void *arg)
{
    const TextAt *t = static_cast<const TextAt *>(arg);
    int row, col;
    if (t->row < 0) return pty_find(p, t->text, &row, &col);
    // col must not lie beyond the row's width, or compare throws.
    return pty_row(p, t->row).compare(static_cast<size_t>(t->col), std::strlen(t->text), t->text) ==
           0;
}

bool
pty_wait_text(Pty *p, const char *text, int timeout_ms)
{
    TextAt t = {text, -1, -1};
    return pty_wait(p, text_present, &t, timeout_ms);
}

bool
pty_wait_text_at(Pty *p, int row, int col, const char *text, int timeout_ms)
{
    TextAt t = {text, row, col};
    return pty_wait(p, text_present, &t, timeout_ms);
}

static bool
text_absent(Pty *p, void *text)
{
    int row, col;
    return !pty_find(p, static_cast<const char *>(text), &row, &col);
}

bool
pty_wait_text_gone(Pty *p, const char *text, int timeout_ms)
{
    // The cast only fits the void pointer of pty_wait; text_absent reads the text and does not
    // change it.
    return pty_wait(p, text_absent, const_cast<char *>(text), timeout_ms);
}

void
pty_cursor(Pty *p, int *row_out, int *col_out)
{
    VTermPos pos;
    vterm_state_get_cursorpos(vterm_obtain_state(p->vt), &pos);
    *row_out = pos.row;
    *col_out = pos.col;
}

bool
pty_cursor_visible(const Pty *p)
{
    return p->cursor_visible;
}

int
pty_cursor_shape(const Pty *p, bool *blink_out)
{
    *blink_out = p->cursor_blink;
    return p->cursor_shape;
}

// Looks at the attributes that the next character written would get, not at those of cells on the
// screen.
bool
pty_pen_plain(Pty *p)
{
    VTermState *st = vterm_obtain_state(p->vt);
    VTermValue v;
    for (VTermAttr a : {VTERM_ATTR_BOLD, VTERM_ATTR_BLINK, VTERM_ATTR_REVERSE}) {
        vterm_state_get_penattr(st, a, &v);
        if (v.boolean) return false;
    }
    vterm_state_get_penattr(st, VTERM_ATTR_FOREGROUND, &v);
    if (!VTERM_COLOR_IS_DEFAULT_FG(&v.color)) return false;
    vterm_state_get_penattr(st, VTERM_ATTR_BACKGROUND, &v);
    return VTERM_COLOR_IS_DEFAULT_BG(&v.color);
}

bool
pty_shell_prompt_ready(Pty *p, void *)
{
    int row, col;
    pty_cursor(p, &row, &col);
    // rfind from position 0 tests the start of the row only. The prompt has 11 characters, so the
    // cursor must be in column 11; a command being typed moves it on and the answer is false.
    return pty_row(p, row).rfind(PTY_SHELL_PROMPT, 0) == 0 &&
           col == static_cast<int>(std::strlen(PTY_SHELL_PROMPT));
}

bool
pty_altscreen(const Pty *p)
{
    return p->altscreen;
}

int
pty_bells(const Pty *p)
{
    return p->bells;
}

long
pty_bytes(const Pty *p)
{
    return static_cast<long>(p->output.size());
}

// The reference sees later reads as well and is valid until pty_free.
const std::string &
pty_output(const Pty *p)
{
    return p->output;
}

bool
pty_output_has(Pty *p, void *sought)
{
    PtySought *s = static_cast<PtySought *>(sought);
    size_t at = p->output.find(s->seq, s->from);
    if (at == std::string::npos) return false;
    // Moves to the start of the find, not past it: with from at 100 and a match at 130 it becomes
    // 130, and asking again for the same bytes finds the same place.
    s->from = at;
    return true;
}

static bool
child_gone(Pty *p, void *)
{
    return p->pid == 0 && p->eof;
}

bool
pty_wait_exit(Pty *p, int timeout_ms, int *status_out)
{
    // pty_wait also fails early when the terminal closes while the child is still exiting. In the
    // other case, a child reaped while another process holds the terminal open, pid is 0 and the
    // function still succeeds after the timeout.
    if (!pty_wait(p, child_gone, nullptr, timeout_ms)) {
        // Output may have ended before the child did; give waitpid the rest of the time.
        long long end = now_ms() + timeout_ms;
        while (p->pid > 0 && now_ms() < end) {
            reap(p, false);
            if (p->pid > 0) poll(nullptr, 0, 10);
        }
        if (p->pid > 0) {
            kill(p->pid, SIGKILL);
            reap(p, true);
            return false;
        }
    }
    *status_out = p->status;
    return true;
}

// Asked on our side, which on Linux reports the settings the child's side uses, so it works after
// the child is gone. All three flags must be on; a mixed state passes neither this nor
// pty_modes_raw.
bool
pty_modes_restored(Pty *p)
{
    struct termios t;
    if (tcgetattr(p->master, &t) != 0) return false;
    return (t.c_lflag & ICANON) && (t.c_lflag & ECHO) && (t.c_lflag & ISIG);
}

bool
pty_modes_raw(Pty *p)
{
    struct termios t;
    if (tcgetattr(p->master, &t) != 0) return false;
    return !(t.c_lflag & ICANON) && !(t.c_lflag & ECHO) && !(t.c_lflag & ISIG);
}

bool
pty_run_without_terminal(int timeout_ms, int *status_out, std::string *stderr_out)
{
    int err_pipe[2];
    if (pipe(err_pipe) != 0) return false;
    pid_t pid = fork();
    if (pid == 0) {
        setsid(); // no controlling terminal, so /dev/tty cannot be opened
        int null_fd = open("/dev/null", O_RDWR);
        dup2(null_fd, 0);
        dup2(null_fd, 1);
        dup2(err_pipe[1], 2);
        close(err_pipe[0]);
        setenv("TERM", "tmux-256color", 1);
        execl(ZORVIK_BIN, "zorvik", static_cast<char *>(nullptr));
        _exit(127);
    }
    // Our copy of the writing end must go, or the read below would not see the end of the output
    // when the child exits.
    close(err_pipe[1]);
    long long end = now_ms() + timeout_ms;
    stderr_out->clear();
    // The pipe is emptied before the child is waited for, since a child that fills it would block
    // and not end.
    for (;;) {
        long long left = end - now_ms();
        struct pollfd pfd = {err_pipe[0], POLLIN, 0};
        if (left <= 0 || poll(&pfd, 1, static_cast<int>(left)) <= 0) break;
        char buf[512];
        ssize_t n = read(err_pipe[0], buf, sizeof buf);
        if (n <= 0) break;
        stderr_out->append(buf, static_cast<size_t>(n));
    }
    close(err_pipe[0]);
    int st;
    while (now_ms() < end) {
        if (waitpid(pid, &st, WNOHANG) == pid) {
            *status_out = st;
            return true;
        }
        poll(nullptr, 0, 10);
    }
    kill(pid, SIGKILL);
    waitpid(pid, &st, 0);
    return false;
}

bool
pty_menu_shown(Pty *p, void *)
{
    // The prompt's 14 characters take columns 3 to 16. Background 1 is blue in the PC's order, so
    // the menu counts as unfinished while the shadow's cell is still blue.
    return pty_row(p, 12).compare(3, 14, "   choice --> ") == 0 && pty_cell(p, 15, 41).bg != 1;
}

Pty *
pty_start_at_menu(const PtyOptions *opt)
{
    Pty *p = pty_start(opt);
    if (p == nullptr) return nullptr;
    // The steps run in order and stop at the first that fails. The row is reported before pty_free
    // takes the screen away, and ADD_FAILURE is used because it lets the function return a value.
    if (!pty_wait_text(p, "Press a KEY", PTY_WAIT) || pty_send(p, " ") != 0 ||
        !pty_wait(p, pty_menu_shown, nullptr, PTY_WAIT)) {
        ADD_FAILURE() << "no main menu; screen row 12: " << pty_row(p, 12);
        pty_free(p);
        return nullptr;
    }
    return p;
}
