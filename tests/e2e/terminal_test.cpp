// The program on the terminal types it meets: colours, monochrome attributes, the cursor
// where it cannot be hidden, the black around a page on a larger terminal and the
// cursor's shape, as a terminal emulator shows them.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/wait.h>

#include <gtest/gtest.h>

#include "tests/e2e/pty_harness.h"

namespace {
struct Terminal {
    const char *term, *lang;
    int colours; // 0 monochrome, 8, or 256
    bool shapes; // terminfo has Ss and Se
    bool hides;  // terminfo has civis
};

// A cell in PC colours, and whether it shows reverse on a monochrome terminal.
struct Look {
    int row, col;
    int fg, bg;
    bool mono_reverse;
};
} // namespace

static constexpr Terminal terminals[] = {
    {"xterm-256color", "C.UTF-8", 256, true, true}, {"xterm", "C", 8, true, true},
    {"screen", "C.UTF-8", 8, false, true},          {"tmux-256color", "C.UTF-8", 256, true, true},
    {"linux", "C.UTF-8", 8, false, true},           {"vt100", "C.UTF-8", 0, false, false},
};

static void
expect_look(Pty *p, const Look &l, int colours)
{
    SCOPED_TRACE(testing::Message() << "cell " << l.row << "," << l.col);
    PtyCell c = pty_cell(p, l.row, l.col);
    if (colours == 0) { // no colours: reverse, and bold for the bright bit
        EXPECT_EQ(c.fg, -1);
        EXPECT_EQ(c.bg, -1);
        EXPECT_EQ(c.reverse, l.mono_reverse);
        EXPECT_EQ(c.bold, l.fg >= 9);
    } else if (colours == 8) {
        EXPECT_EQ(c.fg, l.fg & 7);
        EXPECT_EQ(c.bg, l.bg);
        EXPECT_EQ(c.bold, l.fg >= 8);
        EXPECT_FALSE(c.reverse);
    } else {
        EXPECT_EQ(c.fg, l.fg);
        EXPECT_EQ(c.bg, l.bg);
        EXPECT_FALSE(c.bold);
        EXPECT_FALSE(c.reverse);
    }
}

// Every cell outside the 80 x 25 page is a blank in black, or plain where there are no
// colours.
static bool
outside_black(Pty *p, void *arg)
{
    const int *size = static_cast<const int *>(arg); // rows, cols, colours
    for (int r = 0; r < size[0]; r++)
        for (int c = r < 25 ? 80 : 0; c < size[1]; c++) {
            PtyCell cell = pty_cell(p, r, c);
            bool black = size[2] == 0 ? cell.bg == -1 && !cell.reverse : cell.bg == 0;
            if (cell.ch != ' ' || !black) return false;
        }
    return true;
}

// Whether the program ever set the cursor's shape: a DECSCUSR sequence, ESC [ n SP q.
static bool
sets_shape(const std::string &out)
{
    for (size_t at = out.find("\033["); at != std::string::npos; at = out.find("\033[", at + 1))
        if (at + 4 < out.size() && out[at + 2] >= '0' && out[at + 2] <= '9' &&
            out.compare(at + 3, 2, " q") == 0)
            return true;
    return false;
}

// Where a cursor that cannot be hidden stands: at the end of the prompt, or inside the
// box whose text it follows; never on a frame.
static void
expect_cursor(Pty *p, const Terminal &t, int row, int col)
{
    int r, c;
    pty_cursor(p, &r, &c);
    if (t.hides) {
        EXPECT_FALSE(pty_cursor_visible(p)) << "at " << r << "," << c;
        return;
    }
    EXPECT_TRUE(pty_cursor_visible(p));
    EXPECT_EQ(r, row);
    EXPECT_EQ(c, col);
}

