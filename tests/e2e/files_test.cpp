// The real program under a file-size limit, the way `ulimit -f` sets one: the write that
// crosses it fails (the program ignores SIGXFSZ), the box tells so, the terminal stays the
// program's, and the files keep whole lines only, which a second run replays.
#include <cstdlib>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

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
    ASSERT_NO_FATAL_FAILURE(pty_walk(p, PTY_TO_OBSERVATIONS));
    static const PtyStep typed[] = {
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

// The numbers of the data listing, in order: the rows between the dialogue above it and
// the blank line before "Number of Data Values", the window's frame left out.
static std::vector<std::string>
listed_values(Pty *p)
{
    int count_row, col;
    if (!pty_find(p, "Number of Data Values", &count_row, &col)) return {};
    std::vector<std::vector<std::string>> rows;
    for (int row = count_row - 2; row > 0; row--) {
        std::string text = pty_row(p, row).substr(1, 78);
        std::vector<std::string> words;
        size_t at = 0;
        while ((at = text.find_first_not_of(' ', at)) != std::string::npos) {
            size_t end = text.find(' ', at);
            words.push_back(text.substr(at, end - at));
            at = end;
        }
        bool numbers = !words.empty();
        for (const std::string &w : words)
            numbers = numbers && w.find_first_not_of("0123456789.-+e") == std::string::npos;
        if (!numbers) break;
        rows.insert(rows.begin(), words);
    }
    std::vector<std::string> values;
    for (const std::vector<std::string> &r : rows)
        values.insert(values.end(), r.begin(), r.end());
    return values;
}

// Observations typed in one burst run into the limit: the box must be seen, so the rest
// of the burst is dropped rather than closing it, and no value loses its first digit.
// The report's box later drops the second of two quick keys the same way.
TEST(FilesE2e, TheFailedWriteBoxDropsTheKeysTypedBeforeIt)
{
    char dir[] = "/tmp/zorvik-e2e-ahead-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    // 45 bytes: four recorded values fit, the fifth is cut off.
    Pty *p = start_limited(dir, 45);
    ASSERT_NE(p, nullptr);
    ASSERT_NO_FATAL_FAILURE(pty_walk(p, PTY_TO_OBSERVATIONS));
    static const PtyStep to_entry[] = {
        {"Observation 0 :", "5123456\r6234567\r7345678\r8456789\r9567891\r"
                            "4678912\r3789123\r2891234\rq\r"},
        {"Nothing more is written to it...Press a Key.", ""},
        {nullptr, nullptr},
    };
    ASSERT_NO_FATAL_FAILURE(pty_walk(p, to_entry));
    // The box waits for a key pressed now; the five values after its own are gone.
    pty_pump(p, 300);
    EXPECT_TRUE(pty_wait_text(p, "Nothing more is written to it...Press a Key.", 0));
    EXPECT_EQ(pty_read_file(std::string(dir) + "/r.dat"),
              "  5123456\n  6234567\n  7345678\n  8456789\n");
    static const PtyStep rest[] = {
        {"Nothing more is written to it...Press a Key.", " "},
        {"Observation 5 :", "1234567\rq\r"},
        {"Press a Key to Display a Data Listing...", " "},
        {"Number of Data Values   =    6", ""},
        {nullptr, nullptr},
    };
    ASSERT_NO_FATAL_FAILURE(pty_walk(p, rest));
    const std::vector<std::string> want = {"5123456", "6234567", "7345678",
                                           "8456789", "9567891", "1234567"};
    EXPECT_EQ(listed_values(p), want);
    EXPECT_TRUE(pty_wait_text(p, "Maximum Data Value      =   9567891", PTY_WAIT));
    EXPECT_TRUE(pty_wait_text(p, "Minimum Data Value      =   1234567", PTY_WAIT));

    // Two keys at once at the histogram's prompt: the first shows it, the report's box
    // comes up and drops the second.
    ASSERT_NO_FATAL_FAILURE(pty_at(p, "Press a Key to Display a 20-Line Data Histogram...", "  "));
    ASSERT_TRUE(pty_wait_text(p, "Cannot write to r.out: File too large.", PTY_WAIT));
    pty_pump(p, 300);
    EXPECT_TRUE(pty_wait_text(p, "Cannot write to r.out: File too large.", 0));
    static const PtyStep out[] = {
        {"Nothing more is written to it...Press a Key.", " "},
        {"LowLimit Freq       Press a Key...", " "},
        {"choice -->", "x"},
        {nullptr, nullptr},
    };
    ASSERT_NO_FATAL_FAILURE(pty_walk(p, out));
    int status;
    ASSERT_TRUE(pty_wait_exit(p, PTY_WAIT, &status));
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    pty_free(p);
    std::system((std::string("rm -rf '") + dir + "'").c_str());
}
