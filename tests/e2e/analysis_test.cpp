// The sample-data analysis in a real terminal: typed observations recorded and reported,
// their figures taken up by the worksheet, the reminders at exit; and a batch replay.
#include <cstdio>
#include <string>
#include <sys/wait.h>

#include <gtest/gtest.h>

#include "tests/e2e/pty_harness.h"

static const std::string STARS70(70, '*');

// Follows one session from typing to exit, so later screens show what earlier ones left behind. A
// fatal failure inside a helper returns from that helper alone; without the macro around the calls
// the test would type on into the wrong screen.
TEST(AnalysisE2e, KeyboardSampleThenWorksheetThenExit)
{
    Pty *p = pty_start(nullptr);
    ASSERT_NE(p, nullptr);
    ASSERT_TRUE(pty_wait_text(p, "Press a KEY", PTY_WAIT));
    ASSERT_EQ(pty_send(p, " "), 0);
    ASSERT_TRUE(pty_wait(p, pty_menu_shown, nullptr, PTY_WAIT));

    ASSERT_NO_FATAL_FAILURE(pty_at(p, "choice -->", "a"));
    ASSERT_NO_FATAL_FAILURE(pty_at(p, "Press the   K   or   B   key now -->", "K"));
    ASSERT_NO_FATAL_FAILURE(pty_at(p, "Keyboard Input [<<none>>] :", "run1\r"));
    ASSERT_NO_FATAL_FAILURE(pty_at(p, "Detailed Output [run1.out] :", "\r"));
    ASSERT_NO_FATAL_FAILURE(pty_at(p, "The ZORVIK Output file is to be: run1.out", " "));
    ASSERT_NO_FATAL_FAILURE(pty_at(p, "Show Default Specification Limits [Y|n] ? :", "\r"));
    ASSERT_NO_FATAL_FAILURE(pty_at(p, "Observation 0 :", "12.5\r"));
    ASSERT_NO_FATAL_FAILURE(pty_at(p, "Observation 1 :", "3\r"));
    ASSERT_NO_FATAL_FAILURE(pty_at(p, "Observation 2 :", "q\r"));
    // Every value is on disk while the program waits.
    ASSERT_NO_FATAL_FAILURE(pty_at(p, "Press a Key to Display a Data Listing...", ""));
    // Values stand right-aligned in nine columns, whatever was typed, and the q that ended the
    // entry is recorded as a capital Q.
    EXPECT_EQ(pty_file(p, "run1.dat"), "     12.5\n        3\nQ\n");
    ASSERT_EQ(pty_send(p, " "), 0);
    ASSERT_NO_FATAL_FAILURE(pty_at(p, "Press a Key to Display a 20-Line Data Histogram...", " "));
    ASSERT_TRUE(pty_wait_text(p, "LowLimit Freq       Press a Key...", PTY_WAIT));
    int row, col;
    // The 20 classes span 3 to 12.5, so each is 9.5 / 20 = 0.475 wide and the last starts at 12.5
    // - 0.475 = 12.025. The largest value belongs to that class, not to one past it.
    ASSERT_TRUE(pty_find(p, "   12.025   1 ", &row, &col));
    // The text found is 14 columns long, so the bar starts at col + 14. A count of 1 is the
    // highest here and gets the full 50 stars; the blank after them shows that the bar goes no
    // further.
    EXPECT_EQ(pty_row(p, row).substr(col + 14, 51), std::string(50, '*') + " ");
    // Both values lie 4.75 from the mean, so 4.75 is the deviation with divisor n; with n - 1 it
    // would be about 6.717. The whole file is compared, so an additional section would fail too.
    EXPECT_EQ(pty_file(p, "run1.out"), "Sample Statistics..."
                                       "\nNumber Data Values  =    2."
                                       "\nSample Mean Value   =      7.75."
                                       "\nSample Std.Deviation=      4.75."
                                       "\nMaximum Data Value  =      12.5"
                                       "\nMinimum Data Value  =         3"
                                       "\n" +
                                           STARS70 + "\n\n");
    ASSERT_EQ(pty_send(p, " "), 0);
    ASSERT_TRUE(pty_wait(p, pty_menu_shown, nullptr, PTY_WAIT));

    // The worksheet takes up the sample: its size, mean, deviation and file name.
    ASSERT_EQ(pty_send(p, "c"), 0);
    ASSERT_TRUE(pty_wait_text_at(p, 0, 29, "  Zorvik Spreadsheet ", PTY_WAIT));
    ASSERT_TRUE(pty_wait_text_at(p, 3, 59, "    run1", PTY_WAIT));
    EXPECT_EQ(pty_row(p, 4).substr(59, 4), "   2");
    EXPECT_EQ(pty_row(p, 5).substr(59, 10), "     7.750");
    EXPECT_EQ(pty_row(p, 6).substr(59, 10), "     4.750");
    ASSERT_EQ(pty_send(p, PTY_KEY_ESC), 0);
    ASSERT_TRUE(pty_wait(p, pty_menu_shown, nullptr, PTY_WAIT));

    ASSERT_EQ(pty_send(p, "x"), 0);
    int status = -1;
    ASSERT_TRUE(pty_wait_exit(p, PTY_WAIT, &status));
    // The exit status has a meaning only after a normal exit, so this is asserted first.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_TRUE(pty_find(p, "ZORVIK created a Batch Input file... run1.dat", &row, &col));
    EXPECT_TRUE(pty_find(p, "You can invoke ZORVIK and specify run1 [.dat]", &row, &col));
    EXPECT_TRUE(
        pty_find(p, "The last output file created by ZORVIK was named... run1.out", &row, &col));
    EXPECT_TRUE(pty_find(p, "Use the DOS invocation... TYPE run1.out | MORE", &row, &col));
    // The reminders end with an empty line, which the shell's prompt does not cover.
    ASSERT_TRUE(pty_find(p, "this last part of your ZORVIK run.", &row, &col));
    // row still holds the last reminder's line from the search just above; another search in
    // between would spoil the check. The cursor belongs two rows down: one for that line's end,
    // one for the empty line.
    int crow, ccol;
    pty_cursor(p, &crow, &ccol);
    EXPECT_EQ(crow, row + 2);
    EXPECT_EQ(ccol, 0);
    pty_free(p);
}

