// The mouse and the paste of a real terminal: reporting switched on only where terminfo
// knows the terminal's mouse and paste and off again at the end, a click sent as the
// terminal's mouse report choosing a menu choice and a worksheet field, and a bracketed
// paste of many numbers entered whole.
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>
#include <sys/wait.h>

#include <gtest/gtest.h>

#include "tests/e2e/pty_harness.h"

// A press and release of the first button on (row, col) from 0, as xterm reports them in
// the SGR form, or in the older X10 form.
static std::string
sgr_click(int row, int col)
{
    char buf[64];
    std::snprintf(buf, sizeof buf, "\033[<0;%d;%dM\033[<0;%d;%dm", col + 1, row + 1, col + 1,
                  row + 1);
    return buf;
}

static std::string
x10_click(int row, int col)
{
    std::string s = "\033[M";
    s += static_cast<char>(32 + 0);
    s += static_cast<char>(32 + col + 1);
    s += static_cast<char>(32 + row + 1);
    s += "\033[M";
    s += static_cast<char>(32 + 3); // the release
    s += static_cast<char>(32 + col + 1);
    s += static_cast<char>(32 + row + 1);
    return s;
}

namespace {
struct ModeCase {
    const char *term;
    const char *mouse_on, *mouse_off; // nullptr: no mouse reporting at all
    const char *paste_on, *paste_off;
};
} // namespace

static constexpr ModeCase mode_cases[] = {
    {"xterm-256color", "\033[?1006;1000h", "\033[?1006;1000l", "\033[?2004h", "\033[?2004l"},
    {"tmux-256color", "\033[?1000h\033[?1006h", "\033[?1006l\033[?1000l", "\033[?2004h",
     "\033[?2004l"},
    {"screen", "\033[?1000h\033[?1006h", "\033[?1006l\033[?1000l", nullptr, nullptr},
    {"vt100", nullptr, nullptr, nullptr, nullptr},
};

// Switched on at the start, off before the program ends: the shell after it gets no
// reports. A vt100 is sent neither.
TEST(PointerE2e, MouseAndPasteOnlyWhereTheTerminalHasThemAndOffAtTheEnd)
{
    for (const ModeCase &c : mode_cases) {
        SCOPED_TRACE(c.term);
        PtyOptions o = {c.term, nullptr, nullptr, 0, 0};
        Pty *p = pty_start_at_menu(&o);
        ASSERT_NE(p, nullptr);
        ASSERT_EQ(pty_send(p, "x"), 0);
        int status;
        ASSERT_TRUE(pty_wait_exit(p, PTY_WAIT, &status));
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        const std::string &out = pty_output(p);
        const struct {
            const char *on, *off, *any;
        } modes[] = {{c.mouse_on, c.mouse_off, "\033[?100"},
                     {c.paste_on, c.paste_off, "\033[?2004"}};
        for (const auto &m : modes) {
            if (m.on == nullptr) {
                EXPECT_EQ(out.find(m.any), std::string::npos) << m.any + 1;
                continue;
            }
            size_t on = out.find(m.on), off = out.rfind(m.off);
            ASSERT_NE(on, std::string::npos) << m.on + 1;
            ASSERT_NE(off, std::string::npos) << m.off + 1;
            EXPECT_LT(on, off);
            EXPECT_EQ(out.find(m.on, on + 1), std::string::npos); // no second switch on
        }
        EXPECT_TRUE(pty_modes_restored(p));
        pty_free(p);
    }
}

// Every way out gives the terminal its mouse and paste back: a stop (and going on takes
// them again), the end by a signal, a crash.
TEST(PointerE2e, MouseAndPasteOffOnEveryWayOut)
{
    for (int sig : {SIGTSTP, SIGTERM, SIGSEGV}) {
        SCOPED_TRACE(testing::Message() << "signal " << sig);
        Pty *p = pty_start_at_menu(nullptr);
        ASSERT_NE(p, nullptr);
        size_t before = pty_output(p).size();
        pty_signal(p, sig);
        PtySought off = {before, "\033[?1006l\033[?1000l\033[?2004l"};
        ASSERT_TRUE(pty_wait(p, pty_output_has, &off, PTY_WAIT));
        if (sig == SIGTSTP) {
            pty_signal(p, SIGCONT);
            PtySought on = {off.from, "\033[?1000h\033[?1006h\033[?2004h"};
            EXPECT_TRUE(pty_wait(p, pty_output_has, &on, PTY_WAIT));
        } else {
            int status = -1;
            ASSERT_TRUE(pty_wait_exit(p, PTY_WAIT, &status));
            EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == sig) << "status " << status;
        }
        pty_free(p);
    }
}

