/*
 * Drives start-up, the main menu and the ways of leaving the program on a fake platform, and
 * checks the screen cells, console text and exit statuses that result. Keys are queued before the
 * code under test runs, and an idle hook acts when the program waits with none left. Paths that
 * end the process run in a child under EXPECT_EXIT, which passes what it saw back through its exit
 * status and error stream. The other tests call the code directly and read the shared `run` state
 * and screen, which the fixture resets before each test.
 */
#include "app/program.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>

#include "base/keys.h"
#include "state/run_state.h"
#include "stats/gamma.h"
#include "tests/fake_platform.h"
#include "tui/shadow.h"
#include "tui/win.h"
#include "worksheet/compute.h"

namespace {
class Program : public testing::Test {
  protected:
    void SetUp() override
    {
        // The window stack outlives a test, so it is emptied before `run` is overwritten: `run`
        // holds pointers to windows, and the stack must not keep windows of an earlier test.
        while (win_top != nullptr)
            win_destroy(win_top);
        shadow_placement = 0;
        run = RunState{};
        fake_reset();
    }
};
} // namespace

// A cell is 16 bits: the attribute in the high byte, the character in the low one. Within the
// attribute the high digit is the background, so 0x17 is 7 on 1.
static int
attr_at(int row, int col)
{
    return fake_cell(row, col) >> 8;
}

static int
char_at(int row, int col)
{
    return fake_cell(row, col) & 0xFF;
}

// Death tests report what the child saw through its error stream, one row a line, the
// line-drawing characters shown as '#'.
static void
dump_screen()
{
    // The two-digit row number that starts each line is what the death tests' patterns anchor on,
    // such as "24\\|" for the bottom row.
    for (int r = 0; r < 25; r++) {
        std::string t = fake_row_text(r);
        for (char &c : t)
            if (static_cast<unsigned char>(c) < 32 || static_cast<unsigned char>(c) > 126) c = '#';
        std::fprintf(stderr, "%02d|%s|\n", r, t.c_str());
    }
}

static void
dump_console()
{
    std::fputs(fake_console().c_str(), stderr);
}

TEST_F(Program, StartUpLeavesTitleWindowAndShadowedMenu)
{
    // One space answers the key window; the check that no key is left shows that start-up read it.
    fake_type_text(" ");
    program_start();
    EXPECT_EQ(fake_keys_left(), 0);
    // Title window: the whole screen, single line, 7 on 1, its title centred.
    EXPECT_EQ(char_at(0, 0), 218);
    EXPECT_EQ(attr_at(0, 0), 0x17);
    EXPECT_EQ(char_at(24, 79), 217);
    EXPECT_EQ(fake_row_text(0, 28, 23), " Capability Statistics ");
    // The banner was cleared with the key window.
    EXPECT_EQ(fake_row_text(20, 1, 78), std::string(78, ' '));
    // Main menu: double line, 1 on 7, 12 rows by 38 columns from (3, 2).
    EXPECT_EQ(char_at(3, 2), 201);
    // The far corner follows from the size: 3 + 12 - 1 = row 14 and 2 + 38 - 1 = column 39.
    EXPECT_EQ(attr_at(3, 2), 0x71);
    EXPECT_EQ(char_at(14, 39), 188);
    // Its shadow: one row below and two columns right, 8 on 0, characters kept.
    EXPECT_EQ(attr_at(15, 4), 0x08);
    EXPECT_EQ(char_at(15, 4), ' ');
    EXPECT_EQ(char_at(15, 2), ' ');
    EXPECT_EQ(attr_at(15, 41), 0x08);
    EXPECT_EQ(attr_at(4, 40), 0x08);
    // These two cells lie just outside the shadow, which starts at column 4 on row 15 and at row 4
    // in column 40, so they keep the title window's 0x17.
    EXPECT_EQ(attr_at(15, 3), 0x17);
    EXPECT_EQ(attr_at(3, 40), 0x17);
    // The defaults are in place and the worksheet picture is decoded.
    EXPECT_DOUBLE_EQ(run.spec_upper, 100.0);
    EXPECT_EQ(run.sample_size, 10);
    EXPECT_STREQ(run.batch_name, "<<none>>");
    EXPECT_STREQ(run.report_name, "<<none>>");
}

// Status 7 differs from the program's own 0 and 1, so a child that ended before reaching this hook
// cannot pass for one that did.
static void
check_menu_then_leave()
{
    dump_screen();
    std::exit(7);
}

