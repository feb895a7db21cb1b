// The real program under a file-size limit, the way `ulimit -f` sets one: the write that
// crosses it fails (the program ignores SIGXFSZ), the box tells so, the terminal stays the
// program's, and the files keep whole lines only, which a second run replays.
#include <cstdlib>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "tests/e2e/pty_harness.h"

// Starts the program in dir with the file-size limit given to it alone: the limit is the
// test's only while the child is made, which inherits it.
static Pty *
start_limited(const char *dir, rlim_t limit)
{
    rlimit saved;
    if (getrlimit(RLIMIT_FSIZE, &saved) != 0) return nullptr;
    rlimit lower = saved;
    lower.rlim_cur = limit;
    if (setrlimit(RLIMIT_FSIZE, &lower) != 0) return nullptr;
    PtyOptions opt = {nullptr, nullptr, dir, 0, 0};
    Pty *p = pty_start_at_menu(&opt);
    setrlimit(RLIMIT_FSIZE, &saved);
    return p;
}

TEST(FilesE2e, AFileSizeLimitLeavesWholeLinesThatReplay)
{
    char dir[] = "/tmp/zorvik-e2e-limit-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    const std::string rec = std::string(dir) + "/r.dat", rep = std::string(dir) + "/r.out";

    // 25 bytes: two recorded values fit, the third does not; nor does the report section.
    Pty *p = start_limited(dir, 25);
    ASSERT_NE(p, nullptr);
    static const PtyStep typed[] = {
        {"choice -->", "a"},
        {"key now -->", "k"},
        {"Keyboard Input [<<none>>] :", "r\r"},
        {"Detailed Output [r.out] :", "\r"},
        {"The ZORVIK Output file is to be: r.out", " "},
        {"[Y|n] ? :", "\r"},
        {"Observation 0 :", "12.5\r"},
        {"Observation 1 :", "3\r"},
        {"Observation 2 :", "1e3\r"},
        {nullptr, nullptr},
    };
    ASSERT_NO_FATAL_FAILURE(pty_walk(p, typed));
    ASSERT_TRUE(pty_wait_text(p, "Cannot write to r.dat: File too large.", PTY_WAIT));
    EXPECT_TRUE(
        pty_wait_text(p, "The file holds the values up to this point, in whole lines.", PTY_WAIT));
    EXPECT_TRUE(pty_modes_raw(p));
    EXPECT_EQ(pty_read_file(rec), "     12.5\n        3\n");
    static const PtyStep rest[] = {
        {"Nothing more is written to it...Press a Key.", " "},
        {"Observation 3 :", "q\r"},
        {"Press a Key to Display a Data Listing...", " "},
        {"Press a Key to Display a 20-Line Data Histogram...", " "},
        {"Cannot write to r.out: File too large.", " "},
        {"LowLimit Freq       Press a Key...", " "},
        {"choice -->", "x"},
        {nullptr, nullptr},
    };
    ASSERT_NO_FATAL_FAILURE(pty_walk(p, rest));
    int status;
    ASSERT_TRUE(pty_wait_exit(p, PTY_WAIT, &status));
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_TRUE(pty_modes_restored(p));
    pty_free(p);
    EXPECT_EQ(pty_read_file(rec), "     12.5\n        3\n");
    EXPECT_EQ(pty_read_file(rep), "Sample Statistics...\n");

    // Without the limit, a replay of the recording reads the two values it holds.
    PtyOptions opt = {nullptr, nullptr, dir, 0, 0};
    p = pty_start_at_menu(&opt);
    ASSERT_NE(p, nullptr);
    static const PtyStep replay[] = {
        {"choice -->", "a"},
        {"key now -->", "b"},
        {"FileNames", "\r"},
        {"Other Key to Continue...", " "},
        {"Detailed Output [r.out] :", "\r"},
        {"The ZORVIK Output file is to be: r.out", " "},
        {"The batch file ended without a Q line.", ""},
        {"Press a Key to Display a Data Listing...", " "},
        {nullptr, nullptr},
    };
    ASSERT_NO_FATAL_FAILURE(pty_walk(p, replay));
    EXPECT_TRUE(pty_wait_text(p, "Number of Data Values   =    2", PTY_WAIT));
    EXPECT_TRUE(pty_wait_text(p, "Maximum Data Value      =      12.5", PTY_WAIT));
    EXPECT_TRUE(pty_wait_text(p, "Minimum Data Value      =         3", PTY_WAIT));
    pty_free(p);
    std::system((std::string("rm -rf '") + dir + "'").c_str());
}
