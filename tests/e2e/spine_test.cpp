// The real program in a real terminal: the title, the key window, the main menu and
// every way out, read back cell by cell through a terminal emulator.
#include <csignal>
#include <cstring>
#include <iterator>
#include <string>
#include <sys/wait.h>

#include <gtest/gtest.h>

#include "tests/e2e/pty_harness.h"

namespace {
struct Shade {
    int row, col;
    bool shadowed; // 8 on 0 with the character kept, else the title's 7 on 1
};
} // namespace

static void
expect_shades(Pty *p, const Shade *cases, int n)
{
    for (int i = 0; i < n; i++) {
        const Shade &s = cases[i];
        SCOPED_TRACE(testing::Message() << "cell " << s.row << "," << s.col);
        PtyCell c = pty_cell(p, s.row, s.col);
        EXPECT_EQ(c.fg, s.shadowed ? 8 : 7);
        EXPECT_EQ(c.bg, s.shadowed ? 0 : 1);
    }
}

static bool
key_window_done(Pty *p, void *)
{
    return !pty_cursor_visible(p) && pty_cell(p, 20, 78).fg == 8;
}

TEST(SpineE2e, TitleAndKeyWindowWithShadow)
{
    Pty *p = pty_start(nullptr);
    ASSERT_NE(p, nullptr);
    ASSERT_TRUE(pty_wait_text(p, "Press a KEY to start at the MAIN MEMU...", PTY_WAIT));
    ASSERT_TRUE(pty_wait(p, key_window_done, nullptr, PTY_WAIT));
    // A full screen of cells goes out once, not cell by cell with a move each.
    EXPECT_LT(pty_bytes(p), 6000);
    EXPECT_TRUE(pty_modes_raw(p));

    int row, col;
    ASSERT_TRUE(pty_find(p, "ZORVIK.EXE...Version 9312", &row, &col));
    EXPECT_EQ(row, 3);
    EXPECT_EQ(col, 27);
    EXPECT_TRUE(pty_find(p, "Statistics Committee of the QA Section of the GVR", &row, &col));
    EXPECT_EQ(pty_row(p, 0).find(" Capability Statistics "), 28u);

    // The title window's single-line box in 7 on 1, the key window's double one in 1 on 7.
    struct Box {
        int row, col, cp437, fg, bg;
    };
    static constexpr Box boxes[] = {
        {0, 0, 0xDA, 7, 1},  {0, 79, 0xBF, 7, 1}, {24, 0, 0xC0, 7, 1},  {24, 79, 0xD9, 7, 1},
        {10, 0, 0xB3, 7, 1}, {15, 3, 0xC9, 1, 7}, {19, 76, 0xBC, 1, 7}, {15, 40, 0xCD, 1, 7},
        {17, 12, 'P', 1, 7}, {3, 27, 'Z', 7, 1},
    };
    for (const Box &b : boxes) {
        SCOPED_TRACE(testing::Message() << "cell " << b.row << "," << b.col);
        PtyCell c = pty_cell(p, b.row, b.col);
        EXPECT_EQ(c.cp437, b.cp437);
        EXPECT_EQ(c.fg, b.fg);
        EXPECT_EQ(c.bg, b.bg);
        EXPECT_FALSE(c.bold);
        EXPECT_FALSE(c.blink);
    }
    // Two columns right of the window and one row under it, one cell in from the left.
    static constexpr Shade shades[] = {
        {16, 77, true},  {19, 78, true}, {20, 5, true},   {20, 78, true},
        {15, 77, false}, {20, 4, false}, {20, 79, false}, {21, 5, false},
    };
    expect_shades(p, shades, static_cast<int>(std::size(shades)));
    EXPECT_EQ(pty_cell(p, 20, 79).cp437, 0xB3); // the border beside the shadow stays
    pty_free(p);
}