TEST_F(Program, WrongKeysRewriteThePromptLine)
{
    // Each "(.*\n)" skips one dumped row: one between rows 04 and 06, five (07 to 11) between 06
    // and 12.
    EXPECT_EXIT(
        {
            fake_type_text(" z1");
            fake_type(key_code_fn(1));
            fake_type(KEY_CODE_DOWN);
            fake_set_idle_hook(check_menu_then_leave);
            program_main();
        },
        testing::ExitedWithCode(7),
        "04\\|# #           Main Menu +#.*\n"
        "(.*\n)06\\|# #   A = Analyses of Sample Data +#.*\n"
        "(.*\n){5}12\\|# #   Press A C or X -->  +#");
}

TEST_F(Program, MenuPromptBeforeAnyKey)
{
    EXPECT_EXIT(
        {
            fake_type_text(" ");
            fake_set_idle_hook(check_menu_then_leave);
            program_main();
        },
        testing::ExitedWithCode(7), "12\\|# #   choice -->  +#");
}

struct LeaveCase {
    uint16_t key;
    const char *what;
};
// The scan code goes in the high byte and the character in the low one. Alt-X has no character, so
// it must be recognised by its scan code alone.
static const LeaveCase leave_cases[] = {
    {'x' | SC_X << 8, "x"},
    {'X' | SC_X << 8, "Shift-X"},
    {SC_X << 8, "Alt-X"},
};

TEST_F(Program, XInAnyCaseEndsWithTheReminderHeading)
{
    for (const LeaveCase &c : leave_cases) {
        SCOPED_TRACE(c.what);
        // The dump is registered before program_main because that call does not return; the
        // handler runs as the child exits. The pattern is anchored at both ends, so a reminder
        // after the heading would fail it.
        EXPECT_EXIT(
            {
                fake_type_text(" ");
                fake_type(c.key);
                std::atexit(dump_console);
                program_main();
            },
            testing::ExitedWithCode(0), "^\n\n\nREMINDER\\(S\\) :\n$");
    }
}

// `recorded` and `reported` choose the paragraphs. The file line gives the batch name whole, while
// the name to specify loses its extension and stops at eight characters: TESTRUN5.DAT gives
// TESTRUN5, abcdefghijk gives abcdefgh.
struct ReminderCase {
    int recorded, reported;
    const char *batch_name, *report_name;
    const char *want;
};
static const ReminderCase reminder_cases[] = {
    {0, 0, "<<none>>", "<<none>>", "\n\nREMINDER(S) :\n"},
    {1, 0, "RUN1", "x",
     "\n\nREMINDER(S) :\n\nZORVIK created a Batch Input file... RUN1\n"
     "\n\tYou can invoke ZORVIK and specify RUN1 [.dat]"
     "\n\tas Batch History Input file to replay the present session.\n\n"},
    {1, 0, "TESTRUN5.DAT", "x",
     "\n\nREMINDER(S) :\n\nZORVIK created a Batch Input file... TESTRUN5.DAT\n"
     "\n\tYou can invoke ZORVIK and specify TESTRUN5 [.dat]"
     "\n\tas Batch History Input file to replay the present session.\n\n"},
    {1, 0, "abcdefghijk", "x",
     "\n\nREMINDER(S) :\n\nZORVIK created a Batch Input file... abcdefghijk\n"
     "\n\tYou can invoke ZORVIK and specify abcdefgh [.dat]"
     "\n\tas Batch History Input file to replay the present session.\n\n"},
    {0, 1, "<<none>>", "run1.out",
     "\n\nREMINDER(S) :\n\nThe last output file created by ZORVIK was named... run1.out\n"
     "\n\tUse the DOS invocation... TYPE run1.out | MORE"
     "\n\tto review detailed computational results from"
     "\n\tthis last part of your ZORVIK run.\n\n"},
};

TEST_F(Program, RemindersNameTheFilesOfThisRun)
{
    for (const ReminderCase &c : reminder_cases) {
        SCOPED_TRACE(c.batch_name);
        // Empties the console, so that each comparison sees the text of its own case only.
        fake_reset();
        std::strcpy(run.batch_name, c.batch_name);
        std::strcpy(run.report_name, c.report_name);
        write_reminders(c.recorded, c.reported);
        EXPECT_EQ(fake_console(), c.want);
    }
}