// Each terminal at 100 x 30: the title with the key window, the worksheet and the red box
// of an empty listing, in their colours or monochrome attributes; the cursor hidden or
// at the prompt; the black border; the editors' underline cursor where the terminal can
// shape it and its own shape back at the end.
TEST(TerminalE2e, EachTerminalTypeOnTitleWorksheetAndPopUp)
{
    for (const Terminal &t : terminals) {
        SCOPED_TRACE(testing::Message() << t.term << " " << t.lang);
        PtyOptions opt = {t.term, t.lang, nullptr, 30, 100};
        Pty *p = pty_start(&opt);
        ASSERT_NE(p, nullptr);
        ASSERT_TRUE(pty_wait_text(p, "Press a KEY to start", PTY_WAIT));
        int size[3] = {30, 100, t.colours};
        EXPECT_TRUE(pty_wait(p, outside_black, size, PTY_WAIT));
        pty_pump(p, 200); // the key window's shadow follows its text
        static constexpr Look title[] = {
            {3, 27, 7, 1, false}, // the title's text
            {17, 12, 1, 7, true}, // the key window's
            {20, 5, 8, 0, false}, // its shadow
        };
        for (const Look &l : title)
            expect_look(p, l, t.colours);
        EXPECT_EQ(pty_cell(p, 0, 0).cp437, 0xDA);
        expect_cursor(p, t, 17, 52); // after "...MAIN MEMU..."

        pty_send(p, " ");
        ASSERT_TRUE(pty_wait(p, pty_menu_shown, nullptr, PTY_WAIT));
        expect_cursor(p, t, 12, 17); // after "choice --> "
        pty_send(p, "c");
        ASSERT_TRUE(pty_wait_text(p, "  Zorvik Spreadsheet ", PTY_WAIT));
        pty_pump(p, 200);
        int row, col;
        ASSERT_TRUE(pty_find(p, "Bound =   .", &row, &col));
        const Look sheet[] = {
            {4, 4, 15, 1, false},         // the label "Lower:"
            {4, 14, 15, 0, true},         // its field
            {row, col + 10, 15, 0, true}, // the bound's empty field, only its "."
            {row, col + 2, 15, 1, false}, // beside it
        };
        for (const Look &l : sheet)
            expect_look(p, l, t.colours);
        pty_cursor(p, &row, &col);
        EXPECT_TRUE(pty_cursor_visible(p));
        EXPECT_EQ(row, 4);
        EXPECT_EQ(col, 14);
        bool blink = false;
        EXPECT_EQ(pty_cursor_shape(p, &blink), t.shapes ? 2 : 1); // underline, or untouched
        EXPECT_EQ(sets_shape(pty_output(p)), t.shapes);

        pty_send(p, PTY_KEY_ESC);
        ASSERT_TRUE(pty_wait(p, pty_menu_shown, nullptr, PTY_WAIT));
        pty_send(p, "a");
        ASSERT_TRUE(pty_wait_text(p, "key now -->", PTY_WAIT));
        pty_send(p, "b");
        ASSERT_TRUE(pty_wait_text(p, "No Files Found", PTY_WAIT));
        pty_pump(p, 200);
        static constexpr Look popup[] = {
            {6, 25, 7, 4, false}, // "No Files Found"
            {4, 23, 7, 4, false}, // the frame
            {9, 30, 8, 0, false}, // the shadow under it
            {6, 69, 8, 0, false}, // and beside it
            {6, 70, 7, 1, false}, // the screen beyond
        };
        for (const Look &l : popup)
            expect_look(p, l, t.colours);
        expect_cursor(p, t, 6, 66);          // on the last letter of a text that fills the box
        if (std::strcmp(t.lang, "C") == 0) { // boxes from the line-drawing set
            for (unsigned char b : pty_output(p))
                ASSERT_LT(b, 0x80);
        }
        EXPECT_TRUE(pty_wait(p, outside_black, size, PTY_WAIT));

        pty_send(p, " ");
        ASSERT_TRUE(pty_wait_text(p, "Other Key to Continue...", PTY_WAIT));
        pty_send(p, "q");
        int status = -1;
        ASSERT_TRUE(pty_wait_exit(p, PTY_WAIT, &status));
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << "status " << status;
        EXPECT_EQ(pty_cursor_shape(p, &blink), 1);
        EXPECT_TRUE(pty_cursor_visible(p));
        pty_free(p);
    }
}