TEST(AnalysisE2e, ReplayOfABatchFile)
{
    Pty *p = pty_start(nullptr);
    ASSERT_NE(p, nullptr);
    // The file goes into the session's own directory, so it is written after the start, and it
    // must be there before b brings up the file list.
    std::string path = std::string(pty_dir(p)) + "/Run2.DAT";
    FILE *f = std::fopen(path.c_str(), "w");
    ASSERT_NE(f, nullptr);
    // Three values are to come out of this: the # line is skipped, the text after 2.5 is ignored,
    // leading blanks do no harm, and Q ends the list.
    std::fputs("# two values\n1e-005\n   2.5 mm\n 1.234568e+008\nQ\n", f);
    std::fclose(f);

    ASSERT_TRUE(pty_wait_text(p, "Press a KEY", PTY_WAIT));
    ASSERT_EQ(pty_send(p, " "), 0);
    ASSERT_TRUE(pty_wait(p, pty_menu_shown, nullptr, PTY_WAIT));
    ASSERT_NO_FATAL_FAILURE(pty_at(p, "choice -->", "a"));
    ASSERT_NO_FATAL_FAILURE(pty_at(p, "Press the   K   or   B   key now -->", "b"));
    ASSERT_TRUE(pty_wait_text(p, "FileNames", PTY_WAIT));
    int row, col;
    ASSERT_TRUE(pty_find(p, "Run2", &row, &col));
    EXPECT_EQ(row, 8);
    EXPECT_EQ(col, 9);
    ASSERT_EQ(pty_send(p, "\r"), 0);
    ASSERT_NO_FATAL_FAILURE(pty_at(p, "The ZORVIK Batch Input file is to be: Run2 .DAT", " "));
    ASSERT_NO_FATAL_FAILURE(pty_at(p, "Detailed Output [Run2.out] :", "\r"));
    ASSERT_NO_FATAL_FAILURE(pty_at(p, "The ZORVIK Output file is to be: Run2.out", " "));
    ASSERT_NO_FATAL_FAILURE(pty_at(p, "Press a Key to Display a Data Listing...", " "));
    // The sum 0.00001 + 2.5 + 123456800 is about 123456802.5; a third of it is 41152267.5, printed
    // with seven digits and a three-digit exponent.
    ASSERT_TRUE(pty_wait_text(p, "Data Mean Value         = 4.115227e+007", PTY_WAIT));
    EXPECT_TRUE(pty_find(p, "   1e-005", &row, &col));
    EXPECT_TRUE(pty_find(p, "Number of Data Values   =    3", &row, &col));
    EXPECT_FALSE(pty_find(p, "Observation", &row, &col));
    ASSERT_NO_FATAL_FAILURE(pty_at(p, "Press a Key to Display a 20-Line Data Histogram...", " "));
    ASSERT_NO_FATAL_FAILURE(pty_at(p, "LowLimit Freq       Press a Key...", " "));
    ASSERT_TRUE(pty_wait(p, pty_menu_shown, nullptr, PTY_WAIT));
    std::string report = pty_file(p, "Run2.out");
    // A backward search from position 0 can match only at the start, so this tests how the report
    // begins.
    EXPECT_EQ(report.rfind("Sample Statistics...\nNumber Data Values  =    3."
                           "\nSample Mean Value   = 4.115227e+007.",
                           0),
              0u)
        << report;
    EXPECT_NE(report.find("\nMaximum Data Value  = 1.234568e+008\n"), std::string::npos);
    EXPECT_NE(report.find("\nMinimum Data Value  =    1e-005\n"), std::string::npos);

    // A replay records nothing: only the report is reminded of.
    ASSERT_EQ(pty_send(p, "x"), 0);
    int status = -1;
    ASSERT_TRUE(pty_wait_exit(p, PTY_WAIT, &status));
    EXPECT_TRUE(
        pty_find(p, "The last output file created by ZORVIK was named... Run2.out", &row, &col));
    EXPECT_FALSE(pty_find(p, "ZORVIK created a Batch Input file", &row, &col));
    pty_free(p);
}