TEST(SpineE2e, MainMenuWithShadow)
{
    Pty *p = pty_start_at_menu(nullptr);
    ASSERT_NE(p, nullptr);
    static constexpr const char *lines[] = {
        "           Main Menu",
        "",
        "   A = Analyses of Sample Data",
        "",
        "   C = Capability Calculations",
        "",
        "   X = eXit Zorvik",
        "",
        "   choice --> ",
    };
    for (int i = 0; i < 9; i++) {
        SCOPED_TRACE(testing::Message() << "menu line " << i);
        std::string want = std::string(lines[i]) + std::string(36 - std::strlen(lines[i]), ' ');
        EXPECT_EQ(pty_row(p, 4 + i).substr(3, 36), want);
    }
    EXPECT_EQ(pty_cell(p, 3, 2).cp437, 0xC9);
    EXPECT_EQ(pty_cell(p, 14, 39).cp437, 0xBC);
    EXPECT_EQ(pty_cell(p, 8, 6).fg, 1);
    EXPECT_EQ(pty_cell(p, 8, 6).bg, 7);
    // The title screen was cleared under the menu, its border kept.
    EXPECT_EQ(pty_row(p, 3).find("ZORVIK"), std::string::npos);
    static constexpr Shade shades[] = {
        {4, 40, true},  {13, 41, true}, {15, 4, true},  {15, 41, true},
        {3, 40, false}, {15, 3, false}, {16, 4, false}, {4, 42, false},
    };
    expect_shades(p, shades, static_cast<int>(std::size(shades)));
    pty_free(p);
}

// Keys that are no choice all rewrite the prompt. A sequence taken apart would deliver
// its letter: Up ends in "A", Right in "C", which would start a choice.
TEST(SpineE2e, WrongKeysRewriteThePromptWithFewBytes)
{
    static constexpr const char *keys[] = {"q",         PTY_KEY_ESC, PTY_KEY_UP, PTY_KEY_RIGHT,
                                           "\033[1;5C", "\033OC",    "\033OQ", "\033[15~"};
    for (const char *key : keys) {
        SCOPED_TRACE(testing::Message() << "key " << testing::PrintToString(std::string(key)));
        Pty *p = pty_start_at_menu(nullptr);
        ASSERT_NE(p, nullptr);
        long before = pty_bytes(p);
        pty_send(p, key);
        ASSERT_TRUE(pty_wait_text_at(p, 12, 3, "   Press A C or X --> ", PTY_WAIT));
        pty_pump(p, 50); // anything else the key would have sent
        // Only the changed cells of the prompt line go out.
        EXPECT_LT(pty_bytes(p) - before, 150);
        EXPECT_EQ(pty_row(p, 12).substr(3, 36),
                  std::string("   Press A C or X --> ") + std::string(14, ' '));
        EXPECT_EQ(pty_cell(p, 15, 41).fg, 8);
        EXPECT_EQ(pty_row(p, 4).substr(3, 20), "           Main Menu");
        EXPECT_EQ(pty_bells(p), 0);

        // A second wrong key writes the same line again: the window does not scroll.
        pty_send(p, "7");
        pty_pump(p, 50);
        EXPECT_EQ(pty_row(p, 12).substr(3, 22), "   Press A C or X --> ");
        EXPECT_EQ(pty_row(p, 10).substr(3, 20), "   X = eXit Zorvik  ");
        pty_free(p);
    }
}

static bool
blank_from(Pty *p, int row)
{
    for (int r = row; r < 25; r++)
        if (pty_row(p, r).find_first_not_of(' ') != std::string::npos) return false;
    return true;
}

// X in any form leaves with status 0 and the reminders readable in the terminal, which
// is back in its normal modes and on its normal screen, the cursor where a shell prompt
// goes next.
TEST(SpineE2e, ExitLeavesRemindersInTheRestoredTerminal)
{
    static constexpr const char *keys[] = {"x", "X", "\033x", "\033X", "\030" /* Ctrl-X */};
    for (const char *key : keys) {
        SCOPED_TRACE(testing::Message() << "key " << testing::PrintToString(std::string(key)));
        Pty *p = pty_start_at_menu(nullptr);
        ASSERT_NE(p, nullptr);
        pty_send(p, key);
        int status = -1;
        ASSERT_TRUE(pty_wait_exit(p, PTY_WAIT, &status));
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0);

        int row, col;
        ASSERT_TRUE(pty_find(p, "REMINDER(S) :", &row, &col));
        EXPECT_EQ(col, 0);
        EXPECT_EQ(row, 23); // "\n\nREMINDER(S) :\n" from the bottom line
        EXPECT_EQ(pty_cell(p, row, 0).fg, 2);
        EXPECT_EQ(pty_cell(p, row, 0).bg, 0);
        // The menu scrolled up with the rest of the screen and stays visible above.
        EXPECT_EQ(pty_row(p, 8).substr(3, 15), "   choice --> X");

        int crow, ccol;
        pty_cursor(p, &crow, &ccol);
        EXPECT_EQ(crow, 24);
        EXPECT_EQ(ccol, 0);
        EXPECT_TRUE(blank_from(p, 24));
        EXPECT_TRUE(pty_cursor_visible(p));
        EXPECT_FALSE(pty_altscreen(p));
        EXPECT_EQ(pty_output(p).find("\033[?1049h"), std::string::npos);
        EXPECT_EQ(pty_output(p).find("\033[?47h"), std::string::npos);
        EXPECT_TRUE(pty_modes_restored(p));
        pty_free(p);
    }
}

