// The terminal platform: the text page shown on a real terminal through the terminfo
// layer of ncursesw, PC key codes decoded from its input, the bell and the signals.
// Output is our own diff of the page against what was last sent, so that only changed
// cells go out, and it stays on the normal screen (never the alternate one), so that
// the last screen with the exit reminders is still there after the program ends.
#include <cerrno>
#include <climits>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <fcntl.h>
#include <initializer_list>
#include <langinfo.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include "base/keys.h"
#include "platform/cp437.h"
#include "platform/glyph.h"
#include "platform/keydec.h"
#include "platform/keyqueue.h"
#include "platform/platform.h"

// Last, because they define macros for every capability name (lines, bell, tab, ...).
#include <curses.h>
#include <term.h>

uint16_t plat_screen[PLAT_ROWS * PLAT_COLS];
volatile std::sig_atomic_t plat_break_pending;
volatile std::sig_atomic_t plat_quit_signal;

constexpr int CELLS = PLAT_ROWS * PLAT_COLS;
constexpr long long MS = 1000000;        // nanoseconds
constexpr long long ESC_WAIT = 25 * MS;  // how long a lone ESC waits for the rest
constexpr long long FLUSH_GAP = 16 * MS; // at most ~60 flushes a second while polling
constexpr int OUT_WAIT_MS = 100;         // longest wait for a terminal that takes no output
constexpr int CONSOLE_KEEP = 4096;       // console text kept for a screen never shown

// ==== State ====
static bool is_open;                             // between plat_open and plat_close
static bool exit_registered;                     // plat_close is registered with atexit once
static int in_fd = -1, out_fd = -1;              // the terminal, read and written
static int own_fd = -1;                          // /dev/tty when we opened it, else -1
static struct termios saved_tios;                // the terminal's modes before plat_open
static volatile std::sig_atomic_t raw_active;    // 1 while saved_tios must be put back
static volatile std::sig_atomic_t winch_pending; // set by SIGWINCH
static volatile std::sig_atomic_t cont_pending;  // set on resuming after a stop
static struct termios raw_tios;                  // the modes the program runs in
static bool utf8;                                // the locale's character set is UTF-8

static uint16_t sent[CELLS];             // what the terminal shows, cell by cell
static bool repaint_all;                 // the terminal was cleared: send every cell
static int term_row = -1, term_col = -1; // the terminal's cursor, -1 when not known
static int pen = -1;                     // attribute the terminal draws with, -1 unknown
static bool acs_on;                      // the alternate character set is selected
static int shown_cursor = -1;            // 0 hidden, 1 normal, 2 block, -1 unknown
static int shown_shape = -1;             // shape last set with Ss (1 normal, 2 block), -1 none
static int term_rows, term_cols;         // size of the terminal, 0 when not known
static bool too_small;                   // the terminal shows the "enlarge it" message

static int cursor_row, cursor_col;           // the hardware cursor
static int cursor_start = 6, cursor_end = 7; // its scan lines

// Where a hidden cursor that the terminal cannot hide waits (plat_cursor_park), each for
// as long as the hardware cursor stays where it was when the place was given; newest
// first, so that a screen put back with its cursor gets its place back too.
namespace {
struct Park {
    int row, col;       // where the cursor waits
    int at_row, at_col; // the hardware cursor when it was given
};
} // namespace
constexpr int PARKS = 4;
static Park parks[PARKS];
static int park_count;

static int colors;                // 0 monochrome, 8, or 16 and more
static bool margin_glitch;        // the last cell of the screen scrolls it
static bool erase_in_colour;      // erasing fills with the current background (bce)
static char acs_letter_char[128]; // terminal's character for each VT100 ACS letter

// Capabilities; nullptr when the terminal lacks one.
static const char *cap_cup, *cap_clear, *cap_sgr0, *cap_setaf, *cap_setab, *cap_setf, *cap_setb,
    *cap_bold, *cap_dim, *cap_blink, *cap_rev, *cap_smul, *cap_civis, *cap_cnorm, *cap_cvvis,
    *cap_bel, *cap_smacs, *cap_rmacs, *cap_enacs, *cap_el;
// The cursor's shape (DECSCUSR) and the terminal's own shape back, from terminfo's
// extended Ss and Se; nullptr where the terminal cannot set it.
static const char *cap_ss, *cap_se;
// Mouse reporting and bracketed paste on and off; nullptr where the terminal has neither
// (a vt100): its input then stays as it always was.
static char mouse_on[64], mouse_off[64];
static const char *cap_paste_on, *cap_paste_off;
static bool in_paste; // between the start and the end of a bracketed paste

// How each CP437 byte is sent: its bytes, and whether they need the ACS selected.
static char glyph_out[256][4];
static uint8_t glyph_len[256];
static bool glyph_acs_needed[256];

// The crash and stop handlers' reset: attributes off, ACS off, the terminal's own cursor
// shape, cursor shown, new line.
static char reset_seq[128];
static int reset_len;

static char out_buf[32768]; // output not yet written
static int out_len;

static unsigned char in_buf[512]; // input bytes not yet decoded
static int in_len;
static long long in_wait_since; // when the head of in_buf began to wait for more
static bool in_gone;            // the terminal hung up; read no more
static long long last_flush;    // monotonic time of the last flush

static char console_buf[CONSOLE_KEEP]; // the last console text, see plat_close
static int console_len;

static long long
now_ns()
{
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<long long>(ts.tv_sec) * 1000000000LL + ts.tv_nsec;
}

