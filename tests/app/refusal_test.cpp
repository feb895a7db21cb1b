// Every allocation of the program's screens refused in turn: the start-up and the main
// menu, the sample-data analysis, the batch-file picker, the failed-write box and the
// worksheet. A refusal may cost a window, a box or a line of text, never a value: the
// files and figures come out as in a run that refused nothing, and nothing leaks.
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "app/analysis.h"
#include "shell/cli.h"
#include "app/help.h"
#include "app/picker.h"
#include "app/program.h"
#include "report/report.h"
#include "tests/app/sample_dir.h"
#include "tests/refusal.h"
#include "tests/worksheet/key_script.h"
#include "tests/worksheet/sim_start.h"
#include "tui/kbd.h"
#include "worksheet/compute.h"
#include "worksheet/image.h"
#include "worksheet/nav.h"
#include "worksheet/sheet.h"

namespace {
class Refusals : public SampleDirTest {
  protected:
    void TearDown() override
    {
        refuse_none();
        SampleDirTest::TearDown();
        shadow_placement = 0;
    }
};
} // namespace

// Back to the state the fixture made: no files, the dialogue window alone on the stack.
static void
fresh_pass()
{
    close_all_files();
    std::system("rm -f ./* 2>/dev/null");
    while (win_top != nullptr && win_top != run.screen_win)
        win_destroy(win_top);
    run.data_win = nullptr;
    fake_reset();
    run_state_defaults();
    win_clear(run.screen_win);
    win_set_shadow(1, 8, 0, 0); // as after start-up: every window and box has one
}

static const std::string REPORT_12_5_AND_3 = "Sample Statistics..."
                                             "\nNumber Data Values  =    2."
                                             "\nSample Mean Value   =      7.75."
                                             "\nSample Std.Deviation=      4.75."
                                             "\nMaximum Data Value  =      12.5"
                                             "\nMinimum Data Value  =         3"
                                             "\n" +
                                             std::string(70, '*') + "\n\n";

// A key pressed once the program waits with none left: the boxes that report a failure
// drop what was typed before they appeared and take this one.
static int spaces_typed; // how often the program waited for it

static void
space_when_waiting()
{
    spaces_typed++;
    fake_type_text(" ");
}

// F1 and then Up at an answer line: the help box takes Up to close, and without memory
// for the box the answer line ignores both keys, so the keys after them mean the same.
static void
help_and_up()
{
    fake_type(key_code_fn(1));
    fake_type(KEY_CODE_UP);
}

// Keyboard entry of 12.5 and 3 into run1.dat, with the listing and histogram, and F1
// help at the recording name and at an observation.
static bool
analysis_pass(long n)
{
    SCOPED_TRACE(testing::Message() << "allocation " << n << " refused");
    fresh_pass();
    const long live = mem_live_blocks();
    script("k", {{" \r12.5\r", nullptr}, {"3\rq\r", help_and_up}, {"  ", nullptr}, {" ", nullptr}});
    help_and_up();
    type_keys("run1\r\r");
    refuse_nth(n);
    analyse_sample_data();
    refuse_none();
    EXPECT_EQ(shots.size(), 4u);
    EXPECT_EQ(fake_keys_left(), 0);
    EXPECT_EQ(read_file("run1.dat"), "     12.5\n        3\nQ\n");
    std::fflush(run.report_file);
    EXPECT_EQ(read_file("run1.out"), REPORT_12_5_AND_3);
    EXPECT_EQ(run.sample_size, 2);
    EXPECT_DOUBLE_EQ(run.proc_sigma, 4.75);
    EXPECT_EQ(run.data_win, nullptr);
    EXPECT_EQ(win_top, run.screen_win);
    EXPECT_EQ(stack_fault(), nullptr);
    EXPECT_EQ(page_fault(), nullptr);
    EXPECT_EQ(mem_live_blocks(), live);
    return refusal_made;
}

TEST_F(Refusals, SampleDataAnalysis)
{
    help_install();
    EXPECT_GT(refusal_walk(analysis_pass), 50);
    kbd_set_fkey_hook(1, nullptr);
}