// Values typed on in one burst past the full sample: its message must be seen, so the
// rest of the burst is dropped at the prompt after it instead of answering the listing's
// and the histogram's prompts unseen.
TEST(AnalysisE2e, KeysTypedPastAFullSampleWaitAtItsMessage)
{
    Pty *p = pty_start(nullptr);
    ASSERT_NE(p, nullptr);
    ASSERT_TRUE(pty_wait_text(p, "Press a KEY", PTY_WAIT));
    ASSERT_EQ(pty_send(p, " "), 0);
    ASSERT_TRUE(pty_wait(p, pty_menu_shown, nullptr, PTY_WAIT));
    ASSERT_NO_FATAL_FAILURE(pty_walk(p, PTY_TO_OBSERVATIONS));
    std::string burst;
    // This makes 1101 values, one more than the sample takes; the remainder by 97 keeps them to
    // one or two digits.
    for (int i = 0; i < 1101; i++)
        burst += std::to_string(i % 97) + "\r";
    burst += "7\r8\r  "; // typed on: the listing and the histogram would go by unseen
    ASSERT_NO_FATAL_FAILURE(pty_at(p, "Observation 0 :", burst.c_str()));
    ASSERT_TRUE(pty_wait_text(p, "The sample is full at 1100 values", PTY_WAIT));
    // Leaves the program time to go wrong: had it kept the remaining keys, they would have
    // answered the prompts by now. The zero waits below then judge the screen as it stands.
    pty_pump(p, 300);
    EXPECT_TRUE(pty_wait_text(p, "The sample is full at 1100 values", 0));
    EXPECT_TRUE(pty_wait_text(p, "Press a Key to Display a Data Listing...", 0));
    // An empty answer just waits for its text, and the pair of nulls ends the walk.
    static const PtyStep rest[] = {
        {"Press a Key to Display a Data Listing...", " "},
        {"Number of Data Values   = 1100", ""},
        {"Press a Key to Display a 20-Line Data Histogram...", " "},
        {"LowLimit Freq       Press a Key...", " "},
        {"choice -->", "x"},
        {nullptr, nullptr},
    };
    ASSERT_NO_FATAL_FAILURE(pty_walk(p, rest));
    int status;
    ASSERT_TRUE(pty_wait_exit(p, PTY_WAIT, &status));
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    pty_free(p);
}