// ==== Output buffer ====
static void
out_write()
{
    int off = 0;
    while (off < out_len) {
        ssize_t n = write(out_fd, out_buf + off, static_cast<size_t>(out_len - off));
        if (n > 0) {
            off += static_cast<int>(n);
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else if (n < 0 && errno == EAGAIN) {
            struct pollfd p = {out_fd, POLLOUT, 0};
            if (poll(&p, 1, OUT_WAIT_MS) <= 0) break;
        } else {
            break; // the terminal is gone; what it would have shown is lost anyway
        }
    }
    out_len = 0;
}

static void
out_bytes(const char *s, int n)
{
    if (out_len + n > static_cast<int>(sizeof out_buf)) out_write();
    std::memcpy(out_buf + out_len, s, static_cast<size_t>(n));
    out_len += n;
}

static int
out_putc(int c)
{
    char ch = static_cast<char>(c);
    out_bytes(&ch, 1);
    return c;
}

static void
out_cap(const char *cap)
{
    if (cap != nullptr) tputs(cap, 1, out_putc);
}

static const char *
get_cap(const char *name)
{
    char *s = tigetstr(name);
    if (s == nullptr || s == reinterpret_cast<char *>(-1) || *s == '\0') return nullptr;
    return s;
}

// ==== Attributes and glyphs ====
// PC colour order (blue first) to ANSI order (red first).
static constexpr int ansi_of_pc[8] = {0, 4, 2, 6, 1, 5, 3, 7};
// Rough lightness of the 16 PC colours, to choose reverse video on a monochrome display.
static constexpr int lightness[16] = {0, 1, 4, 5, 2, 3, 4, 7, 3, 5, 8, 9, 6, 7, 10, 11};

// On a terminal without colours, sent[] and pen hold a pen of these bits in place of the
// PC attribute, since how a cell looks there can depend on the cells beside it.
constexpr int MONO_BOLD = 1, MONO_DIM = 2, MONO_BLINK = 4, MONO_REV = 8;
constexpr int MONO_BY_WINDOW = -1; // light text on black: the window around it decides
static int mono_pens[CELLS];       // the pen of every cell, worked out before each render

namespace {
struct Pen {
    bool bold, dim, blink, rev, ul;
    int fg, bg; // colour numbers for setaf/setf, -1 on a monochrome display
};
} // namespace

// A PC attribute on a monochrome display, where it can be told on its own: reverse where
// the background is lighter than the text, bold for the bright bit, the shadows' dark
// grey on black reverse-dim where the terminal can dim, else blank.
static int
mono_pen_alone(int attr)
{
    int fg = attr & 0x0F, bg = attr >> 4 & 0x07;
    int p = (attr & 0x80) ? MONO_BLINK : 0;
    if (fg >= 9) p |= MONO_BOLD;
    if (bg == 0) {
        if (fg == 8) return cap_dim ? p | MONO_REV | MONO_DIM : p;
        return fg == 0 ? p : MONO_BY_WINDOW;
    }
    if (lightness[bg] > lightness[fg]) return p | MONO_REV;
    if (fg == 8) p |= MONO_DIM;
    return p;
}

// Light text on black is the PC's way to set a field or a bar apart from its window: it
// shows reverse inside a window drawn plain (the worksheet's fields on blue) and plain
// inside a reverse one (the pick-list's bar on grey). The window is the nearest cell on
// the row with a background of its own, on the left, else on the right.
static void
mono_row_pens(int row)
{
    const uint16_t *cells = plat_screen + row * PLAT_COLS;
    int *pens = mono_pens + row * PLAT_COLS;
    int right[PLAT_COLS];
    int window = -1;
    for (int c = PLAT_COLS - 1; c >= 0; c--) {
        pens[c] = mono_pen_alone(cells[c] >> 8);
        if ((cells[c] >> 12 & 7) != 0) window = pens[c];
        right[c] = window;
    }
    window = -1;
    for (int c = 0; c < PLAT_COLS; c++) {
        if ((cells[c] >> 12 & 7) != 0) window = pens[c];
        if (pens[c] != MONO_BY_WINDOW) continue;
        int around = window >= 0 ? window : right[c];
        int own =
            (cells[c] & 0x8000 ? MONO_BLINK : 0) | ((cells[c] >> 8 & 0x0F) >= 9 ? MONO_BOLD : 0);
        pens[c] = around >= 0 && (around & MONO_REV) == 0 ? own | MONO_REV : own;
    }
}

// The pen cell i is drawn with: its PC attribute, or its monochrome pen.
static int
cell_pen(int i)
{
    return colors == 0 ? mono_pens[i] : plat_screen[i] >> 8;
}

static Pen
pen_of(int pen_value)
{
    Pen p = {false, false, false, false, false, -1, -1};
    if (colors == 0) {
        p.bold = (pen_value & MONO_BOLD) != 0;
        p.dim = (pen_value & MONO_DIM) != 0;
        p.blink = (pen_value & MONO_BLINK) != 0;
        // Underline stands in where the terminal has no reverse video.
        bool rev = (pen_value & MONO_REV) != 0;
        p.rev = rev && cap_rev != nullptr;
        p.ul = rev && cap_rev == nullptr;
        return p;
    }
    int attr = pen_value;
    int fg = attr & 0x0F, bg = attr >> 4 & 0x07;
    p.blink = (attr & 0x80) != 0;
    bool ansi = cap_setaf != nullptr;
    p.fg = ansi ? ansi_of_pc[fg & 7] : fg & 7;
    p.bg = ansi ? ansi_of_pc[bg] : bg;
    if (fg & 8) {
        if (colors >= 16)
            p.fg += 8;
        else
            p.bold = true; // an 8-colour terminal shows bright colours as bold
    }
    return p;
}

static void
set_pen(int pen_value)
{
    if (pen_value == pen) return;
    Pen want = pen_of(pen_value);
    Pen have = {false, false, false, false, false, -1, -1};
    bool reset = pen < 0;
    if (!reset) {
        have = pen_of(pen);
        reset = (have.bold && !want.bold) || (have.dim && !want.dim) ||
                (have.blink && !want.blink) || (have.rev && !want.rev) || (have.ul && !want.ul);
    }
    if (reset) {
        if (acs_on) out_cap(cap_rmacs);
        acs_on = false;
        out_cap(cap_sgr0);
        have = Pen{false, false, false, false, false, -1, -1};
    }
    if (want.bold && !have.bold) out_cap(cap_bold);
    if (want.dim && !have.dim) out_cap(cap_dim);
    if (want.blink && !have.blink) out_cap(cap_blink);
    if (want.rev && !have.rev) out_cap(cap_rev);
    if (want.ul && !have.ul) out_cap(cap_smul);
    if (want.fg >= 0 && want.fg != have.fg)
        out_cap(tiparm(cap_setaf ? cap_setaf : cap_setf, want.fg));
    if (want.bg >= 0 && want.bg != have.bg)
        out_cap(tiparm(cap_setab ? cap_setab : cap_setb, want.bg));
    pen = pen_value;
}

// Chooses once how each CP437 byte goes out: UTF-8, else the terminal's line-drawing
// set, else the locale's own character, else the closest ASCII.
static void
build_glyphs()
{
    std::memset(acs_letter_char, 0, sizeof acs_letter_char);
    if (const char *acsc = get_cap("acsc"))
        for (const char *p = acsc; p[0] && p[1]; p += 2)
            acs_letter_char[p[0] & 0x7F] = p[1];
    for (int ch = 0; ch < 256; ch++) {
        uint32_t u = cp437_to_unicode[ch];
        glyph_acs_needed[ch] = false;
        if (u < 0x7F && u >= 0x20) {
            glyph_out[ch][0] = static_cast<char>(u);
            glyph_len[ch] = 1;
            continue;
        }
        if (utf8 && wcwidth(static_cast<wchar_t>(u)) == 1) {
            glyph_len[ch] = static_cast<uint8_t>(glyph_utf8(u, glyph_out[ch]));
            continue;
        }
        char a = glyph_acs(ch);
        if (!utf8 && a != 0 && acs_letter_char[static_cast<unsigned char>(a)] != 0 && cap_smacs &&
            cap_rmacs) {
            glyph_out[ch][0] = acs_letter_char[static_cast<unsigned char>(a)];
            glyph_len[ch] = 1;
            glyph_acs_needed[ch] = true;
            continue;
        }
        char mb[MB_LEN_MAX];
        std::mbstate_t st{};
        size_t n = std::wcrtomb(mb, static_cast<wchar_t>(u), &st);
        if (!utf8 && n != static_cast<size_t>(-1) && n <= 4 &&
            wcwidth(static_cast<wchar_t>(u)) == 1) {
            std::memcpy(glyph_out[ch], mb, n);
            glyph_len[ch] = static_cast<uint8_t>(n);
            continue;
        }
        glyph_out[ch][0] = glyph_ascii(ch);
        glyph_len[ch] = 1;
    }
}

static void
put_glyph(int ch)
{
    if (glyph_acs_needed[ch] != acs_on) {
        out_cap(acs_on ? cap_rmacs : cap_smacs);
        acs_on = !acs_on;
    }
    out_bytes(glyph_out[ch], glyph_len[ch]);
}

// ==== Rendering ====
static void
move_to(int row, int col)
{
    if (row == term_row && col == term_col) return;
    // A short run of unchanged cells in the current pen is cheaper to send again than a
    // cursor move.
    if (row == term_row && col > term_col && term_col >= 0 && col - term_col <= 4) {
        bool same = true;
        for (int c = term_col; c < col; c++)
            if ((sent[row * PLAT_COLS + c] >> 8) != pen) same = false;
        if (same) {
            for (int c = term_col; c < col; c++)
                put_glyph(sent[row * PLAT_COLS + c] & 0xFF);
            term_col = col;
            return;
        }
    }
    out_cap(tiparm(cap_cup, row, col));
    term_row = row;
    term_col = col;
}

static void
clear_terminal()
{
    if (acs_on) out_cap(cap_rmacs);
    acs_on = false;
    out_cap(cap_sgr0);
    pen = -1;
    out_cap(cap_clear);
    term_row = term_col = -1;
    repaint_all = true;
    // A stop or a resize may have left the cursor shown or shaped by someone else.
    shown_cursor = shown_shape = -1;
}

// A terminal larger than the page shows black around it, as a PC monitor's border; the
// page keeps the top-left corner.
static void
paint_outside()
{
    int rows = term_rows, cols = term_cols;
    if (rows <= PLAT_ROWS && cols <= PLAT_COLS) return;
    set_pen(colors == 0 ? 0 : 0x07);
    bool erase = erase_in_colour && cap_el != nullptr;
    if (acs_on) out_cap(cap_rmacs);
    acs_on = false;
    for (int row = 0; row < rows; row++) {
        int from = row < PLAT_ROWS ? PLAT_COLS : 0;
        if (from >= cols) continue;
        out_cap(tiparm(cap_cup, row, from));
        if (erase) {
            out_cap(cap_el);
            continue;
        }
        // The last cell of the screen would scroll it where the margin wraps at once.
        int n = cols - from - (margin_glitch && row == rows - 1 ? 1 : 0);
        for (int i = 0; i < n; i++)
            out_bytes(" ", 1);
    }
    term_row = term_col = -1;
}

// CP437's box-drawing glyphs, the frames of windows and boxes.
static bool
is_frame(int ch)
{
    return ch >= 0xB3 && ch <= 0xDA;
}

static void
render()
{
    if (too_small) return;
    // On a terminal of exactly 80 x 25 whose right margin wraps at once, writing the
    // last cell would scroll the screen; that cell is left out.
    bool skip_last = margin_glitch && term_rows == PLAT_ROWS && term_cols == PLAT_COLS;
    if (repaint_all) paint_outside();
    if (colors == 0)
        for (int row = 0; row < PLAT_ROWS; row++)
            mono_row_pens(row);
    for (int i = 0; i < CELLS; i++) {
        uint16_t v = static_cast<uint16_t>((plat_screen[i] & 0xFF) | cell_pen(i) << 8);
        if (!repaint_all && v == sent[i]) continue;
        sent[i] = v;
        if (skip_last && i == CELLS - 1) continue;
        int row = i / PLAT_COLS, col = i % PLAT_COLS;
        move_to(row, col);
        set_pen(v >> 8);
        put_glyph(v & 0xFF);
        term_col++;
        // Past the last column the terminal's cursor waits to wrap: its place is unsure.
        if (term_col >= PLAT_COLS && (term_cols == 0 || term_cols <= PLAT_COLS))
            term_row = term_col = -1;
    }
    repaint_all = false;

    int want = 0;
    if (cursor_start <= cursor_end && cursor_start < 16)
        want = cursor_end - cursor_start >= 3 ? 2 : 1;
    // A cursor that cannot be hidden waits where the program's own cursor is, not
    // wherever the last cell went out.
    if (want != 0 || cap_civis == nullptr) {
        int row = cursor_row, col = cursor_col;
        for (int k = 0; want == 0 && k < park_count; k++)
            if (parks[k].at_row == cursor_row && parks[k].at_col == cursor_col) {
                row = parks[k].row;
                col = parks[k].col;
                break;
            }
        row = row < 0 ? 0 : row >= PLAT_ROWS ? PLAT_ROWS - 1 : row;
        col = col < 0 ? 0 : col >= PLAT_COLS ? PLAT_COLS - 1 : col;
        // Text that filled a box, or a note in its frame, leaves the cursor on the frame:
        // it waits on the text before it instead.
        int back = col;
        while (want == 0 && back > 0 && is_frame(plat_screen[row * PLAT_COLS + back] & 0xFF))
            back--;
        if (!is_frame(plat_screen[row * PLAT_COLS + back] & 0xFF)) col = back;
        move_to(row, col);
    }
    if (want != shown_cursor) {
        if (want == 0)
            out_cap(cap_civis);
        else if (want == 2 && cap_cvvis)
            out_cap(cap_cvvis);
        else
            out_cap(cap_cnorm);
    }
    // After cnorm, which may also set the blinking: the PC's underline, or its block.
    if (want != 0 && cap_ss && (want != shown_cursor || want != shown_shape)) {
        out_cap(tiparm(cap_ss, want == 2 ? 1 : 3));
        shown_shape = want;
    }
    shown_cursor = want;
    out_write();
}

// Lays text out from the top left in lines of at most cols bytes, broken at blanks (a
// word longer than a line is cut). Returns the number of lines; sends the first
// draw_rows of them.
static int
lay_out_text(const char *text, int cols, int draw_rows)
{
    int n_lines = 0;
    const char *p = text;
    while (*p != '\0') {
        while (*p == ' ')
            p++;
        if (*p == '\0') break;
        int len = static_cast<int>(std::strlen(p));
        int take = len;
        if (len > cols) {
            take = cols;
            while (take > 0 && p[take] != ' ')
                take--;
            if (take == 0) take = cols;
        }
        int shown = take;
        while (shown > 0 && p[shown - 1] == ' ')
            shown--;
        if (n_lines < draw_rows) {
            out_cap(tiparm(cap_cup, n_lines, 0));
            out_bytes(p, shown);
        }
        n_lines++;
        p += take;
    }
    return n_lines;
}

static void input_modes(bool on);

// Checks the terminal's size after start-up or SIGWINCH: too small gets the message,
// big enough again (or resized) gets the whole page again.
static void
check_size()
{
    winch_pending = 0;
    struct winsize ws;
    int rows = 0, cols = 0;
    if (ioctl(out_fd, TIOCGWINSZ, &ws) == 0) {
        rows = ws.ws_row;
        cols = ws.ws_col;
    }
    if (rows <= 0 || cols <= 0) { // not known: trust the terminal's description
        rows = tigetnum("lines") > 0 ? tigetnum("lines") : 0;
        cols = tigetnum("cols") > 0 ? tigetnum("cols") : 0;
    }
    bool small = (rows > 0 && rows < PLAT_ROWS) || (cols > 0 && cols < PLAT_COLS);
    // After a stop the shell has drawn over the screen: everything goes out again.
    bool changed = rows != term_rows || cols != term_cols || cont_pending;
    if (cont_pending) shown_cursor = -1; // the stop showed the cursor
    if (cont_pending) input_modes(true); // and turned the mouse and the paste off
    cont_pending = 0;
    term_rows = rows;
    term_cols = cols;
    if (!small) {
        if (too_small || changed) clear_terminal();
        too_small = false;
        return;
    }
    too_small = true;
    clear_terminal();
    // Word-wrapped to the width; the way out is told where there is room for it.
    char msg[200];
    std::snprintf(msg, sizeof msg,
                  "ZORVIK needs a terminal of at least 80 x 25; this one is %d x %d. Please "
                  "enlarge it. Press q to quit.",
                  cols, rows);
    int width = cols > 0 ? cols : PLAT_COLS, height = rows > 0 ? rows : PLAT_ROWS;
    if (lay_out_text(msg, width, 0) > height) *std::strstr(msg, " Press q") = '\0';
    lay_out_text(msg, width, height);
    term_row = term_col = -1;
    shown_cursor = -1;
    out_write();
}

// ==== Input ====
// A decoded key into the queue, but for those the terminal platform answers itself.
static void
queue_key(uint16_t code)
{
    if (code == 0) return;
    if (code == KEYDEC_PASTE_BEGIN || code == KEYDEC_PASTE_END) {
        in_paste = code == KEYDEC_PASTE_BEGIN;
        return;
    }
    // The terminal's modes take no signals from the keyboard, so the suspend key is ours.
    if (code == KEY_CODE_CTRL_Z) {
        std::raise(SIGTSTP);
        return;
    }
    if (too_small) {          // the message cannot be answered, only left: q, Escape or Ctrl-C
        if (in_paste) return; // a pasted q is no answer
        int ch = code & 0xFF;
        if (ch == 'q' || ch == 'Q' || code == KEY_CODE_ESC || code == KEY_CODE_CTRL_C)
            if (plat_quit_signal == 0) plat_quit_signal = PLAT_QUIT_LEAVE;
        return;
    }
    // Room is certain: decode_input decodes only while the queue has some.
    if (code == KEY_CODE_POINTER) {
        int row, col;
        keydec_pointer_cell(&row, &col);
        if (row < PLAT_ROWS && col < PLAT_COLS) keyq_push_pointer(row, col);
        return;
    }
    keyq_push(code);
}

static void
decode_input()
{
    while (in_len > 0 && keyq_count() < KEYQ_KEYS) {
        bool complete = in_wait_since != 0 && now_ns() - in_wait_since >= ESC_WAIT;
        uint16_t code;
        int used = in_paste
                       ? keydec_paste_next(in_buf, in_len, complete ? 1 : 0, utf8 ? 1 : 0, &code)
                       : keydec_next(in_buf, in_len, complete ? 1 : 0, utf8 ? 1 : 0, &code);
        if (used == 0) {
            if (in_wait_since == 0) in_wait_since = now_ns();
            return;
        }
        in_wait_since = 0;
        std::memmove(in_buf, in_buf + used, static_cast<size_t>(in_len - used));
        in_len -= used;
        queue_key(code);
    }
}

// Reads whatever the terminal has sent, without waiting, and decodes it.
static void
pump_input()
{
    while (!in_gone && in_len < static_cast<int>(sizeof in_buf)) {
        struct pollfd p = {in_fd, POLLIN, 0};
        if (poll(&p, 1, 0) <= 0) break;
        ssize_t n = read(in_fd, in_buf + in_len, sizeof in_buf - static_cast<size_t>(in_len));
        if (n > 0) {
            in_len += static_cast<int>(n);
            continue;
        }
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) break;
        // End of file or an error: the terminal is gone, as after a hangup.
        in_gone = true;
        if (plat_quit_signal == 0) plat_quit_signal = SIGHUP;
    }
    decode_input();
    keyq_take_breaks();
}