// Monochrome, screen by screen: every window, field and bar stands apart from what is
// around it by reverse video, and the cursor, which vt100 cannot hide, waits where the
// program's prompt is.
TEST(TerminalE2e, MonochromeScreensAndTheirCursor)
{
    struct Mono {
        int row, col; // row -1 ends the list
        bool reverse, bold;
    };
    constexpr Mono END = {-1, -1, false, false};
    struct Screen {
        const char *what;
        const char *keys;  // from the screen before
        const char *shown; // once on the screen, the program waits
        Mono cells[4];
        int cur_row, cur_col;
    };
    static constexpr Screen screens[] = {
        {"title",
         "",
         "Press a KEY to start",
         {{3, 27, false, false}, {17, 12, true, false}, {20, 5, false, false}, END},
         17,
         52},
        {"menu",
         " ",
         "   choice --> ",
         {{4, 14, true, false}, {3, 2, true, false}, {0, 0, false, false}, END},
         12,
         17},
        {"worksheet",
         "c",
         "  Zorvik Spreadsheet ",
         {{4, 4, false, true}, {4, 14, true, true}, {12, 60, false, true}, {12, 64, true, true}},
         4,
         14},
        {"menu again", PTY_KEY_ESC, "   choice --> ", {{4, 14, true, false}, END}, 12, 17},
        {"Ctrl-C question",
         PTY_KEY_CTRL_C,
         "any other key to Continue...",
         {END},
         -1, // after the question, found below
         59},
        {"menu after the question", "k", "   choice --> ", {END}, 12, 17},
        {"dialogue",
         "a",
         "key now --> ",
         {{15, 12, true, false}, {14, 3, true, false}, END},
         18,
         49},
        {"pick-list",
         "b",
         "FileNames",
         {{7, 9, true, false}, {8, 9, false, false}, {8, 17, false, false}, {9, 12, true, false}},
         8,
         13},
    };
    PtyOptions opt = {"vt100", nullptr, nullptr, 0, 0};
    Pty *p = pty_start(&opt);
    ASSERT_NE(p, nullptr);
    std::string run7 = std::string(pty_dir(p)) + "/RUN7.DAT";
    FILE *f = std::fopen(run7.c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fputs("1\n2\nQ\n", f);
    std::fclose(f);
    for (const Screen &s : screens) {
        SCOPED_TRACE(s.what);
        ASSERT_EQ(pty_send(p, s.keys), 0);
        ASSERT_TRUE(pty_wait_text(p, s.shown, PTY_WAIT));
        pty_pump(p, 200);
        for (const Mono &m : s.cells) {
            if (m.row < 0) break;
            SCOPED_TRACE(testing::Message() << "cell " << m.row << "," << m.col);
            PtyCell c = pty_cell(p, m.row, m.col);
            EXPECT_EQ(c.reverse, m.reverse);
            EXPECT_EQ(c.bold, m.bold);
        }
        int want_row = s.cur_row, row, col;
        if (want_row < 0) {
            ASSERT_TRUE(pty_find(p, s.shown, &want_row, &col));
        }
        pty_cursor(p, &row, &col);
        EXPECT_TRUE(pty_cursor_visible(p));
        EXPECT_EQ(row, want_row);
        EXPECT_EQ(col, s.cur_col);
    }
    pty_free(p);
}

// The menu over the title, its last cell included: the page was drawn whole again.
static bool
page_back(Pty *p, void *)
{
    return pty_menu_shown(p, nullptr) && pty_cell(p, 0, 0).cp437 == 0xDA &&
           pty_cell(p, 24, 79).cp437 == 0xD9;
}

// The border stays black through resizes, growing and shrinking, with and without
// erasing in colour (xterm has bce, tmux does not); the page keeps the top-left corner.
TEST(TerminalE2e, BorderStaysBlackAcrossResizes)
{
    for (const char *term : {"xterm-256color", "tmux-256color"}) {
        SCOPED_TRACE(term);
        PtyOptions opt = {term, nullptr, nullptr, 0, 0};
        Pty *p = pty_start_at_menu(&opt);
        ASSERT_NE(p, nullptr);
        static constexpr int sizes[][2] = {{30, 100}, {40, 120}, {26, 90}};
        for (const auto &sz : sizes) {
            SCOPED_TRACE(testing::Message() << sz[0] << " x " << sz[1]);
            pty_resize(p, sz[0], sz[1]);
            int size[3] = {sz[0], sz[1], 256};
            EXPECT_TRUE(pty_wait(p, outside_black, size, PTY_WAIT));
            EXPECT_TRUE(pty_wait(p, page_back, nullptr, PTY_WAIT)) << pty_row(p, 24);
        }
        pty_free(p);
    }
}

// Wherever the program lets the terminal go while the editor's underline cursor is up,
// the terminal gets its own shape back: at a stop, at the end by a signal or a crash.
TEST(TerminalE2e, OwnCursorShapeComesBackOnEveryWayOut)
{
    for (int sig : {SIGTSTP, SIGTERM, SIGSEGV}) {
        SCOPED_TRACE(testing::Message() << "signal " << sig);
        Pty *p = pty_start_at_menu(nullptr);
        ASSERT_NE(p, nullptr);
        pty_send(p, "c");
        ASSERT_TRUE(pty_wait_text(p, "  Zorvik Spreadsheet ", PTY_WAIT));
        pty_pump(p, 200);
        bool blink;
        ASSERT_EQ(pty_cursor_shape(p, &blink), 2);
        size_t before = pty_output(p).size();
        pty_signal(p, sig);
        if (sig == SIGTSTP) {
            // The terminal's shape back first; then, going on (a child in a session of
            // its own is not even stopped), the underline again.
            PtySought se = {before, "\033[2 q"};
            ASSERT_TRUE(pty_wait(p, pty_output_has, &se, PTY_WAIT));
            pty_signal(p, SIGCONT);
            PtySought ss = {se.from, "\033[3 q"};
            EXPECT_TRUE(pty_wait(p, pty_output_has, &ss, PTY_WAIT));
            EXPECT_EQ(pty_cursor_shape(p, &blink), 2);
        } else {
            int status = -1;
            ASSERT_TRUE(pty_wait_exit(p, PTY_WAIT, &status));
            EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == sig) << "status " << status;
            EXPECT_EQ(pty_cursor_shape(p, &blink), 1);
        }
        pty_free(p);
    }
}

