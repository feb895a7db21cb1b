#include "app/help.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "app/analysis.h"
#include "app/program.h"
#include "base/keys.h"
#include "state/run_state.h"
#include "tests/app/screen_steps.h"
#include "tests/fake_platform.h"
#include "tests/refusal.h"
#include "tests/worksheet/key_script.h"
#include "tests/worksheet/sim_start.h"
#include "tui/help_box.h"
#include "tui/kbd.h"
#include "tui/scr.h"
#include "tui/shadow.h"
#include "tui/win.h"
#include "worksheet/compute.h"
#include "worksheet/image.h"
#include "worksheet/nav.h"
#include "worksheet/sheet.h"

// The script with F1 and the closing key put in before step f.
static std::vector<std::string>
with_f1_at(std::vector<std::string> flow, size_t f, const char *close)
{
    flow.insert(flow.begin() + static_cast<long>(f), {"!", close});
    return flow;
}

// ==== Every screen ====

// The analysis typed and replayed: keyboard_flow and batch_flow of screen_steps.h.

namespace {
struct ScreenCase {
    const char *title;
    const std::vector<std::string> *flow;
    size_t f;          // F1 goes in before this step of the flow
    const char *close; // the key that closes the box; it must not reach the screen
    const char *words; // a phrase of the text
};
} // namespace

static const ScreenCase analysis_cases[] = {
    {"Where the data come from", &keyboard_flow, 0, "x", "B  Batch File: replay a .dat file"},
    {"Recording file", &keyboard_flow, 1, "a", "\".dat\" is added"},
    {"Report file", &keyboard_flow, 2, "a", "\".out\" is added"},
    {"Go on or quit", &keyboard_flow, 3, "q", "before any observation is read"},
    {"Specification limits", &keyboard_flow, 4, "n", "Y or Enter shows"},
    {"Observations", &keyboard_flow, 5, "q", "Q ends the data"},
    {"No data", &keyboard_flow, 6, "q", "Q came before the first value"},
    {"Batch files", &batch_flow, 1, "\x1b", "Enter        replay the highlighted file"},
    {"Go on or quit", &batch_flow, 2, "q", "the report file is named"},
    {"Data entered", &batch_flow, 5, "q", "four values"},
    {"Sample statistics", &batch_flow, 6, "q", "divisor n, not n - 1"},
    {"Histogram", &batch_flow, 7, "q", "the fullest class has 50 stars"},
};

TEST_F(Help, EveryAnalysisScreenShowsItsTextAndComesBackExactly)
{
    for (const ScreenCase &c : analysis_cases) {
        SCOPED_TRACE(testing::Message() << c.title << ", before step " << c.f);
        TearDown();
        SetUp();
        open_dialogue();
        start_script(with_f1_at(*c.flow, c.f, c.close));
        analyse_sample_data();
        expect_script_done();
        EXPECT_EQ(help_problems(c.f, c.title, c.words), "");
        // The closing key went nowhere: the flow ended as it does without help.
        EXPECT_STREQ(run.report_name, c.flow == &keyboard_flow ? "zorvik.out" : "RUN1.out");
    }
}

TEST_F(Help, KeyWindowShowsItsText)
{
    start_script({"!", "x", " "});
    program_start();
    expect_script_done();
    EXPECT_EQ(help_problems(0, "Welcome", "F1 shows help at every menu and question"), "");
}

// The main menu never returns; the child checks the box before X ends it.
static void
check_menu_then_exit()
{
    std::string problems = help_problems(1, "Main menu", "X  eXit: closes the files");
    if (!problems.empty()) {
        std::fprintf(stderr, "%s", problems.c_str());
        std::_Exit(3);
    }
    fake_type(key_code_for_char('x'));
}

TEST_F(Help, MainMenuShowsItsText)
{
    EXPECT_EXIT(
        {
            start_script({" ", "!", "z"});
            after_last = check_menu_then_exit; // the menu waits again after the box
            program_main();
        },
        testing::ExitedWithCode(0), "");
}

// ==== The worksheet, field by field ====

namespace {
struct FieldCase {
    int field;
    std::vector<std::string> path; // arrow keys from the lower limit, one a step
    const char *title;
    const char *words;
};
} // namespace

static const FieldCase field_cases[] = {
    {1, {}, "Lower specification limit", "Cpk = min(mean - LSL, USL - mean) / (3 sigma)"},
    {2, {">"}, "Upper specification limit", "A USL below the LSL is raised to it."},
    {3, {">", ">"}, "Sample size", "\".\" is refused"},
    {4, {">", ">", "_"}, "Process mean", "d = (mean - T) / sigma"},
    {5, {"_"}, "Target value", "Of the"},
    {6, {">", ">", "_", "_"}, "Standard deviation", "0 or less becomes 10"},
    {8, {"_", "_"}, "Alpha level", "nu = n (1 + d^2)^2 / (1 + 2 d^2)"},
    {12, {"_", "_", "_"}, "Bound under test", "P(Cpm estimate < 1.046) = 0.004656"},
    // The figure follows the bound as typed, before the field stores it.
    {12, {"_", "_", "_", "\b", "2"}, "Bound under test", "P(Cpm estimate < 2.046) = "},
};