static void add_handled_signals(sigset_t *set);

// How long until a lone ESC at the head of the input counts as Escape, in ns; -1 when
// nothing waits to be completed.
static long long
esc_due()
{
    if (in_wait_since == 0) return -1;
    long long left = ESC_WAIT - (now_ns() - in_wait_since);
    return left < 0 ? 0 : left;
}

// Sleeps until input or a signal, or for at most timeout_ns when that is not -1, with no
// window for a signal to slip in between the test of the flags and the sleep: every
// signal whose handler leaves a request is blocked until ppoll lets it in.
static void
wait_input(long long timeout_ns, bool wake_on_break)
{
    sigset_t block, old;
    sigemptyset(&block);
    add_handled_signals(&block);
    sigprocmask(SIG_BLOCK, &block, &old);
    if (!(wake_on_break && plat_break_pending) && !plat_quit_signal && !winch_pending) {
        struct pollfd p = {in_gone ? -1 : in_fd, POLLIN, 0};
        struct timespec ts = {static_cast<time_t>(timeout_ns / 1000000000LL),
                              static_cast<long>(timeout_ns % 1000000000LL)};
        ppoll(&p, 1, timeout_ns < 0 ? nullptr : &ts, &old);
    }
    sigprocmask(SIG_SETMASK, &old, nullptr);
}