TEST_F(Program, FatalErrorShowsItsMessageOnTheBottomLine)
{
    EXPECT_EXIT(
        {
            std::atexit(dump_screen);
            fatal_error("Invalid arguments in routine GAMMP");
        },
        testing::ExitedWithCode(1), "24\\|Invalid arguments in routine GAMMP +\\|");
}

// Start-up points the numeric error hook at fatal_error: a failure of the statistics
// ends the program with its message on the bottom line.
TEST_F(Program, ANumericFailureEndsTheProgram)
{
    // The first argument of 0 is what gammp rejects. The dump is registered ahead of the call,
    // since the failure does not return here.
    EXPECT_EXIT(
        {
            fake_type_text(" ");
            program_start();
            std::atexit(dump_screen);
            gammp(0.0, 1.0);
        },
        testing::ExitedWithCode(1), "24\\|Invalid arguments in routine GAMMP +\\|");
}

TEST_F(Program, LeaveProgramEndsWithItsStatus)
{
    EXPECT_EXIT(leave_program(1), testing::ExitedWithCode(1), "");
    EXPECT_EXIT(leave_program(0), testing::ExitedWithCode(0), "");
}

// One full screen, 25 rows of 80 cells, handed from the first idle hook to the second within the
// same child.
static Cell menu_screen[2000];

static void
compare_with_menu_screen()
{
    int same = std::memcmp(menu_screen, plat_screen, sizeof menu_screen) == 0;
    std::fprintf(stderr, same ? "screen restored\n" : "screen changed\n");
    std::exit(7);
}

// Runs at the menu's first wait. The picture is saved before the interrupt is queued, and the
// second hook is set here so that it fires once both keys are used up and the menu waits again.
static void
remember_menu_screen_then_interrupt()
{
    std::memcpy(menu_screen, plat_screen, sizeof menu_screen);
    fake_type(FAKE_CTRL_C);
    fake_type_text("k");
    fake_set_idle_hook(compare_with_menu_screen);
}

TEST_F(Program, CtrlCAnsweredWithAKeyGoesOnWhereItWas)
{
    EXPECT_EXIT(
        {
            fake_type_text(" ");
            fake_set_idle_hook(remember_menu_screen_then_interrupt);
            program_main();
        },
        testing::ExitedWithCode(7), "screen restored");
}

TEST_F(Program, CtrlCAnsweredWithEscapeEndsWithStatusOne)
{
    // Escape at the question gives status 1, whereas leaving by X gives 0. The question is looked
    // for in the console text, not in the screen cells.
    EXPECT_EXIT(
        {
            fake_type_text(" ");
            fake_type(FAKE_CTRL_C);
            fake_type(KEY_CODE_ESC);
            std::atexit(dump_console);
            program_main();
        },
        testing::ExitedWithCode(1), "Hit the ESCape Key to Quit, any other key to Continue");
}

TEST_F(Program, CtrlCDuringTheKeyWindowIsAskedThere)
{
    // The request comes before the start key: the question takes the next key, and the
    // start-up goes on waiting for its own.
    fake_type(FAKE_CTRL_C);
    // The "k" answers the question and the space after it is the start key; with the space
    // missing, start-up would still be waiting.
    fake_type_text("k ");
    program_start();
    EXPECT_EQ(fake_keys_left(), 0);
    EXPECT_EQ(char_at(3, 2), 201);
}

static std::string box_line;

// The key is typed only when the box waits, because a box that reports a failure drops whatever
// was typed before it appeared.
static void
read_box_then_dismiss()
{
    box_line = fake_row_text(11, 8, 60);
    fake_type_text(" ");
}

TEST_F(Program, TheBoundSectionOnAFullDiskStillGivesTheBound)
{
    run_state_defaults();
    compute_indices();
    // Opening /dev/full succeeds and the failure comes only when data is written out, so the
    // report section is under way before the error shows. Afterwards the stream pointer must be
    // null, and the bound must still be computed.
    run.report_file = std::fopen("/dev/full", "w");
    ASSERT_NE(run.report_file, nullptr);
    std::strcpy(run.report_name, "run1.out");
    fake_set_idle_hook(read_box_then_dismiss);
    compute_cpm_bound();
    EXPECT_EQ(run.report_file, nullptr);
    EXPECT_NEAR(run.cpm_bound, 1.0461967, 1e-6);
    EXPECT_EQ(fake_keys_left(), 0);
}