static bool
question_shown(Pty *p, void *)
{
    int row, col;
    return pty_find(p, "...Hit the ESCape Key to Quit, any other key to Continue...", &row, &col);
}

// Ctrl-C asks; any key but Escape goes on with the screen as it was, Alt-X included
// (ESC and a letter at once are one key, not Escape).
TEST(SpineE2e, CtrlCThenAKeyGoesOn)
{
    static constexpr const char *answers[] = {"y", PTY_KEY_ENTER, "\033x", PTY_KEY_UP};
    for (const char *answer : answers) {
        SCOPED_TRACE(testing::Message()
                     << "answer " << testing::PrintToString(std::string(answer)));
        Pty *p = pty_start_at_menu(nullptr);
        ASSERT_NE(p, nullptr);
        std::string before[25];
        for (int r = 0; r < 25; r++)
            before[r] = pty_row(p, r);
        pty_send(p, PTY_KEY_CTRL_C);
        ASSERT_TRUE(pty_wait(p, question_shown, nullptr, PTY_WAIT));
        pty_send(p, answer);
        ASSERT_TRUE(pty_wait_text_at(p, 12, 3, "   choice --> ", PTY_WAIT));
        pty_pump(p, 50);
        for (int r = 0; r < 25; r++) {
            SCOPED_TRACE(testing::Message() << "row " << r);
            EXPECT_EQ(pty_row(p, r), before[r]);
        }
        pty_send(p, "x");
        int status = -1;
        ASSERT_TRUE(pty_wait_exit(p, PTY_WAIT, &status));
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0);
        pty_free(p);
    }
}

// A key typed just before Ctrl-C, in the same read, goes to the program first; the
// question then waits for an answer of its own.
TEST(SpineE2e, KeyTypedBeforeCtrlCIsNotTakenAsTheAnswer)
{
    Pty *p = pty_start_at_menu(nullptr);
    ASSERT_NE(p, nullptr);
    pty_send(p, "q\003");
    ASSERT_TRUE(pty_wait(p, question_shown, nullptr, PTY_WAIT));
    pty_send(p, "k");
    ASSERT_TRUE(pty_wait_text_at(p, 12, 3, "   Press A C or X --> ", PTY_WAIT));
    pty_pump(p, 50);
    EXPECT_FALSE(question_shown(p, nullptr));
    pty_free(p);
}

// Escape at the question ends with status 1, at the title screen as at the menu. The
// Escape comes alone, so it must be delivered without a following byte.
TEST(SpineE2e, CtrlCThenEscapeEndsWithStatus1)
{
    for (bool at_menu : {false, true}) {
        SCOPED_TRACE(at_menu ? "at the menu" : "at the title");
        Pty *p = at_menu ? pty_start_at_menu(nullptr) : pty_start(nullptr);
        ASSERT_NE(p, nullptr);
        if (!at_menu) {
            ASSERT_TRUE(pty_wait_text(p, "Press a KEY", PTY_WAIT));
        }
        pty_send(p, PTY_KEY_CTRL_C);
        ASSERT_TRUE(pty_wait(p, question_shown, nullptr, PTY_WAIT));
        pty_send(p, PTY_KEY_ESC);
        int status = -1;
        ASSERT_TRUE(pty_wait_exit(p, PTY_WAIT, &status));
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 1);
        EXPECT_TRUE(question_shown(p, nullptr)); // still readable afterwards
        EXPECT_TRUE(pty_modes_restored(p));
        EXPECT_TRUE(pty_cursor_visible(p));
        pty_free(p);
    }
}