// ==== Signals ====
// Every signal whose default action ends the process, but for the crash signals: its
// handler only records it, and normal code closes the files, restores the terminal and
// ends the process by the same signal. The real-time signals are added at run time.
static constexpr int quit_signals[] = {
    SIGTERM,   SIGHUP,  SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM,   SIGPIPE, SIGXCPU,
    SIGVTALRM, SIGPROF, SIGPOLL, SIGSYS,  SIGTRAP, SIGSTKFLT, SIGPWR,  SIGABRT,
};
// The crash signals: normal code cannot go on after them.
static constexpr int crash_signals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL};

extern "C" void plat_on_crash(int sig);

extern "C" void
plat_on_quit(int sig, siginfo_t *info, void *)
{
    // abort() of our own, a breakpoint or a refused system call cannot return to normal
    // code; only the same signal sent by someone else can wait for it.
    bool from_other = info != nullptr && info->si_code <= 0 && info->si_pid != getpid();
    if (!from_other && (sig == SIGABRT || sig == SIGTRAP || sig == SIGSYS)) {
        plat_on_crash(sig);
        return;
    }
    if (plat_quit_signal == 0) plat_quit_signal = sig;
}

extern "C" void
plat_on_winch(int sig)
{
    winch_pending = 1;
}

// Only async-signal-safe calls: put the terminal's modes back, reset it, die as before.
extern "C" void
plat_on_crash(int sig)
{
    if (raw_active) {
        ssize_t n = write(out_fd, reset_seq, static_cast<size_t>(reset_len));
        (void)n;
        tcsetattr(in_fd, TCSANOW, &saved_tios);
        raw_active = 0;
    }
    signal(sig, SIG_DFL);
    raise(sig);
}

