// The real binary with arguments, started from a shell in a pseudo-terminal.
#include <cstdio>
#include <gtest/gtest.h>
#include <string>
#include <sys/wait.h>

#include "tests/e2e/pty_harness.h"

// zorvik NAME: after the title's key, the replay of NAME.dat as if picked (the file's own
// spelling shown), its report written, then the main menu; the status of X is 0.
TEST(CliE2e, NamedBatchFileIsReplayedAfterTheTitle)
{
    Pty *p = pty_start_shell(nullptr);
    ASSERT_NE(p, nullptr);
    std::string dir = pty_dir(p);
    FILE *f = std::fopen((dir + "/Run1.DAT").c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fputs("1\n2\n4\nQ\n", f);
    std::fclose(f);

    ASSERT_TRUE(pty_wait(p, pty_shell_prompt_ready, nullptr, PTY_WAIT));
    ASSERT_EQ(pty_send(p, (std::string("'") + ZORVIK_BIN + "' run1; echo status=$?\r").c_str()), 0);
    ASSERT_TRUE(pty_wait_text(p, "Press a KEY", PTY_WAIT));
    ASSERT_EQ(pty_send(p, " "), 0);
    ASSERT_TRUE(pty_wait_text(p, "The ZORVIK Batch Input file is to be: Run1 .DAT", PTY_WAIT));
    ASSERT_TRUE(pty_wait_text(p, "Press Q to QUIT now", PTY_WAIT));
    ASSERT_EQ(pty_send(p, " "), 0);
    ASSERT_TRUE(pty_wait_text(p, "Detailed Output [Run1.out]", PTY_WAIT));
    const char *steps[][2] = {
        {"\r", "Press Q to QUIT now"},
        {" ", "Press a Key to Display a Data Listing"},
        {" ", "Press a Key to Display a 20-Line Data Histogram"},
        {" ", "LowLimit Freq       Press a Key..."},
    };
    for (const auto &s : steps) {
        ASSERT_EQ(pty_send(p, s[0]), 0);
        ASSERT_TRUE(pty_wait_text(p, s[1], PTY_WAIT)) << s[1];
    }
    ASSERT_EQ(pty_send(p, " "), 0);
    ASSERT_TRUE(pty_wait(p, pty_menu_shown, nullptr, PTY_WAIT));
    ASSERT_EQ(pty_send(p, "x"), 0);
    ASSERT_TRUE(pty_wait_text(p, "status=0", PTY_WAIT));
    EXPECT_EQ(pty_read_file(dir + "/Run1.out")
                  .rfind("Sample Statistics...\nNumber Data Values  =    3.", 0),
              0u);
    pty_free(p);
}