// SIGTERM and SIGHUP end the program with the terminal restored, the shell's prompt
// below the last screen.
TEST(SpineE2e, TerminationSignalsRestoreTheTerminal)
{
    for (int sig : {SIGTERM, SIGHUP}) {
        SCOPED_TRACE(testing::Message() << "signal " << sig);
        Pty *p = pty_start_at_menu(nullptr);
        ASSERT_NE(p, nullptr);
        pty_signal(p, sig);
        int status = -1;
        ASSERT_TRUE(pty_wait_exit(p, PTY_WAIT, &status));
        EXPECT_TRUE((WIFSIGNALED(status) && WTERMSIG(status) == sig) ||
                    (WIFEXITED(status) && WEXITSTATUS(status) != 0))
            << "status " << status;
        EXPECT_TRUE(pty_modes_restored(p));
        EXPECT_TRUE(pty_cursor_visible(p));
        int crow, ccol;
        pty_cursor(p, &crow, &ccol);
        EXPECT_EQ(crow, 24);
        EXPECT_EQ(ccol, 0);
        EXPECT_TRUE(blank_from(p, 24)); // the screen moved up a line to make room
        EXPECT_TRUE(pty_find(p, "Main Menu", &crow, &ccol));
        pty_free(p);
    }
}

// A crash still puts the terminal back before the process dies of it.
TEST(SpineE2e, CrashSignalsRestoreTheTerminal)
{
    for (int sig : {SIGSEGV, SIGABRT}) {
        SCOPED_TRACE(testing::Message() << "signal " << sig);
        Pty *p = pty_start_at_menu(nullptr);
        ASSERT_NE(p, nullptr);
        pty_signal(p, sig);
        int status = -1;
        ASSERT_TRUE(pty_wait_exit(p, PTY_WAIT, &status));
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == sig) << "status " << status;
        EXPECT_TRUE(pty_modes_restored(p));
        EXPECT_TRUE(pty_cursor_visible(p));
        pty_free(p);
    }
}

// Under a C locale nothing outside ASCII goes out: boxes come from the terminal's line
// drawing set, which the emulator shows as the same glyphs.
TEST(SpineE2e, CLocaleDrawsWithTheLineDrawingSet)
{
    PtyOptions opt = {nullptr, "C", nullptr, 0, 0};
    Pty *p = pty_start_at_menu(&opt);
    ASSERT_NE(p, nullptr);
    for (unsigned char b : pty_output(p))
        ASSERT_LT(b, 0x80);
    struct Glyph {
        int row, col, cp437;
    };
    static constexpr Glyph glyphs[] = {
        {0, 0, 0xDA}, {0, 1, 0xC4},   {10, 0, 0xB3}, {24, 79, 0xD9},
        {3, 2, 0xDA}, {14, 39, 0xD9}, {4, 14, 'M'}, // double lines drawn single
    };
    for (const Glyph &g : glyphs) {
        SCOPED_TRACE(testing::Message() << "cell " << g.row << "," << g.col);
        EXPECT_EQ(pty_cell(p, g.row, g.col).cp437, g.cp437);
    }
    pty_free(p);
}

// A terminal too small gets a message; once it is big enough the screen comes back.
TEST(SpineE2e, SmallTerminalWaitsForResize)
{
    PtyOptions opt = {nullptr, nullptr, nullptr, 24, 80};
    Pty *p = pty_start(&opt);
    ASSERT_NE(p, nullptr);
    ASSERT_TRUE(
        pty_wait_text(p, "needs a terminal of at least 80 x 25; this one is 80 x 24", PTY_WAIT));
    // No key goes in before the resize: whether the program reads it before or after it
    // learns of the new size is a race no test can settle.
    pty_resize(p, 25, 80);
    ASSERT_TRUE(pty_wait_text(p, "Press a KEY to start", PTY_WAIT));
    EXPECT_EQ(pty_cell(p, 0, 0).cp437, 0xDA);
    pty_send(p, " ");
    ASSERT_TRUE(pty_wait(p, pty_menu_shown, nullptr, PTY_WAIT));
    pty_free(p);
}

TEST(SpineE2e, NoTerminalEndsWithStatus1AndAMessage)
{
    int status = -1;
    std::string err;
    ASSERT_TRUE(pty_run_without_terminal(PTY_WAIT, &status, &err));
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
    EXPECT_NE(err.find("needs a terminal"), std::string::npos) << err;
}

// With no colours, light backgrounds become reverse video and the rest stays plain.
TEST(SpineE2e, MonochromeTerminalUsesReverseVideo)
{
    PtyOptions opt = {"vt100", nullptr, nullptr, 0, 0};
    Pty *p = pty_start_at_menu(&opt);
    ASSERT_NE(p, nullptr);
    struct Case {
        int row, col;
        bool reverse;
    };
    static constexpr Case cases[] = {
        {4, 14, true},   // the menu, 1 on 7
        {3, 2, true},    // its border
        {0, 0, false},   // the title window, 7 on 1
        {15, 41, false}, // the shadow, 8 on 0
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "cell " << c.row << "," << c.col);
        PtyCell cell = pty_cell(p, c.row, c.col);
        EXPECT_EQ(cell.reverse, c.reverse);
        EXPECT_EQ(cell.fg, -1);
        EXPECT_EQ(cell.bg, -1);
    }
    pty_free(p);
}