// The worksheet from the start-up defaults with a fixed simulation seed, over a screen
// of its own; returns when Escape leaves it.
static void
run_worksheet(std::vector<std::string> script)
{
    simulate_set_seed_source(seed_minus_one);
    help_at(HELP_WORKSHEET);
    start_script(std::move(script));
    worksheet_run();
    expect_script_done();
}

TEST_F(Help, EachWorksheetFieldNamesItselfAndComesBackExactly)
{
    for (const FieldCase &c : field_cases) {
        SCOPED_TRACE(testing::Message() << "field " << c.field);
        TearDown();
        SetUp();
        std::vector<std::string> script = c.path;
        size_t f = script.size();
        script.insert(script.end(), {"!", "x", "\x1b"});
        run_worksheet(script);
        EXPECT_EQ(help_problems(f, c.title, c.words), "");
    }
}

// A digit after the box edits the field exactly as it would have without F1; the key
// that closed the box, a digit too, is not typed into the field.
TEST_F(Help, AfterTheBoxTheFieldEditsAsIfNoF1HadComeAtAll)
{
    for (const FieldCase &c : field_cases) {
        SCOPED_TRACE(testing::Message() << "field " << c.field);
        std::vector<std::string> plain = c.path, helped = c.path;
        plain.insert(plain.end(), {"7", "\r", "\x1b"});
        helped.insert(helped.end(), {"!", "9", "7", "\r", "\x1b"});

        TearDown();
        SetUp();
        run_worksheet(plain);
        RunState without = run;
        int16_t reps_without = ws.sim_reps;
        Shot last_without = shots.back();
        ASSERT_GE(shots.size(), 2u);
        Shot before_escape_without = shots[shots.size() - 2];

        TearDown();
        SetUp();
        run_worksheet(helped);
        ASSERT_GE(shots.size(), 2u);
        EXPECT_EQ(difference(before_escape_without, shots[shots.size() - 2]), "");
        EXPECT_EQ(difference(last_without, shots.back()), "");
        EXPECT_EQ(run.spec_lower, without.spec_lower);
        EXPECT_EQ(run.spec_upper, without.spec_upper);
        EXPECT_EQ(run.sample_size, without.sample_size);
        EXPECT_EQ(run.proc_mean, without.proc_mean);
        EXPECT_EQ(run.target, without.target);
        EXPECT_EQ(run.proc_sigma, without.proc_sigma);
        EXPECT_EQ(run.alpha, without.alpha);
        EXPECT_EQ(run.sim_bound, without.sim_bound);
        EXPECT_EQ(ws.sim_reps, reps_without);
    }
}

// ==== The texts ====

// The text F1 would show now has one, and it fits the box: no more lines than the box
// holds, none wider.
static void
expect_text_fits()
{
    const char *title = nullptr;
    const char *text = help_text_now(&title);
    ASSERT_NE(text, nullptr);
    expect_fits_box(text);
}

// Every text, the simulation's with its longest figures, fits the box whole: nothing is
// cut at the right or left out at the bottom.
TEST_F(Help, EveryTextFitsItsBox)
{
    const int screens[] = {HELP_KEY_WINDOW,  HELP_MAIN_MENU,   HELP_INPUT_MODE,  HELP_PICKER,
                           HELP_BATCH_QUIT,  HELP_RECORD_NAME, HELP_REPORT_NAME, HELP_REPORT_QUIT,
                           HELP_SHOW_LIMITS, HELP_OBSERVATION, HELP_ENTRY_DONE,  HELP_STATISTICS,
                           HELP_HISTOGRAM,   HELP_NO_DATA};
    for (int screen : screens) {
        SCOPED_TRACE(testing::Message() << "screen " << screen);
        help_at(screen);
        ASSERT_NO_FATAL_FAILURE(expect_text_fits());
    }
    help_at(HELP_WORKSHEET);
    const double bounds[] = {1.0461932, -123.456, 1.23456789e-300}; // figure, 0, out of reach
    for (int field : {1, 2, 3, 4, 5, 6, 8, 12}) {
        for (double b : bounds) {
            SCOPED_TRACE(testing::Message() << "field " << field << ", bound " << b);
            ws.field = static_cast<int16_t>(field);
            run.sim_bound = b;
            run.proc_mean = b < 1e-100 ? 1e12 : 50.0; // far enough off target to refuse
            run.tolerance = 100.0;
            ASSERT_NO_FATAL_FAILURE(expect_text_fits());
        }
    }
    // A screen without a text leaves F1 to the prompt.
    help_at(HELP_NONE);
    const char *title = nullptr;
    EXPECT_EQ(help_text_now(&title), nullptr);
}

// ==== No memory for the box ====

static bool
f1_with_refusal(long n)
{
    return fkey_with_refusal(n, 1);
}

TEST_F(Help, NoMemoryForTheBoxLeavesF1ToThePrompt)
{
    win_set_shadow(1, 8, 0, 0); // the shadow is an allocation of its own
    help_at(HELP_MAIN_MENU);
    refusal_fault.clear();
    long passes = refusal_walk(f1_with_refusal);
    EXPECT_GE(passes, 3); // record, saved cells, shadow
    EXPECT_EQ(refusal_fault, "");
    // With nothing refused the box shows and its key is swallowed.
    EXPECT_FALSE(f1_with_refusal(0));
    EXPECT_EQ(refusal_fault, "");
}