// Down and Enter in the picker over two batch files: the second is chosen, or the name
// store is refused (its message drops both keys and takes the next one, then
// "notfound"), or the pick-list is refused (as Escape: "ESCKEY", no key read).
static bool
picker_pass(long n)
{
    SCOPED_TRACE(testing::Message() << "allocation " << n << " refused");
    fresh_pass();
    write_file("RUN1.DAT", "1\nQ\n");
    write_file("RUN2.DAT", "2\nQ\n");
    const long live = mem_live_blocks();
    fake_type(KEY_CODE_DOWN);
    fake_type(KEY_CODE_ENTER);
    spaces_typed = 0;
    fake_set_idle_hook(space_when_waiting);
    char buf[NAME_LEN] = "dat";
    refuse_nth(n);
    pick_file(buf);
    refuse_none();
    if (std::strcmp(buf, "notfound") == 0) {
        EXPECT_EQ(fake_row_text(10, 10, 40), "Not enough memory to return 20 files !!!");
        EXPECT_EQ(fake_keys_left(), 0);
        EXPECT_EQ(spaces_typed, 1);
    } else if (std::strcmp(buf, "ESCKEY") == 0) {
        EXPECT_EQ(fake_keys_left(), 2);
    } else {
        EXPECT_TRUE(std::strcmp(buf, "RUN1") == 0 || std::strcmp(buf, "RUN2") == 0) << buf;
        EXPECT_EQ(fake_keys_left(), 0);
    }
    EXPECT_EQ(mem_live_blocks(), live);
    return refusal_made;
}

TEST_F(Refusals, BatchFilePicker)
{
    EXPECT_GE(refusal_walk(picker_pass), 5);
}

// No batch file at all: a refused red box still drops the key typed ahead and takes the
// next one.
static bool
not_found_pass(long n)
{
    SCOPED_TRACE(testing::Message() << "allocation " << n << " refused");
    fresh_pass();
    fake_fill_pattern();
    const std::vector<uint16_t> start(plat_screen, plat_screen + SCREEN_CELLS);
    const long live = mem_live_blocks();
    fake_type_text("x");
    spaces_typed = 0;
    fake_set_idle_hook(space_when_waiting);
    char buf[NAME_LEN] = "dat";
    refuse_nth(n);
    pick_file(buf);
    refuse_none();
    EXPECT_EQ(fake_keys_left(), 0);
    EXPECT_EQ(spaces_typed, 1);
    if (std::strcmp(buf, "notfound") != 0) ADD_FAILURE() << buf;
    if (fake_row_text(10, 10, 40) != "Not enough memory to return 20 files !!!") {
        EXPECT_EQ(std::vector<uint16_t>(plat_screen, plat_screen + SCREEN_CELLS), start);
    }
    EXPECT_EQ(mem_live_blocks(), live);
    return refusal_made;
}

TEST_F(Refusals, EmptyPicker)
{
    EXPECT_GE(refusal_walk(not_found_pass), 2);
}

// A write to a full disk: refused or not, the key typed ahead is dropped, the box's key
// is read, the beep sounds and the stream is closed.
static bool
write_box_pass(long n)
{
    SCOPED_TRACE(testing::Message() << "allocation " << n << " refused");
    fresh_pass();
    const long live = mem_live_blocks();
    FILE *f = std::fopen("/dev/full", "w");
    EXPECT_NE(f, nullptr);
    if (f == nullptr) return false;
    std::fputs("     12.5\n", f);
    fake_type_text("3");
    spaces_typed = 0;
    fake_set_idle_hook(space_when_waiting);
    refuse_nth(n);
    int rc = file_check_written(&f, "run1.dat");
    refuse_none();
    EXPECT_EQ(rc, -1);
    EXPECT_EQ(f, nullptr);
    EXPECT_EQ(fake_beeps, 1);
    EXPECT_EQ(fake_keys_left(), 0);
    EXPECT_EQ(spaces_typed, 1);
    EXPECT_EQ(mem_live_blocks(), live);
    return refusal_made;
}

TEST_F(Refusals, FailedWriteBox)
{
    EXPECT_GE(refusal_walk(write_box_pass), 2);
}

// The command line's list of report files: refused, the usage error says so.
static bool
cli_pass(long n)
{
    SCOPED_TRACE(testing::Message() << "allocation " << n << " refused");
    const long live = mem_live_blocks();
    char *argv[] = {const_cast<char *>("zorvik"), const_cast<char *>("--report"),
                    const_cast<char *>("run1.dat"), nullptr};
    FILE *out = std::tmpfile(), *err = std::tmpfile();
    CliOptions opt;
    refuse_nth(n);
    cli_parse(3, argv, &opt, out, err);
    refuse_none();
    if (refusal_made) {
        EXPECT_EQ(opt.action, CLI_DONE);
        EXPECT_EQ(opt.status, 2);
        EXPECT_EQ(fake_read_stream(err), "zorvik: out of memory\n"
                                         "Try 'zorvik --help' for more information.\n");
    } else {
        EXPECT_EQ(opt.action, CLI_REPORT);
        EXPECT_EQ(opt.report_count, 1);
        mem_free(opt.report_files);
    }
    std::fclose(out);
    std::fclose(err);
    EXPECT_EQ(mem_live_blocks(), live);
    return refusal_made;
}