// On an 8-colour terminal a bright foreground is its dark colour in bold: the shadow's
// dark grey is bold black; the normal colours stay as they are.
TEST(SpineE2e, EightColourTerminalShowsBrightAsBold)
{
    PtyOptions opt = {"screen", nullptr, nullptr, 0, 0};
    Pty *p = pty_start_at_menu(&opt);
    ASSERT_NE(p, nullptr);
    struct Case {
        int row, col, fg, bg;
        bool bold;
    };
    static constexpr Case cases[] = {
        {15, 41, 0, 0, true},  // the shadow, 8 on 0
        {4, 40, 0, 0, true},   // its strip right of the menu
        {4, 14, 1, 7, false},  // the menu, 1 on 7
        {0, 0, 7, 1, false},   // the title window, 7 on 1
        {16, 41, 7, 1, false}, // beside the shadow
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "cell " << c.row << "," << c.col);
        PtyCell cell = pty_cell(p, c.row, c.col);
        EXPECT_EQ(cell.fg, c.fg);
        EXPECT_EQ(cell.bg, c.bg);
        EXPECT_EQ(cell.bold, c.bold);
    }
    pty_free(p);
}

namespace {
struct WaitCase {
    const char *what;
    const char *keys[3];    // from the main menu to the wait
    const char *shown;      // on the screen once the program waits there
    const char *go_on;      // a key for that wait after the question
    const char *then_shown; // what that key leads to
};
} // namespace

// Ctrl-C at a field editor and at the pick-list: the question comes, any key puts back
// the screen and the cursor exactly, and the interrupted wait takes the next key.
TEST(SpineE2e, CtrlCAtEveryKindOfWaitGoesOnWhereItWas)
{
    static constexpr WaitCase cases[] = {
        {"field editor", {"c", nullptr, nullptr}, "  Zorvik Spreadsheet ", PTY_KEY_DOWN, nullptr},
        {"pick-list",
         {"a", "b", nullptr},
         "FileNames",
         PTY_KEY_ENTER,
         "The ZORVIK Batch Input file is to be: RUN7 .DAT"},
    };
    for (const WaitCase &c : cases) {
        SCOPED_TRACE(c.what);
        Pty *p = pty_start_at_menu(nullptr);
        ASSERT_NE(p, nullptr);
        std::string path = std::string(pty_dir(p)) + "/RUN7.DAT";
        FILE *f = std::fopen(path.c_str(), "w");
        ASSERT_NE(f, nullptr);
        std::fputs("1\n2\nQ\n", f);
        std::fclose(f);
        for (const char *k : c.keys) {
            if (k == nullptr) break;
            pty_send(p, k);
            pty_pump(p, 100);
        }
        ASSERT_TRUE(pty_wait_text(p, c.shown, PTY_WAIT));
        pty_pump(p, 200); // the editor or the list is drawn and waits
        std::string before[25];
        for (int r = 0; r < 25; r++)
            before[r] = pty_row(p, r);
        int row0, col0;
        pty_cursor(p, &row0, &col0);
        bool visible0 = pty_cursor_visible(p);

        pty_send(p, PTY_KEY_CTRL_C);
        ASSERT_TRUE(pty_wait(p, question_shown, nullptr, PTY_WAIT));
        pty_send(p, "k");
        ASSERT_TRUE(pty_wait_text(p, c.shown, PTY_WAIT));
        pty_pump(p, 100);
        for (int r = 0; r < 25; r++) {
            SCOPED_TRACE(testing::Message() << "row " << r);
            EXPECT_EQ(pty_row(p, r), before[r]);
        }
        int row, col;
        pty_cursor(p, &row, &col);
        EXPECT_EQ(pty_cursor_visible(p), visible0);
        if (visible0) { // a hidden cursor rests wherever the last cell went out
            EXPECT_EQ(row, row0);
            EXPECT_EQ(col, col0);
        }

        pty_send(p, c.go_on);
        if (c.then_shown != nullptr) {
            EXPECT_TRUE(pty_wait_text(p, c.then_shown, PTY_WAIT));
        } else { // the field editor's Down moves to the next field
            pty_pump(p, 200);
            pty_cursor(p, &row, &col);
            EXPECT_NE(row, row0);
        }
        pty_free(p);
    }
}