// Ctrl-Z from the shell's job control (kill -TSTP): the terminal gets its own modes back
// while the program is stopped, and the program's modes and screen when it goes on.
extern "C" void
plat_on_tstp(int sig)
{
    int saved_errno = errno; // the interrupted code may be about to read it
    int was_raw = raw_active;
    if (was_raw) {
        ssize_t n = write(out_fd, reset_seq, static_cast<size_t>(reset_len));
        (void)n;
        tcsetattr(in_fd, TCSANOW, &saved_tios);
        raw_active = 0;
    }
    signal(SIGTSTP, SIG_DFL);
    sigset_t tstp;
    sigemptyset(&tstp);
    sigaddset(&tstp, SIGTSTP);
    sigprocmask(SIG_UNBLOCK, &tstp, nullptr);
    raise(SIGTSTP); // stops here until SIGCONT
    sigprocmask(SIG_BLOCK, &tstp, nullptr);
    struct sigaction sa;
    std::memset(&sa, 0, sizeof sa);
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    sa.sa_handler = plat_on_tstp;
    sigaction(SIGTSTP, &sa, nullptr);
    if (was_raw) {
        tcsetattr(in_fd, TCSANOW, &raw_tios);
        raw_active = 1;
    }
    cont_pending = 1;
    winch_pending = 1;
    errno = saved_errno;
}

