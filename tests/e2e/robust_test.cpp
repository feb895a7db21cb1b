// Hostile surroundings for the real program: batch files that are not what they seem,
// signals and a too-small terminal at every kind of wait, a burst of pasted keys, and a
// working directory that disappears. Each case checks that the program answers, that the
// terminal is left usable and that what was typed is on disk.
#include <csignal>
#include <cstdio>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "tests/e2e/pty_harness.h"

static std::string
path_in(Pty *p, const char *name)
{
    return std::string(pty_dir(p)) + "/" + name;
}

static void
write_in(Pty *p, const char *name, const char *content)
{
    FILE *f = std::fopen(path_in(p, name).c_str(), "w");
    ASSERT_NE(f, nullptr) << name;
    std::fputs(content, f);
    std::fclose(f);
}

static void
expect_terminal_restored(Pty *p)
{
    EXPECT_TRUE(pty_modes_restored(p));
    EXPECT_TRUE(pty_cursor_visible(p));
    EXPECT_FALSE(pty_altscreen(p));
}

static void
put_nothing(const char *)
{}

static void
put_fifo(const char *path)
{
    ASSERT_EQ(mkfifo(path, 0644), 0);
}

static void
put_zero_link(const char *path)
{
    ASSERT_EQ(symlink("/dev/zero", path), 0);
}

static void
put_directory(const char *path)
{
    ASSERT_EQ(mkdir(path, 0755), 0);
}

// Only regular files are offered; whatever stands under a listed name by the time it is
// opened, a FIFO that would block the open or a device that never ends, is refused with
// the message and the keyboard set-up follows.
TEST(RobustE2e, BatchFileThatIsNoPlainFileIsRefused)
{
    struct Case {
        const char *what;
        void (*replace)(const char *path); // puts something else under GOOD.DAT
    };
    static const Case cases[] = {
        {"removed", put_nothing},
        {"a FIFO", put_fifo},
        {"a link to /dev/zero", put_zero_link},
        {"a directory", put_directory},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Pty *p = pty_start_at_menu(nullptr);
        ASSERT_NE(p, nullptr);
        write_in(p, "GOOD.DAT", "1\n2\nQ\n");
        ASSERT_EQ(mkfifo(path_in(p, "fifo.dat").c_str(), 0644), 0);
        ASSERT_EQ(symlink("/dev/zero", path_in(p, "zero.dat").c_str()), 0);
        ASSERT_EQ(symlink("nowhere", path_in(p, "gone.dat").c_str()), 0);
        ASSERT_EQ(mkdir(path_in(p, "dir.dat").c_str(), 0755), 0);

        static const PtyStep to_list[] = {
            {"choice -->", "a"}, {"key now -->", "b"}, {nullptr, nullptr}};
        ASSERT_NO_FATAL_FAILURE(pty_walk(p, to_list));
        ASSERT_TRUE(pty_wait_text_at(p, 8, 9, "GOOD", PTY_WAIT));
        EXPECT_EQ(pty_cell(p, 9, 8).cp437, 0xC8); // one name: the box closes under it
        int row, col;
        for (const char *other : {"fifo", "zero", "gone", "dir"})
            EXPECT_FALSE(pty_find(p, other, &row, &col)) << other;

        std::string good = path_in(p, "GOOD.DAT");
        unlink(good.c_str());
        ASSERT_NO_FATAL_FAILURE(c.replace(good.c_str()));
        ASSERT_EQ(pty_send(p, PTY_KEY_ENTER), 0);
        ASSERT_TRUE(pty_wait_text(p, "Cannot read .DAT file: GOOD.dat", PTY_WAIT));
        ASSERT_EQ(pty_send(p, " "), 0);
        EXPECT_TRUE(pty_wait_text(p, "Keyboard Input [GOOD.dat] :", PTY_WAIT));

        rmdir(good.c_str());
        rmdir(path_in(p, "dir.dat").c_str());
        pty_free(p);
    }
}