// Two monochrome terminals made for the test from vt100: one that can dim, where the
// shadows become reverse-dim, and one without reverse video, where underline stands in.
TEST(TerminalE2e, MonochromeThatDimsOrHasNoReverse)
{
    char dir[] = "/tmp/zorvik-terminfo-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    std::string src = std::string(dir) + "/test.src";
    FILE *f = std::fopen(src.c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fputs("zorvik-dim|vt100 that dims,\n\tdim=\\E[2m, use=vt100,\n"
               "zorvik-norev|vt100 without reverse video,\n\trev@, sgr@, use=vt100,\n",
               f);
    std::fclose(f);
    std::string tic = "tic -x -o " + std::string(dir) + " " + src + " 2>/dev/null";
    ASSERT_EQ(std::system(tic.c_str()), 0);

    struct Case {
        const char *term;
        bool reverse; // windows and fields reverse, else underlined
        bool dims;    // the shadows reverse-dim, else blank
    };
    static constexpr Case cases[] = {{"zorvik-dim", true, true}, {"zorvik-norev", false, false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.term);
        PtyOptions opt = {c.term, nullptr, nullptr, 0, 0, dir};
        Pty *p = pty_start(&opt);
        ASSERT_NE(p, nullptr);
        ASSERT_TRUE(pty_wait_text(p, "Press a KEY to start", PTY_WAIT));
        pty_pump(p, 200);
        struct Mark {
            int row, col;
            bool marked; // reverse or underlined
        };
        static constexpr Mark title[] = {{17, 12, true}, {3, 27, false}};
        for (const Mark &m : title) {
            SCOPED_TRACE(testing::Message() << "cell " << m.row << "," << m.col);
            PtyCell cell = pty_cell(p, m.row, m.col);
            EXPECT_EQ(cell.reverse, m.marked && c.reverse);
            EXPECT_EQ(cell.underline, m.marked && !c.reverse);
        }
        PtyCell shadow = pty_cell(p, 20, 5);
        EXPECT_EQ(shadow.reverse, c.dims);
        EXPECT_FALSE(shadow.underline);
        EXPECT_EQ(pty_output(p).find("\033[2m") != std::string::npos, c.dims);

        pty_send(p, " ");
        ASSERT_TRUE(pty_wait(p, pty_menu_shown, nullptr, PTY_WAIT));
        pty_send(p, "c");
        ASSERT_TRUE(pty_wait_text(p, "  Zorvik Spreadsheet ", PTY_WAIT));
        pty_pump(p, 200);
        PtyCell label = pty_cell(p, 4, 4), field = pty_cell(p, 4, 14);
        EXPECT_FALSE(label.reverse || label.underline);
        EXPECT_EQ(field.reverse, c.reverse);
        EXPECT_EQ(field.underline, !c.reverse);
        pty_free(p);
    }
    std::string rm = "rm -rf " + std::string(dir);
    EXPECT_EQ(std::system(rm.c_str()), 0);
}