// Going on after a stop that no handler saw (SIGSTOP): meanwhile the shell may have put
// its own modes back, and it has written over the screen. After our own stop the modes
// are taken by plat_on_tstp instead, which is still running then.
extern "C" void
plat_on_cont(int sig)
{
    int saved_errno = errno;
    if (raw_active) tcsetattr(in_fd, TCSANOW, &raw_tios);
    cont_pending = 1;
    winch_pending = 1;
    errno = saved_errno;
}

// The signals whose handlers leave a request for normal code, and the stop.
static void
add_handled_signals(sigset_t *set)
{
    for (int sig : quit_signals)
        sigaddset(set, sig);
    for (int sig = SIGRTMIN; sig <= SIGRTMAX; sig++)
        sigaddset(set, sig);
    for (int sig : {SIGINT, SIGWINCH, SIGTSTP, SIGCONT})
        sigaddset(set, sig);
}

static void
install_handlers()
{
    struct sigaction sa;
    std::memset(&sa, 0, sizeof sa);
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART | SA_SIGINFO; // file I/O goes on; ppoll still wakes with EINTR
    sa.sa_sigaction = plat_on_quit;
    for (int sig : quit_signals)
        sigaction(sig, &sa, nullptr);
    for (int sig = SIGRTMIN; sig <= SIGRTMAX; sig++)
        sigaction(sig, &sa, nullptr);
    // A file-size limit then makes the write fail with EFBIG, answered as a full disk is.
    signal(SIGXFSZ, SIG_IGN);
    sa.sa_flags = SA_RESTART;
    sa.sa_handler = plat_on_winch;
    sigaction(SIGWINCH, &sa, nullptr);
    sa.sa_handler = plat_on_tstp;
    sigaction(SIGTSTP, &sa, nullptr);
    sa.sa_handler = plat_on_cont;
    sigaction(SIGCONT, &sa, nullptr);
    sa.sa_handler = plat_on_crash;
    sa.sa_flags = SA_RESETHAND;
    for (int sig : crash_signals)
        sigaction(sig, &sa, nullptr);
}

