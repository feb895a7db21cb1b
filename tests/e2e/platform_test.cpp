// The terminal platform against the system around it: every signal that would end the
// program, a program at rest that must not wake up, a terminal too small to show the
// page, the shell's job control, and a locale whose numbers use a decimal comma.
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <langinfo.h>
#include <locale.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "tests/e2e/pty_harness.h"

// From the main menu to the second observation prompt, one value recorded in r.dat.
static const PtyStep to_second_observation[] = {
    {"choice -->", "a"},
    {"key now -->", "k"},
    {"Keyboard Input [<<none>>] :", "r\r"},
    {"Detailed Output [r.out] :", "\r"},
    {"The ZORVIK Output file is to be: r.out", " "},
    {"[Y|n] ? :", "\r"},
    {"Observation 0 :", "1.5\r"},
    {"Observation 1 :", ""},
    {nullptr, nullptr},
};
static const char *const ONE_VALUE = "      1.5\n";

// The terminal is as the shell needs it: cooked modes, the cursor shown, the plain pen.
static void
expect_terminal_back(Pty *p)
{
    EXPECT_TRUE(pty_modes_restored(p));
    EXPECT_TRUE(pty_cursor_visible(p));
    EXPECT_TRUE(pty_pen_plain(p));
    EXPECT_FALSE(pty_altscreen(p));
}

// ==== Signals ====

// Each signal whose default action ends a process, sent in the middle of data entry:
// the process dies of that very signal, after the recording was closed with every
// value typed and the terminal was given back.
TEST(PlatformE2e, EverySignalThatWouldEndTheProgramGivesTheTerminalBack)
{
    std::vector<int> sigs = {SIGTERM, SIGHUP,  SIGQUIT,   SIGUSR1, SIGUSR2,  SIGALRM,
                             SIGPIPE, SIGXCPU, SIGVTALRM, SIGPROF, SIGPOLL,  SIGSYS,
                             SIGTRAP, SIGABRT, SIGSTKFLT, SIGPWR,  SIGRTMIN, SIGRTMAX};
    for (int sig : sigs) {
        SCOPED_TRACE(testing::Message() << "signal " << sig << " (" << strsignal(sig) << ")");
        Pty *p = pty_start_at_menu(nullptr);
        ASSERT_NE(p, nullptr);
        ASSERT_NO_FATAL_FAILURE(pty_walk(p, to_second_observation));
        ASSERT_EQ(pty_send(p, "2"), 0); // half typed: not in the recording
        ASSERT_TRUE(pty_wait_text(p, "Observation 1 : 2", PTY_WAIT));
        pty_signal(p, sig);
        int status = -1;
        ASSERT_TRUE(pty_wait_exit(p, PTY_WAIT, &status));
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == sig) << "status " << status;
        expect_terminal_back(p);
        EXPECT_EQ(pty_file(p, "r.dat"), ONE_VALUE);
        pty_free(p);
    }
}

// A file-size limit must make the write fail, not end the program, so the signal of that
// limit is ignored: the entry goes on and the next value is recorded.
TEST(PlatformE2e, FileSizeSignalIsIgnored)
{
    Pty *p = pty_start_at_menu(nullptr);
    ASSERT_NE(p, nullptr);
    ASSERT_NO_FATAL_FAILURE(pty_walk(p, to_second_observation));
    pty_signal(p, SIGXFSZ);
    ASSERT_EQ(pty_send(p, "2\r"), 0);
    ASSERT_TRUE(pty_wait_text(p, "Observation 2 :", PTY_WAIT));
    EXPECT_EQ(pty_file(p, "r.dat"), std::string(ONE_VALUE) + "        2\n");
    EXPECT_TRUE(pty_modes_raw(p));
    pty_free(p);
}

// ==== Rest ====

static long
voluntary_switches(pid_t pid)
{
    char path[64];
    std::snprintf(path, sizeof path, "/proc/%d/status", static_cast<int>(pid));
    FILE *f = std::fopen(path, "r");
    if (f == nullptr) return -1;
    long n = -1;
    char line[256];
    while (std::fgets(line, sizeof line, f) != nullptr)
        if (std::sscanf(line, "voluntary_ctxt_switches: %ld", &n) == 1) break;
    std::fclose(f);
    return n;
}