// A click on "C = Capability Calculations" opens the worksheet as C does; a click on the
// alpha field moves the cursor there; a click on the help box closes it.
TEST(PointerE2e, AMouseReportChoosesAndMoves)
{
    const struct {
        const char *term;
        std::string (*click)(int row, int col);
    } cases[] = {{"xterm-256color", sgr_click}, {"screen", x10_click}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.term);
        PtyOptions o = {c.term, nullptr, nullptr, 0, 0};
        Pty *p = pty_start_at_menu(&o);
        ASSERT_NE(p, nullptr);
        int row, col;
        ASSERT_TRUE(pty_find(p, "C = Capability", &row, &col));
        ASSERT_EQ(pty_send(p, c.click(row, col + 6).c_str()), 0);
        ASSERT_TRUE(pty_wait_text(p, "Desired Alpha Level", PTY_WAIT));
        // The cursor waits on the lower limit's units digit; a click on alpha's field.
        ASSERT_EQ(pty_send(p, c.click(12, 66).c_str()), 0);
        bool moved = pty_wait(
            p,
            [](Pty *q, void *) {
                int r, k;
                pty_cursor(q, &r, &k);
                return r == 12 && k == 66;
            },
            nullptr, PTY_WAIT);
        EXPECT_TRUE(moved);
        ASSERT_EQ(pty_send(p, PTY_KEY_F1), 0);
        ASSERT_TRUE(pty_wait_text(p, "Any key goes back", PTY_WAIT));
        ASSERT_TRUE(pty_find(p, "Any key goes back", &row, &col));
        ASSERT_EQ(pty_send(p, c.click(row, col).c_str()), 0);
        EXPECT_TRUE(pty_wait_text_gone(p, "Any key goes back", PTY_WAIT));
        ASSERT_EQ(pty_send(p, "\033"), 0);
        ASSERT_TRUE(pty_wait(p, pty_menu_shown, nullptr, PTY_WAIT));
        ASSERT_EQ(pty_send(p, "x"), 0);
        int status;
        ASSERT_TRUE(pty_wait_exit(p, PTY_WAIT, &status));
        pty_free(p);
    }
}

// 1100 numbers pasted at "Observation 0", with the line breaks of several systems and
// control characters among them: every value reaches the recording, in order, and the
// Q at the end of the paste ends the entry.
TEST(PointerE2e, ABracketedPasteOf1100NumbersIsEnteredWhole)
{
    Pty *p = pty_start_at_menu(nullptr);
    ASSERT_NE(p, nullptr);
    ASSERT_NO_FATAL_FAILURE(pty_walk(p, PTY_TO_OBSERVATIONS));
    ASSERT_TRUE(pty_wait_text(p, "Observation 0 :", PTY_WAIT));

    constexpr int N = 1100;
    std::string paste = "\033[200~", want;
    for (int i = 0; i < N; i++) {
        char num[32], line[32];
        std::snprintf(num, sizeof num, "%.3f", 40.0 + (i * 37 % 1000) * 0.017);
        std::snprintf(line, sizeof line, "%9.7g\n", 40.0 + (i * 37 % 1000) * 0.017);
        want += line;
        if (i % 11 == 5) paste += '\x01'; // a control character is dropped
        paste += num[0];
        if (i % 7 == 3) paste += '\t'; // a tab inside a number too
        paste += num + 1;
        paste += i % 3 == 0 ? "\r\n" : i % 3 == 1 ? "\n" : "\r";
    }
    paste += "q\n\033[201~";
    want += "Q\n";
    // In pieces, reading the screen between them, as a terminal writes a long paste.
    for (size_t at = 0; at < paste.size(); at += 512) {
        ASSERT_EQ(pty_send(p, paste.substr(at, 512).c_str()), 0);
        pty_pump(p, 1);
    }
    ASSERT_TRUE(pty_wait_text(p, "Press a Key to Display a Data Listing...", 60000));
    EXPECT_EQ(pty_file(p, "r.dat"), want);
    ASSERT_EQ(pty_send(p, " "), 0);
    ASSERT_TRUE(pty_wait_text(p, "Number of Data Values   = 1100", PTY_WAIT));
    pty_free(p);
}