// A termination signal at any kind of wait ends the program with the terminal back in
// its own modes, and every observation typed before it is in the recording.
TEST(RobustE2e, SignalAtAnyWaitRestoresTheTerminalAndKeepsTypedValues)
{
    struct Case {
        const char *what;
        const PtyStep *lead; // walked first, or nullptr
        PtyStep steps[6];
        int sig;
        const char *recording; // what r.dat holds afterwards, or nullptr
    };
    static const Case cases[] = {
        {"pick-list",
         nullptr,
         {{"choice -->", "a"}, {"key now -->", "b"}, {"FileNames", ""}, {nullptr, nullptr}},
         SIGTERM,
         nullptr},
        {"half-typed observation",
         PTY_TO_OBSERVATIONS,
         {{"Observation 0 :", "1.5\r"},
          {"Observation 1 :", "2.25\r"},
          {"Observation 2 :", "7"},
          {"Observation 2 : 7", ""},
          {nullptr, nullptr}},
         SIGHUP,
         "      1.5\n     2.25\n"},
        {"worksheet field",
         nullptr,
         {{"choice -->", "c"}, {"  Zorvik Spreadsheet ", "4"}, {nullptr, nullptr}},
         SIGTERM,
         nullptr},
        {"Ctrl-C question",
         nullptr,
         {{"choice -->", PTY_KEY_CTRL_C}, {"any other key to Continue...", ""}, {nullptr, nullptr}},
         SIGHUP,
         nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Pty *p = pty_start_at_menu(nullptr);
        ASSERT_NE(p, nullptr);
        write_in(p, "RUN1.DAT", "1\nQ\n");
        if (c.lead != nullptr) {
            ASSERT_NO_FATAL_FAILURE(pty_walk(p, c.lead));
        }
        ASSERT_NO_FATAL_FAILURE(pty_walk(p, c.steps));
        pty_pump(p, 100); // the last key has been taken
        pty_signal(p, c.sig);
        int status = -1;
        ASSERT_TRUE(pty_wait_exit(p, PTY_WAIT, &status));
        EXPECT_TRUE((WIFSIGNALED(status) && WTERMSIG(status) == c.sig) ||
                    (WIFEXITED(status) && WEXITSTATUS(status) != 0))
            << "status " << status;
        expect_terminal_restored(p);
        if (c.recording != nullptr) {
            EXPECT_EQ(pty_file(p, "r.dat"), c.recording);
        }
        pty_free(p);
    }
}

// Keys arrive far faster than the screen is drawn when a list of values is pasted; every
// one of them must reach its prompt, in order.
TEST(RobustE2e, PastedObservationsAreAllRecorded)
{
    Pty *p = pty_start_at_menu(nullptr);
    ASSERT_NE(p, nullptr);
    ASSERT_NO_FATAL_FAILURE(pty_walk(p, PTY_TO_OBSERVATIONS));
    ASSERT_TRUE(pty_wait_text(p, "Observation 0 :", PTY_WAIT));

    std::string paste, want;
    char line[32];
    for (int i = 1; i <= 300; i++) {
        std::snprintf(line, sizeof line, "%d\r", i * 7);
        paste += line;
        std::snprintf(line, sizeof line, "%9d\n", i * 7);
        want += line;
    }
    paste += "q\r";
    want += "Q\n";
    ASSERT_EQ(pty_send(p, paste.c_str()), 0);
    ASSERT_TRUE(pty_wait_text(p, "Press a Key to Display a Data Listing...", PTY_WAIT));
    EXPECT_EQ(pty_file(p, "r.dat"), want);
    pty_free(p);
}

namespace {
struct Screen {
    std::string text[25];
    int cur_row, cur_col;
    bool cur_visible;
};
} // namespace

static Screen
screen_of(Pty *p)
{
    Screen s;
    for (int r = 0; r < 25; r++)
        s.text[r] = pty_row(p, r);
    pty_cursor(p, &s.cur_row, &s.cur_col);
    s.cur_visible = pty_cursor_visible(p);
    return s;
}

static bool
screen_back(Pty *p, void *arg)
{
    const Screen *want = static_cast<const Screen *>(arg);
    for (int r = 0; r < 25; r++)
        if (pty_row(p, r) != want->text[r]) return false;
    if (pty_cursor_visible(p) != want->cur_visible) return false;
    if (!want->cur_visible) return true; // a hidden cursor rests wherever the last cell went
    int row, col;
    pty_cursor(p, &row, &col);
    return row == want->cur_row && col == want->cur_col;
}

// A terminal made too small in the middle of any screen gets the message; made big again
// it shows that screen exactly as it was, and the wait goes on with the next key.
TEST(RobustE2e, TinyTerminalAndBackRestoresTheScreen)
{
    struct Case {
        const char *what;
        const PtyStep *lead; // walked first, or nullptr
        PtyStep steps[10];
        const char *go_on;      // a key for the restored wait
        const char *then_shown; // what it leads to
    };
    static const Case cases[] = {
        {"pick-list",
         nullptr,
         {{"choice -->", "a"}, {"key now -->", "b"}, {"FileNames", ""}, {nullptr, nullptr}},
         PTY_KEY_ENTER,
         "The ZORVIK Batch Input file is to be: RUN1 .DAT"},
        {"observation prompt",
         PTY_TO_OBSERVATIONS,
         {{"Observation 0 :", "12"}, {"Observation 0 : 12", ""}, {nullptr, nullptr}},
         "5\r",
         "Input Value =       125"},
        {"worksheet",
         nullptr,
         {{"choice -->", "c"}, {"  Zorvik Spreadsheet ", PTY_KEY_RIGHT}, {nullptr, nullptr}},
         PTY_KEY_ESC,
         "choice -->"},
        {"histogram",
         nullptr,
         {{"choice -->", "a"},
          {"key now -->", "b"},
          {"FileNames", "\r"},
          {"Other Key to Continue...", " "},
          {"Detailed Output [RUN1.out] :", "\r"},
          {"Other Key to Continue...", " "},
          {"Data Listing...", " "},
          {"20-Line Data Histogram...", " "},
          {"LowLimit Freq       Press a Key...", ""},
          {nullptr, nullptr}},
         " ",
         "choice -->"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Pty *p = pty_start_at_menu(nullptr);
        ASSERT_NE(p, nullptr);
        write_in(p, "RUN1.DAT", "1\n2\n3\nQ\n");
        if (c.lead != nullptr) {
            ASSERT_NO_FATAL_FAILURE(pty_walk(p, c.lead));
        }
        ASSERT_NO_FATAL_FAILURE(pty_walk(p, c.steps));
        pty_pump(p, 200); // the screen is drawn and waits
        Screen before = screen_of(p);

        pty_resize(p, 6, 40);
        ASSERT_TRUE(pty_wait_text(p, "needs a terminal of at least 80 x", PTY_WAIT));
        pty_resize(p, 25, 80);
        EXPECT_TRUE(pty_wait(p, screen_back, &before, PTY_WAIT));
        ASSERT_EQ(pty_send(p, c.go_on), 0);
        EXPECT_TRUE(pty_wait_text(p, c.then_shown, PTY_WAIT));
        pty_free(p);
    }
}

// The working directory is removed under the running program: the picker finds nothing,
// both files fall back and fail with their messages, the sample is still analysed, and
// the exit reminds of no file that does not exist.
TEST(RobustE2e, VanishedWorkingDirectory)
{
    Pty *p = pty_start_at_menu(nullptr);
    ASSERT_NE(p, nullptr);
    ASSERT_EQ(rmdir(pty_dir(p)), 0);
    static const PtyStep steps[] = {
        {"choice -->", "a"},
        {"key now -->", "b"},
        {"No Files Found with .EXT =", " "},
        {"Other Key to Continue...", " "},
        {"Keyboard Input [keyboard] :", "run1\r"},
        {"Cannot open default Keyboard file : zorvik.dat.", ""},
        {"Detailed Output [run1.out] :", "\r"},
        {"Cannot write to Output filename : zorvik.out", ""},
        {"Other Key to Continue...", " "},
        {"[Y|n] ? :", "\r"},
        {"Observation 0 :", "4\r"},
        {"Observation 1 :", "6\r"},
        {"Observation 2 :", "q\r"},
        {"Data Listing...", " "},
        {"Data Standard Deviation =         1", ""},
        {"20-Line Data Histogram...", " "},
        {"LowLimit Freq       Press a Key...", " "},
        {"choice -->", "x"},
        {nullptr, nullptr},
    };
    ASSERT_NO_FATAL_FAILURE(pty_walk(p, steps));
    int status = -1;
    ASSERT_TRUE(pty_wait_exit(p, PTY_WAIT, &status));
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    int row, col;
    EXPECT_TRUE(pty_find(p, "REMINDER(S) :", &row, &col));
    EXPECT_FALSE(pty_find(p, "ZORVIK created a Batch Input file", &row, &col));
    EXPECT_FALSE(pty_find(p, "The last output file created by ZORVIK", &row, &col));
    expect_terminal_restored(p);
    pty_free(p);
}

// A batch file of gigabytes (all zero bytes, no line a number) takes long to read; the
// program still answers a termination signal at once while it reads.
TEST(RobustE2e, HugeBatchFileStillAnswersSignals)
{
    Pty *p = pty_start_at_menu(nullptr);
    ASSERT_NE(p, nullptr);
    FILE *f = std::fopen(path_in(p, "BIG.DAT").c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fclose(f);
    ASSERT_EQ(truncate(path_in(p, "BIG.DAT").c_str(), 4L << 30), 0); // sparse: no disk used
    static const PtyStep steps[] = {
        {"choice -->", "a"},
        {"key now -->", "b"},
        {"FileNames", "\r"},
        {"Other Key to Continue...", " "},
        {"Detailed Output [BIG.out] :", "\r"},
        {"The ZORVIK Output file is to be: BIG.out", " "},
        {nullptr, nullptr},
    };
    ASSERT_NO_FATAL_FAILURE(pty_walk(p, steps));
    ASSERT_TRUE(pty_wait_text(p, "Process Data Analyses", PTY_WAIT));
    pty_signal(p, SIGTERM);
    int status = -1;
    ASSERT_TRUE(pty_wait_exit(p, 2000, &status)) << "still reading after SIGTERM";
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << "status " << status;
    expect_terminal_restored(p);
    pty_free(p);
}

// A recording or report name that is a symbolic link is not followed: what it points to
// stays as it was, and the fallback name is taken.
TEST(RobustE2e, LinkedRecordingNameIsNotFollowed)
{
    Pty *p = pty_start_at_menu(nullptr);
    ASSERT_NE(p, nullptr);
    write_in(p, "precious.txt", "keep me\n");
    ASSERT_EQ(symlink("precious.txt", path_in(p, "h.dat").c_str()), 0);
    static const PtyStep steps[] = {
        {"choice -->", "a"},
        {"key now -->", "k"},
        {"Keyboard Input [<<none>>] :", "h\r"},
        {"...using default Keyboard file name : zorvik.dat.", "\r"},
        {nullptr, nullptr},
    };
    ASSERT_NO_FATAL_FAILURE(pty_walk(p, steps));
    EXPECT_TRUE(pty_wait_text(p, "Cannot write to Keyboard save file : h.dat", PTY_WAIT));
    EXPECT_EQ(pty_file(p, "precious.txt"), "keep me\n");
    EXPECT_EQ(pty_file(p, "zorvik.dat"), "");
    pty_free(p);
}

// A terminating signal while the program ends: the reminders are on their way to a
// terminal too slow to take them (its queue is full), the keyboard is no longer read, and
// the signal still ends the program by itself, with the terminal restored.
TEST(RobustE2e, SignalDuringTheExitRemindersEndsByIt)
{
    for (int sig : {SIGTERM, SIGHUP, SIGUSR1}) {
        SCOPED_TRACE(testing::Message() << "signal " << sig);
        Pty *p = pty_start_at_menu(nullptr);
        ASSERT_NE(p, nullptr);
        pty_pump(p, 100); // the menu is all out: the queue holds only what comes next
        ASSERT_GT(pty_fill_output(p), 0);
        ASSERT_EQ(pty_send(p, "x"), 0);
        ASSERT_TRUE(pty_wait_blocked_write(p, PTY_WAIT))
            << "the last screen never waited for the terminal (is /proc/PID/syscall readable?)";
        pty_signal(p, sig);
        int status = -1;
        ASSERT_TRUE(pty_wait_exit(p, PTY_WAIT, &status));
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == sig) << "status " << status;
        EXPECT_TRUE(pty_wait_text(p, "REMINDER(S) :", 0));
        expect_terminal_restored(p);
        pty_free(p);
    }
}