// Mouse reporting where terminfo knows the terminal's mouse (kmous): its own switch (XM)
// if it has one, else xterm's press-and-release reports in the SGR form, which a
// terminal without that form sends in the old one. Bracketed paste where terminfo has
// its switch (BE, BD).
static void
find_input_modes()
{
    mouse_on[0] = mouse_off[0] = '\0';
    if (get_cap("kmous") != nullptr) {
        const char *xm = get_cap("XM");
        const char *on = xm ? tiparm(xm, 1) : "\033[?1000h\033[?1006h";
        if (on != nullptr && std::strlen(on) < sizeof mouse_on) std::strcpy(mouse_on, on);
        const char *off = xm ? tiparm(xm, 0) : "\033[?1006l\033[?1000l";
        if (off != nullptr && std::strlen(off) < sizeof mouse_off) std::strcpy(mouse_off, off);
        if (mouse_on[0] == '\0' || mouse_off[0] == '\0') mouse_on[0] = mouse_off[0] = '\0';
    }
    cap_paste_on = get_cap("BE");
    cap_paste_off = cap_paste_on ? get_cap("BD") : nullptr;
    if (cap_paste_off == nullptr) cap_paste_on = nullptr;
}

static void
input_modes(bool on)
{
    if (on) {
        out_cap(mouse_on[0] ? mouse_on : nullptr);
        out_cap(cap_paste_on);
    } else {
        out_cap(mouse_off[0] ? mouse_off : nullptr);
        out_cap(cap_paste_off);
    }
}

static void
build_reset_seq()
{
    out_len = 0;
    input_modes(false);
    out_cap(cap_rmacs);
    out_cap(cap_sgr0);
    out_cap(cap_se);
    out_cap(cap_cnorm);
    out_bytes("\r\n", 2);
    reset_len = out_len < static_cast<int>(sizeof reset_seq) ? out_len : 0;
    std::memcpy(reset_seq, out_buf, static_cast<size_t>(reset_len));
    out_len = 0;
}

// ==== Lifecycle ====
static int
open_fail(const char *msg, const char *arg)
{
    std::fprintf(stderr, msg, arg);
    if (own_fd >= 0) close(own_fd);
    own_fd = in_fd = out_fd = -1;
    return -1;
}

int
plat_open()
{
    if (is_open) return 0;
    std::setlocale(LC_ALL, "");
    // Glyphs follow the user's locale; numbers in files and on screen never do.
    std::setlocale(LC_NUMERIC, "C");
    utf8 = std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;

    if (isatty(0) && isatty(1)) {
        in_fd = 0;
        out_fd = 1;
    } else if ((own_fd = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC)) >= 0) {
        in_fd = out_fd = own_fd;
    } else if (isatty(0)) {
        in_fd = out_fd = 0;
    } else {
        return open_fail("ZORVIK needs a terminal: standard input is not one and /dev/tty "
                         "cannot be opened%s.\n",
                         "");
    }
    const char *term = std::getenv("TERM");
    if (term == nullptr || *term == '\0')
        return open_fail("ZORVIK cannot drive this terminal: TERM is not set%s.\n", "");
    int err = 0;
    if (setupterm(term, out_fd, &err) != OK)
        return open_fail("ZORVIK cannot drive this terminal: the terminal type \"%s\" is not "
                         "known here.\n",
                         term);
    cap_cup = get_cap("cup");
    cap_clear = get_cap("clear");
    if (cap_cup == nullptr || cap_clear == nullptr)
        return open_fail("ZORVIK cannot drive this terminal: \"%s\" cannot place the cursor "
                         "or clear the screen.\n",
                         term);
    cap_sgr0 = get_cap("sgr0");
    cap_setaf = get_cap("setaf");
    cap_setab = get_cap("setab");
    cap_setf = get_cap("setf");
    cap_setb = get_cap("setb");
    cap_bold = get_cap("bold");
    cap_dim = get_cap("dim");
    cap_blink = get_cap("blink");
    cap_rev = get_cap("rev");
    cap_smul = get_cap("smul");
    cap_el = get_cap("el");
    cap_civis = get_cap("civis");
    cap_cnorm = get_cap("cnorm");
    cap_cvvis = get_cap("cvvis");
    cap_bel = get_cap("bel");
    cap_smacs = get_cap("smacs");
    cap_rmacs = get_cap("rmacs");
    cap_enacs = get_cap("enacs");
    cap_se = get_cap("Se");
    cap_ss = cap_se ? get_cap("Ss") : nullptr; // a shape that cannot be undone is not set
    int n = tigetnum("colors");
    bool can_color = (cap_setaf && cap_setab) || (cap_setf && cap_setb);
    colors = n >= 8 && can_color ? n : 0;
    margin_glitch = tigetflag("am") == 1 && tigetflag("xenl") != 1;
    erase_in_colour = tigetflag("bce") == 1;
    build_glyphs();
    find_input_modes();
    build_reset_seq();

    if (tcgetattr(in_fd, &saved_tios) != 0)
        return open_fail("ZORVIK cannot set up the terminal%s.\n", "");
    struct termios raw = saved_tios;
    // Every key comes as it is typed; Ctrl-C too, which the key reader turns into SIGINT.
    raw.c_iflag &=
        ~static_cast<tcflag_t>(BRKINT | ICRNL | INLCR | IGNCR | INPCK | ISTRIP | IXON | IXOFF);
    raw.c_oflag &= ~static_cast<tcflag_t>(OPOST);
    raw.c_cflag |= CS8;
    raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ICANON | ISIG | IEXTEN);
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    raw_tios = raw;
    install_handlers();
    raw_active = 1;
    tcsetattr(in_fd, TCSANOW, &raw);
    if (!exit_registered) std::atexit(plat_close);
    exit_registered = true;
    is_open = true;

    out_cap(cap_enacs);
    input_modes(true);
    shown_cursor = -1;
    in_len = 0;
    in_paste = false;
    keyq_clear();
    in_wait_since = 0;
    in_gone = false;
    term_rows = term_cols = -1;
    check_size();
    last_flush = now_ns();
    return 0;
}