// A program waiting for a key sleeps until one comes: over two seconds at rest it is
// woken at most twice (by nothing of its own), at every kind of wait.
TEST(PlatformE2e, WaitingProgramDoesNotWakeUp)
{
    struct Case {
        const char *what;
        PtyStep steps[8];
        int rows, cols; // the terminal is made this size first, or 0
    };
    static const Case cases[] = {
        {"main menu", {{nullptr, nullptr}}, 0, 0},
        {"worksheet field",
         {{"choice -->", "c"}, {"  Zorvik Spreadsheet ", ""}, {nullptr, nullptr}},
         0,
         0},
        {"pick-list",
         {{"choice -->", "a"}, {"key now -->", "b"}, {"FileNames", ""}, {nullptr, nullptr}},
         0,
         0},
        {"observation prompt",
         {{"choice -->", "a"},
          {"key now -->", "k"},
          {"Keyboard Input [<<none>>] :", "r\r"},
          {"Detailed Output [r.out] :", "\r"},
          {"The ZORVIK Output file is to be: r.out", " "},
          {"[Y|n] ? :", "\r"},
          {"Observation 0 :", ""},
          {nullptr, nullptr}},
         0,
         0},
        {"Ctrl-C question",
         {{"choice -->", PTY_KEY_CTRL_C}, {"any other key to Continue...", ""}, {nullptr, nullptr}},
         0,
         0},
        {"terminal too small", {{nullptr, nullptr}}, 5, 20},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Pty *p = pty_start_at_menu(nullptr);
        ASSERT_NE(p, nullptr);
        FILE *f = std::fopen((std::string(pty_dir(p)) + "/RUN1.DAT").c_str(), "w");
        ASSERT_NE(f, nullptr);
        std::fputs("1\nQ\n", f);
        std::fclose(f);
        ASSERT_NO_FATAL_FAILURE(pty_walk(p, c.steps));
        if (c.rows > 0) {
            pty_resize(p, c.rows, c.cols);
            ASSERT_TRUE(pty_wait_text(p, "ZORVIK needs a", PTY_WAIT));
        }
        pty_pump(p, 300); // the screen is drawn; a lone Escape's wait is long over
        long before = voluntary_switches(pty_pid(p));
        ASSERT_GE(before, 0);
        pty_pump(p, 2000);
        long after = voluntary_switches(pty_pid(p));
        EXPECT_LE(after - before, 2) << "woken " << after - before << " times";
        pty_free(p);
    }
}

// ==== A terminal too small ====