TEST_F(Refusals, CommandLine)
{
    EXPECT_EQ(refusal_walk(cli_pass), 1);
}

// ==== The worksheet ====

static std::vector<const char *> ws_steps;
static size_t ws_next;

// The worksheet drops type-ahead: each step is typed when it waits for a key.
static void
ws_type_next()
{
    if (ws_next >= ws_steps.size()) return;
    for (uint16_t code : script_keys(ws_steps[ws_next++]))
        fake_type(code);
    fake_set_idle_hook(ws_type_next);
}

namespace {
struct WorksheetResult {
    double cpm_index, cpm_bound;
    std::vector<uint16_t> page;
    std::string report;
};
} // namespace

static WorksheetResult ws_clean; // the run that refused nothing

// A new lower limit, F1 help, then alpha, which gives the bound and its report section;
// Escape.
static WorksheetResult
worksheet_pass_result(long n)
{
    fake_reset();
    run_state_defaults();
    scr_unpack(ws.image, ws_image_data);
    simulate_set_seed_source(seed_minus_one);
    run.report_file = std::tmpfile();
    fake_fill_pattern();
    // F1 on a field, then a letter the field refuses: the help box closes on it, and
    // without a box the field refuses both keys, so the rest goes the same way.
    ws_steps = {"20\r", "!z", "_", "_", "_", "\x1b"};
    ws_next = 0;
    fake_set_idle_hook(ws_type_next);
    help_at(HELP_WORKSHEET); // as the main menu sets it
    refuse_nth(n);
    worksheet_run();
    refuse_none();
    simulate_set_seed_source(nullptr);
    WorksheetResult r = {run.cpm_index, run.cpm_bound,
                         std::vector<uint16_t>(plat_screen, plat_screen + SCREEN_CELLS),
                         fake_read_stream(run.report_file)};
    std::fclose(run.report_file);
    run.report_file = nullptr;
    return r;
}

static bool
worksheet_pass(long n)
{
    SCOPED_TRACE(testing::Message() << "allocation " << n << " refused");
    const long live = mem_live_blocks();
    WorksheetResult r = worksheet_pass_result(n);
    EXPECT_EQ(ws_next, ws_steps.size());
    EXPECT_EQ(fake_keys_left(), 0);
    EXPECT_EQ(r.cpm_index, ws_clean.cpm_index);
    EXPECT_EQ(r.cpm_bound, ws_clean.cpm_bound);
    EXPECT_EQ(r.report, ws_clean.report);
    EXPECT_EQ(r.page, ws_clean.page); // the screen it covered is back
    EXPECT_EQ(mem_live_blocks(), live);
    return refusal_made;
}

TEST_F(Refusals, Worksheet)
{
    help_install();
    win_set_shadow(1, 8, 0, 0);
    ws_clean = worksheet_pass_result(0);
    ASSERT_NE(ws_clean.report.find("Low.Confidence Bound ="), std::string::npos);
    // The help box and its shadow; the rest of the worksheet takes nothing from the heap.
    EXPECT_GE(refusal_walk(worksheet_pass), 2);
    kbd_set_fkey_hook(1, nullptr);
}

// ==== Start-up and the main menu ====

static long startup_allocations;

static bool
startup_pass(long n)
{
    SCOPED_TRACE(testing::Message() << "allocation " << n << " refused");
    while (win_top != nullptr)
        win_destroy(win_top);
    run = RunState{};
    ws = WorksheetState{};
    fake_reset();
    fake_type_text(" ");
    refuse_nth(n);
    program_start();
    refuse_none();
    startup_allocations = refusal_calls;
    EXPECT_EQ(fake_keys_left(), 0);
    EXPECT_EQ(stack_fault(), nullptr);
    EXPECT_EQ(page_fault(), nullptr);
    EXPECT_EQ(win_top, run.menu_win != nullptr ? run.menu_win : run.screen_win);
    return refusal_made;
}

TEST_F(Refusals, StartUpAndMainMenu)
{
    while (win_top != nullptr)
        win_destroy(win_top);
    EXPECT_GT(refusal_walk(startup_pass), 10);
    // With whatever start-up window missing, the menu still takes its keys: an analysis
    // that finds no batch file, then X, which ends the program with status 0.
    for (long n = 1; n <= startup_allocations; n++) {
        SCOPED_TRACE(testing::Message() << "allocation " << n << " refused");
        EXPECT_EXIT(
            {
                while (win_top != nullptr)
                    win_destroy(win_top);
                run = RunState{};
                ws = WorksheetState{};
                fake_reset();
                script(" ab", {{" \r\r\r \rq\r x", nullptr}});
                refuse_nth(n);
                program_start();
                main_menu_loop();
            },
            testing::ExitedWithCode(0), "");
    }
}