// Once the terminal is restored the program only ends, and no normal code looks at
// plat_quit_signal again: a terminating signal that came while it was ending (during the
// reminders, or while a slow terminal took the last screen) ends it now by that signal,
// and one still to come takes its default action.
static void
end_by_late_signal()
{
    sigset_t quit, old;
    sigemptyset(&quit);
    for (int sig : quit_signals)
        sigaddset(&quit, sig);
    for (int sig = SIGRTMIN; sig <= SIGRTMAX; sig++)
        sigaddset(&quit, sig);
    sigprocmask(SIG_BLOCK, &quit, &old);
    for (int sig : quit_signals)
        signal(sig, SIG_DFL);
    for (int sig = SIGRTMIN; sig <= SIGRTMAX; sig++)
        signal(sig, SIG_DFL);
    int late = plat_quit_signal;
    if (late > 0) {
        sigdelset(&old, late);
        raise(late); // pending while blocked, delivered when the mask goes back
    }
    sigprocmask(SIG_SETMASK, &old, nullptr);
}

// The row under the last visible text (a character, or a blank on a background other
// than black) or under the cursor when it follows text on its row.
static int
prompt_row()
{
    int row = 0;
    for (int i = 0; i < CELLS; i++) {
        int ch = plat_screen[i] & 0xFF, bg = plat_screen[i] >> 12 & 7;
        bool blank = ch == 0x00 || ch == 0x20 || ch == 0xFF;
        if (!blank || bg != 0) row = i / PLAT_COLS + 1;
    }
    // The console's cursor below the text (after the reminders' last line feed) keeps
    // its empty lines.
    int at_cursor = cursor_col > 0 ? cursor_row + 1 : cursor_row;
    if (at_cursor > row) row = at_cursor;
    return row;
}

void
plat_close()
{
    if (!is_open) return;
    is_open = false;
    bool shown = !too_small;
    if (shown) {
        render();
        // Leave the cursor where the shell's prompt is to follow the last screen.
        int row = prompt_row();
        if (row < PLAT_ROWS) {
            out_cap(tiparm(cap_cup, row, 0));
        } else {
            out_cap(tiparm(cap_cup, PLAT_ROWS - 1, 0));
            out_bytes("\r\n", 2);
        }
    }
    if (acs_on) out_cap(cap_rmacs);
    acs_on = false;
    out_cap(cap_sgr0);
    if (!shown) out_cap(cap_clear);
    input_modes(false);
    out_cap(cap_se);
    out_cap(cap_cnorm);
    out_write();
    tcsetattr(in_fd, TCSADRAIN, &saved_tios);
    raw_active = 0;
    // The screen never came up: write what the program said on its console instead.
    if (!shown && console_len > 0) {
        ssize_t n = write(out_fd, console_buf, static_cast<size_t>(console_len));
        (void)n;
    }
    if (own_fd >= 0) close(own_fd);
    own_fd = -1;
    end_by_late_signal();
}

void
plat_flush()
{
    if (!is_open) return;
    if (winch_pending) check_size();
    render();
    last_flush = now_ns();
}

// ==== Cursor ====
void
plat_cursor_set(int row, int col)
{
    cursor_row = row;
    cursor_col = col;
}

void
plat_cursor_park(int row, int col)
{
    std::memmove(parks + 1, parks, sizeof parks - sizeof parks[0]);
    parks[0] = Park{row, col, cursor_row, cursor_col};
    if (park_count < PARKS) park_count++;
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

int
plat_is_mono()
{
    return is_open && colors == 0 ? 1 : 0;
}

// ==== Keyboard ====
int
plat_key_ready()
{
    if (!is_open) return 0;
    if (winch_pending) check_size();
    if (now_ns() - last_flush >= FLUSH_GAP) plat_flush();
    pump_input();
    return keyq_count() > 0 ? 1 : 0;
}

uint16_t
plat_read_key()
{
    while (is_open && keyq_count() == 0 && !plat_quit_signal) {
        plat_flush();
        wait_input(esc_due(), false);
        pump_input();
    }
    if (keyq_count() == 0) return KEY_CODE_ESC; // only when the program is being ended
    return keyq_pop();
}

uint16_t
plat_peek_key(int *row_out, int *col_out)
{
    return keyq_peek(row_out, col_out);
}

double
plat_turn_ms()
{
    return 25.0;
}

// The terminal's keys are read by the thread that polls them: nothing wakes a sleeper.
int
plat_sleep_for_key(double)
{
    return -1;
}

void
plat_idle()
{
    if (!is_open) return;
    plat_flush();
    pump_input();
    if (keyq_count() > 0) return;
    wait_input(esc_due(), true);
    pump_input();
}

// ==== Speaker, console ====
void
plat_beep()
{
    if (!is_open) return;
    if (cap_bel)
        out_cap(cap_bel);
    else
        out_bytes("\a", 1);
    out_write();
}

void
plat_console_log(const char *text, int len)
{
    if (len >= CONSOLE_KEEP) {
        text += len - CONSOLE_KEEP;
        len = CONSOLE_KEEP;
    }
    if (console_len + len > CONSOLE_KEEP) {
        int drop = console_len + len - CONSOLE_KEEP;
        std::memmove(console_buf, console_buf + drop, static_cast<size_t>(console_len - drop));
        console_len -= drop;
    }
    std::memcpy(console_buf + console_len, text, static_cast<size_t>(len));
    console_len += len;
}