// The message is wrapped at blanks to the width and can be left with q, Escape or
// Ctrl-C: status 1, the terminal given back, the recording closed with what was typed.
// Any other key is dropped.
TEST(PlatformE2e, TooSmallTerminalIsWrappedAtWordsAndCanBeLeft)
{
    struct Case {
        const char *what;
        int rows, cols;
        bool during_entry; // made small at the second observation, else small from start
        const char *key;
        const char *lines[6]; // the screen's rows, up to nullptr; the rest are blank
    };
    static const Case cases[] = {
        {"70 x 20 from the start, q",
         20,
         70,
         false,
         "q",
         {"ZORVIK needs a terminal of at least 80 x 25; this one is 70 x 20.",
          "Please enlarge it. Press q to quit.", nullptr}},
        {"70 x 20 during entry, Ctrl-C",
         20,
         70,
         true,
         PTY_KEY_CTRL_C,
         {"ZORVIK needs a terminal of at least 80 x 25; this one is 70 x 20.",
          "Please enlarge it. Press q to quit.", nullptr}},
        {"20 x 5 during entry, Escape",
         5,
         20,
         true,
         PTY_KEY_ESC,
         {"ZORVIK needs a", "terminal of at least", "80 x 25; this one is", "20 x 5. Please",
          "enlarge it.", nullptr}},
        {"20 x 5 from the start, Q",
         5,
         20,
         false,
         "Q",
         {"ZORVIK needs a", "terminal of at least", "80 x 25; this one is", "20 x 5. Please",
          "enlarge it.", nullptr}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Pty *p;
        if (c.during_entry) {
            p = pty_start_at_menu(nullptr);
            ASSERT_NE(p, nullptr);
            ASSERT_NO_FATAL_FAILURE(pty_walk(p, to_second_observation));
            pty_resize(p, c.rows, c.cols);
        } else {
            PtyOptions opt = {nullptr, nullptr, nullptr, c.rows, c.cols};
            p = pty_start(&opt);
            ASSERT_NE(p, nullptr);
        }
        ASSERT_TRUE(pty_wait_text_at(p, 0, 0, c.lines[0], PTY_WAIT));
        pty_pump(p, 100);
        int row = 0;
        for (; row < c.rows && c.lines[row] != nullptr; row++) {
            std::string want = c.lines[row];
            want.resize(static_cast<size_t>(c.cols), ' ');
            EXPECT_EQ(pty_row(p, row), want) << "row " << row;
        }
        for (; row < c.rows; row++)
            EXPECT_EQ(pty_row(p, row), std::string(static_cast<size_t>(c.cols), ' ')) << row;

        ASSERT_EQ(pty_send(p, "x\r "), 0); // nothing but the three ways out
        pty_pump(p, 200);
        ASSERT_NE(pty_pid(p), 0) << "ended by another key";
        ASSERT_EQ(pty_send(p, c.key), 0);
        int status = -1;
        ASSERT_TRUE(pty_wait_exit(p, PTY_WAIT, &status));
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << "status " << status;
        expect_terminal_back(p);
        if (c.during_entry) {
            EXPECT_EQ(pty_file(p, "r.dat"), ONE_VALUE);
        }
        pty_free(p);
    }
}

// ==== Job control ====

static bool
shell_text_gone(Pty *p, void *)
{
    int row, col;
    return !pty_find(p, "Stopped", &row, &col) && !pty_find(p, PTY_SHELL_PROMPT, &row, &col);
}

// The program the shell runs as its job, or 0.
static pid_t
shell_job(Pty *p)
{
    char path[64];
    int shell = static_cast<int>(pty_pid(p));
    std::snprintf(path, sizeof path, "/proc/%d/task/%d/children", shell, shell);
    FILE *f = std::fopen(path, "r");
    if (f == nullptr) return 0;
    int pid = 0;
    if (std::fscanf(f, "%d", &pid) != 1) pid = 0;
    std::fclose(f);
    return pid;
}

// Stopped in an interactive shell, by Ctrl-Z or by a SIGSTOP that it cannot see coming,
// the program shows the shell's prompt (after Ctrl-Z with the terminal given back);
// fg hands the terminal to the program again, which takes its modes and draws its
// screen over what the shell wrote, and goes on as before.
TEST(PlatformE2e, SuspendAndResumeUnderAShell)
{
    struct Case {
        const char *what;
        bool by_key;     // Ctrl-Z, else SIGSTOP from outside
        bool gives_back; // the program's cursor and pen are back at the prompt
    };
    static constexpr Case cases[] = {
        {"Ctrl-Z", true, true},
        {"SIGSTOP", false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Pty *p = pty_start_shell(nullptr);
        ASSERT_NE(p, nullptr);
        ASSERT_TRUE(pty_wait(p, pty_shell_prompt_ready, nullptr, PTY_WAIT));
        ASSERT_EQ(pty_send(p, (std::string("'") + ZORVIK_BIN + "'\r").c_str()), 0);
        ASSERT_TRUE(pty_wait_text(p, "Press a KEY", PTY_WAIT));
        ASSERT_EQ(pty_send(p, " "), 0);
        ASSERT_TRUE(pty_wait(p, pty_menu_shown, nullptr, PTY_WAIT));

        if (c.by_key) {
            ASSERT_EQ(pty_send(p, "\032"), 0);
        } else {
            pid_t job = shell_job(p);
            ASSERT_GT(job, 0);
            ASSERT_EQ(kill(job, SIGSTOP), 0);
        }
        ASSERT_TRUE(pty_wait_text(p, "Stopped", PTY_WAIT));
        ASSERT_TRUE(pty_wait(p, pty_shell_prompt_ready, nullptr, PTY_WAIT));
        EXPECT_TRUE(pty_modes_restored(p));
        if (c.gives_back) {
            expect_terminal_back(p);
        }

        ASSERT_EQ(pty_send(p, "fg\r"), 0);
        ASSERT_TRUE(pty_wait(p, pty_menu_shown, nullptr, PTY_WAIT));
        ASSERT_TRUE(pty_wait(p, shell_text_gone, nullptr, PTY_WAIT))
            << "the shell's lines are still on the screen";
        pty_pump(p, 50);
        EXPECT_TRUE(pty_modes_raw(p));
        EXPECT_FALSE(pty_cursor_visible(p));
        int row, col;
        EXPECT_TRUE(pty_find(p, "Main Menu", &row, &col));
        EXPECT_EQ(pty_cell(p, 0, 0).cp437, 0xDA); // the title window's corner, drawn again

        ASSERT_EQ(pty_send(p, "x"), 0);
        ASSERT_TRUE(pty_wait_text(p, "REMINDER(S) :", PTY_WAIT));
        ASSERT_TRUE(pty_wait(p, pty_shell_prompt_ready, nullptr, PTY_WAIT));
        ASSERT_EQ(pty_send(p, "exit\r"), 0);
        int status = -1;
        ASSERT_TRUE(pty_wait_exit(p, PTY_WAIT, &status));
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
        pty_free(p);
    }
}

// ==== Locale ====

// The German locale, generated when it is missing and we may; false when it cannot be.
// Asked of `locale -a` first: a process that has looked into the locale archive does not
// see what localedef adds to it later.
static bool
german_locale(const char *name)
{
    bool listed = std::system("locale -a 2>/dev/null | grep -qix 'de_DE.utf-\\?8'") == 0;
    if (!listed && geteuid() == 0 && access("/usr/bin/localedef", X_OK) == 0) {
        int rc = std::system("localedef -i de_DE -f UTF-8 de_DE.UTF-8 >/dev/null 2>&1");
        (void)rc;
    }
    locale_t l = newlocale(LC_ALL_MASK, name, nullptr);
    if (l == nullptr) return false;
    bool comma = std::strcmp(nl_langinfo_l(RADIXCHAR, l), ",") == 0;
    freelocale(l);
    return comma;
}

static const std::string STARS70(70, '*');

// Under a locale whose decimal point is a comma, typed and replayed values are read with
// the point, and the recording, the report, the listing and the worksheet write it.
TEST(PlatformE2e, NumbersKeepThePointUnderADecimalCommaLocale)
{
    const char *de = "de_DE.UTF-8";
    if (!german_locale(de)) GTEST_SKIP() << de << " is not installed and cannot be made here";
    struct Case {
        const char *what;
        PtyStep steps[12];
        const char *report; // its name
    };
    static const Case cases[] = {
        {"typed",
         {{"choice -->", "a"},
          {"key now -->", "k"},
          {"Keyboard Input [<<none>>] :", "run1\r"},
          {"Detailed Output [run1.out] :", "\r"},
          {"The ZORVIK Output file is to be: run1.out", " "},
          {"[Y|n] ? :", "\r"},
          {"Observation 0 :", "12.5\r"},
          {"Observation 1 :", "3\r"},
          {"Observation 2 :", "q\r"},
          {"Data Listing...", " "},
          {nullptr, nullptr}},
         "run1.out"},
        {"replayed",
         {{"choice -->", "a"},
          {"key now -->", "b"},
          {"FileNames", "\r"},
          {"Other Key to Continue...", " "},
          {"Detailed Output [RUN1.out] :", "\r"},
          {"Other Key to Continue...", " "},
          {"Data Listing...", " "},
          {nullptr, nullptr}},
         "RUN1.out"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        PtyOptions opt = {nullptr, de, nullptr, 0, 0};
        Pty *p = pty_start_at_menu(&opt);
        ASSERT_NE(p, nullptr);
        FILE *f = std::fopen((std::string(pty_dir(p)) + "/RUN1.DAT").c_str(), "w");
        ASSERT_NE(f, nullptr);
        std::fputs("12.5\n3\nQ\n", f);
        std::fclose(f);
        ASSERT_NO_FATAL_FAILURE(pty_walk(p, c.steps));
        if (std::strcmp(c.what, "typed") == 0) {
            EXPECT_EQ(pty_file(p, "run1.dat"), "     12.5\n        3\nQ\n");
        }
        ASSERT_TRUE(pty_wait_text(p, "20-Line Data Histogram...", PTY_WAIT));
        int row, col;
        EXPECT_TRUE(pty_find(p, "12.5", &row, &col)) << "the listing";
        ASSERT_EQ(pty_send(p, " "), 0);
        ASSERT_TRUE(pty_wait_text(p, "LowLimit Freq       Press a Key...", PTY_WAIT));
        EXPECT_TRUE(pty_find(p, "   12.025   1 ", &row, &col));
        EXPECT_EQ(pty_file(p, c.report), "Sample Statistics..."
                                         "\nNumber Data Values  =    2."
                                         "\nSample Mean Value   =      7.75."
                                         "\nSample Std.Deviation=      4.75."
                                         "\nMaximum Data Value  =      12.5"
                                         "\nMinimum Data Value  =         3"
                                         "\n" +
                                             STARS70 + "\n\n");
        ASSERT_EQ(pty_send(p, " "), 0);
        ASSERT_TRUE(pty_wait(p, pty_menu_shown, nullptr, PTY_WAIT));

        // The worksheet shows the sample's figures and reads a typed limit.
        ASSERT_EQ(pty_send(p, "c"), 0);
        ASSERT_TRUE(pty_wait_text_at(p, 5, 59, "     7.750", PTY_WAIT));
        EXPECT_EQ(pty_row(p, 6).substr(59, 10), "     4.750");
        ASSERT_EQ(pty_send(p, "2.25\r"), 0);
        EXPECT_TRUE(pty_wait_text_at(p, 4, 10, "    2.250", PTY_WAIT)) << pty_row(p, 4);
        pty_free(p);
    }
}
