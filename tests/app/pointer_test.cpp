// Clicks through the whole program on the headless platform: a click on a menu choice, on
// a file of the picker and on a worksheet field leaves every screen as the keys it stands
// for do, and a click that means nothing changes nothing.
#include <cstdio>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "tests/app/screen_steps.h"

// ==== Steps with clicks ====
// A step is keys as script_keys reads them, or a click: on the first place the screen
// shows a text, or on a cell.
static std::string
click_on(const char *text)
{
    return std::string("\x01") + text;
}

static std::string
click_at(int row, int col)
{
    char buf[32];
    std::snprintf(buf, sizeof buf, "\x02%d,%d", row, col);
    return buf;
}

static std::vector<std::string> click_steps;
static size_t click_next;

// Keys first, then the click when the step holds one.
static void
click_or_type_next()
{
    shots.push_back(shoot());
    if (click_next >= click_steps.size()) return; // the fake platform then ends the test
    const std::string &s = click_steps[click_next++];
    size_t at_click = s.find_first_of("\x01\x02");
    for (uint16_t code : script_keys(s.substr(0, at_click).c_str()))
        fake_type(code);
    if (at_click != std::string::npos && s[at_click] == '\x01') {
        std::string text = s.substr(at_click + 1);
        int at = -1;
        for (int r = 0; r < PLAT_ROWS && at < 0; r++) {
            size_t c = fake_row_text(r).find(text);
            if (c != std::string::npos) at = r * PLAT_COLS + static_cast<int>(c);
        }
        ASSERT_GE(at, 0) << "\"" << text << "\" is not on the screen";
        fake_click(at / PLAT_COLS, at % PLAT_COLS);
    } else if (at_click != std::string::npos) {
        int row, col;
        ASSERT_EQ(std::sscanf(s.c_str() + at_click + 1, "%d,%d", &row, &col), 2);
        fake_click(row, col);
    }
    fake_set_idle_hook(click_or_type_next);
}

static void
start_clicks(std::vector<std::string> script)
{
    click_steps = std::move(script);
    click_next = 0;
    shots.clear();
    fake_set_idle_hook(click_or_type_next);
}

static void
expect_clicks_done()
{
    EXPECT_EQ(click_next, click_steps.size()) << "the screen left before its script ended";
    EXPECT_EQ(fake_keys_left(), 0);
}

// The first step whose screen differs between two runs, or "" when none does.
static std::string
first_difference(const std::vector<Shot> &a, const std::vector<Shot> &b)
{
    if (a.size() != b.size())
        return "the runs waited " + std::to_string(a.size()) + " and " + std::to_string(b.size()) +
               " times";
    for (size_t k = 0; k < a.size(); k++) {
        std::string d = difference(a[k], b[k]);
        if (!d.empty()) return "at wait " + std::to_string(k) + ": " + d + "\n" + shot_text(b[k]);
    }
    return "";
}

using Clicks = Help;

// ==== Menus and the picker ====

TEST_F(Clicks, AChoiceOfTheMainMenuIsItsLetter)
{
    struct Case {
        const char *letter, *choice;
        int want_scan;
    };
    const Case cases[] = {
        {"c", "C = Capability", SC_C},
        {"x", "eXit Zorvik", SC_X},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.choice);
        TearDown();
        SetUp();
        start_script({" ", c.letter, "\x1b"});
        program_start();
        EXPECT_EQ(main_menu_once(), c.want_scan);
        std::vector<Shot> typed = shots;

        TearDown();
        SetUp();
        start_clicks({" ", click_on(c.choice), "\x1b"});
        program_start();
        EXPECT_EQ(main_menu_once(), c.want_scan);
        if (c.want_scan == SC_X) click_next++; // the menu ends at once: no Escape is read
        expect_clicks_done();
        EXPECT_EQ(first_difference(typed, shots), "");
    }
}

// A click on the menu's title, its blank rows or beside it is no key: the menu does not
// answer "Press A C or X" and waits on as it was.
TEST_F(Clicks, AClickBesideTheChoicesIsNoKey)
{
    start_clicks({" ", click_on("Main Menu"), click_at(5, 10), click_at(20, 60),
                  click_on("choice -->"), "x"});
    program_start();
    EXPECT_EQ(main_menu_once(), SC_X);
    ASSERT_EQ(shots.size(), 6u);
    for (size_t k = 2; k < 5; k++)
        EXPECT_EQ(difference(shots[1], shots[k]), "") << "after the click of step " << k - 1;
    EXPECT_EQ(fake_beeps, 0);
}

// B = Batch File by a click, then RUN1 by a click in the picker: the same screens, the
// same report and sample as the keys B and Enter give.
TEST_F(Clicks, ABatchFileChosenByClicksReplaysAsByKeys)
{
    open_dialogue();
    start_script({"b", "\r", "c", "\r", "c", " ", " ", " "});
    analyse_sample_data();
    expect_script_done();
    std::vector<Shot> typed = shots;
    ASSERT_EQ(run.sample_size, 2);

    TearDown();
    SetUp();
    open_dialogue();
    start_clicks({click_on("B = Batch File"), click_on("RUN1"), "c", "\r", "c", " ", " ", " "});
    analyse_sample_data();
    expect_clicks_done();
    EXPECT_EQ(first_difference(typed, shots), "");
    EXPECT_STREQ(run.report_name, "RUN1.out");
    EXPECT_EQ(run.sample_size, 2);
    EXPECT_DOUBLE_EQ(run.obs_values[0], 12.5);
}

// The picker's "No Files Found" box waits for any key: a click on it closes it, and the
// analysis goes on from the keyboard as after a key.
TEST_F(Clicks, AClickClosesThePickersNoFilesBox)
{
    const std::vector<std::string> rest = {"c", "\r", "\r", "c", "n", "q\r", " "};
    ASSERT_EQ(std::remove("RUN1.DAT"), 0);
    open_dialogue();
    std::vector<std::string> keys = {"b", "x"};
    keys.insert(keys.end(), rest.begin(), rest.end());
    start_script(keys);
    analyse_sample_data();
    expect_script_done();
    std::vector<Shot> typed = shots;

    TearDown();
    SetUp();
    ASSERT_EQ(std::remove("RUN1.DAT"), 0);
    open_dialogue();
    std::vector<std::string> clicks = {click_on("B = Batch File"), click_on("No Files Found")};
    clicks.insert(clicks.end(), rest.begin(), rest.end());
    start_clicks(clicks);
    analyse_sample_data();
    expect_clicks_done();
    // From the box's close on (the box itself names the run's own temporary directory).
    ASSERT_GE(shots.size(), 3u);
    typed.erase(typed.begin(), typed.begin() + 2);
    shots.erase(shots.begin(), shots.begin() + 2);
    EXPECT_EQ(first_difference(typed, shots), "");
}

// ==== The worksheet ====

static void
run_clicks_on_worksheet(std::vector<std::string> script)
{
    start_clicks(std::move(script));
    worksheet_run();
    expect_clicks_done();
}

// The figures a field's edit and its action leave.
static std::string
figures()
{
    char buf[400];
    std::snprintf(buf, sizeof buf,
                  "lsl %.6g usl %.6g n %d mean %.6g target %.6g sigma %.6g alpha %.6g bound %.9g "
                  "valid %d sim %.6g cp %.9g cpk %.9g cpm %.9g reps %d field %d",
                  run.spec_lower, run.spec_upper, run.sample_size, run.proc_mean, run.target,
                  run.proc_sigma, run.alpha, run.cpm_bound, run.bound_valid, run.sim_bound,
                  run.cp_index, run.cpk_index, run.cpm_index, ws.sim_reps, ws.field);
    return buf;
}

// A click on the field an arrow leads to leaves the old field exactly as the arrow does:
// the typed value stored, its action run (the bound after alpha, no simulation when
// leaving the bound under test), the same screens at every wait.
TEST_F(Clicks, AClickOnAFieldLeavesTheOldOneAsTheArrowDoes)
{
    struct Case {
        const char *what;
        std::vector<std::string> before; // keys to the field and what is typed in it
        const char *arrow;
        int to; // the field the arrow leads to
    };
    const Case cases[] = {
        {"lower limit, integer digits", {"25"}, ">", WS_USL},
        {"lower limit, in the decimals", {"2.5"}, "_", WS_TARGET},
        {"lower limit, nothing typed", {}, ">", WS_USL},
        {"mean, the sign", {">", ">", "_", "-"}, "<", WS_TARGET},
        {"sample size", {">", ">", "12"}, "_", WS_MEAN},
        {"alpha gives the bound", {"_", "_", ".1"}, "^", WS_SIGMA},
        {"bound under test: no run", {"_", "_", "_", "1.2"}, "^", WS_TARGET},
        {"bound under test to alpha", {"_", "_", "_", "1.1"}, ">", WS_ALPHA},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ws_start_fresh();
        help_install();
        std::vector<std::string> keys = c.before;
        keys.insert(keys.end(), {c.arrow, "\x1b"});
        run_clicks_on_worksheet(keys);
        std::vector<Shot> typed = shots;
        std::string typed_figures = figures();

        ws_start_fresh();
        help_install();
        std::vector<std::string> clicks = c.before;
        const FieldPlace &f = ws_fields[c.to];
        clicks.insert(clicks.end(), {click_at(f.row, f.col + f.width - 1), "\x1b"});
        run_clicks_on_worksheet(clicks);
        EXPECT_EQ(first_difference(typed, shots), "");
        EXPECT_EQ(figures(), typed_figures);
    }
}

// A click reaches any input field, also one no single arrow leads to; the old field is
// left as an arrow leaves it.
TEST_F(Clicks, AClickReachesAFieldNoArrowLeadsTo)
{
    ws_start_fresh();
    const FieldPlace &bound = ws_fields[WS_SIM_BOUND], &alpha = ws_fields[WS_ALPHA];
    run_clicks_on_worksheet(
        {"1", click_at(bound.row, bound.col), click_at(alpha.row, alpha.col), "\x1b"});
    ASSERT_EQ(shots.size(), 4u);
    EXPECT_EQ(shots[2].row, bound.row); // the cursor on the bound under test
    EXPECT_EQ(shots[3].row, alpha.row);
    EXPECT_DOUBLE_EQ(run.spec_lower, 1.0);
    EXPECT_NEAR(run.cp_index, 99.0 / 60.0, 1e-12); // recomputed after the lower limit
    EXPECT_EQ(ws.sim_reps, 0);                     // and leaving the bound ran nothing
    EXPECT_EQ(fake_beeps, 0);
}

// A click onto the bound under test from a field before alpha passes through alpha as
// the arrows do: the bound is computed on arrival, shown, and the run that Enter starts
// tests it, not the 0.000 a withdrawn bound leaves.
TEST_F(Clicks, AClickOntoTheBoundUnderTestComputesTheBoundFirst)
{
    struct Case {
        const char *what;
        std::vector<std::string> before; // keys to the field and what is typed in it
        std::vector<std::string> arrows; // from there through alpha to the bound under test
    };
    const Case cases[] = {
        {"lower limit changed", {"1"}, {"_", "_", "_"}},
        {"sigma changed", {">", ">", "_", "_", "2"}, {"_", "_"}},
        {"target, nothing typed", {"_"}, {"_", "_"}},
    };
    const FieldPlace &bound = ws_fields[WS_SIM_BOUND];
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ws_start_fresh();
        std::vector<std::string> keys = c.before;
        keys.insert(keys.end(), c.arrows.begin(), c.arrows.end());
        keys.insert(keys.end(), {"\r", "\x1b"});
        run_clicks_on_worksheet(keys);
        std::string typed_figures = figures();

        ws_start_fresh();
        std::vector<std::string> clicks = c.before;
        clicks.insert(clicks.end(), {click_at(bound.row, bound.col), "\r", "\x1b"});
        run_clicks_on_worksheet(clicks);
        EXPECT_EQ(figures(), typed_figures);
        EXPECT_EQ(run.bound_valid, 1);
        EXPECT_GT(run.cpm_bound, 0.0);
        EXPECT_NEAR(run.sim_bound, run.cpm_bound, 0.0005); // as the field rounds it
        EXPECT_EQ(ws.sim_reps, 10000);
        // The screen that waits on the bound under test shows the bound computed.
        ASSERT_GE(shots.size(), 3u);
        const Shot &on_bound = shots[shots.size() - 2];
        char want[16];
        std::snprintf(want, sizeof want, "%.3f", run.cpm_bound);
        EXPECT_NE(shot_text(on_bound).find(want), std::string::npos) << shot_text(on_bound);
    }
}

// A click on the field being edited, on a field that takes no input, or beside the
// fields is no key: the edit goes on with what was typed, with no beep.
TEST_F(Clicks, AClickBesideTheInputFieldsIsNoKey)
{
    ws_start_fresh();
    const FieldPlace &lsl = ws_fields[WS_LSL], &cp = ws_fields[WS_CP];
    run_clicks_on_worksheet({"2", click_at(lsl.row, lsl.col + 3), click_at(cp.row, cp.col),
                             click_at(0, 0), click_at(24, 79), "5>", "\x1b"});
    ASSERT_EQ(shots.size(), 7u);
    for (size_t k = 2; k < 6; k++)
        EXPECT_EQ(difference(shots[1], shots[k]), "") << "after the click of step " << k - 1;
    EXPECT_DOUBLE_EQ(run.spec_lower, 25.0);
    EXPECT_EQ(fake_beeps, 0);
}

// While the simulation runs, a click on another field stops it as a key does; a click
// that means nothing lets it run on to its end.
TEST_F(Clicks, AClickOnAFieldStopsTheSimulation)
{
    const FieldPlace &alpha = ws_fields[WS_ALPHA];
    struct Case {
        int row, col;
        bool stops;
    };
    const Case cases[] = {{alpha.row, alpha.col, true}, {0, 0, false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "(" << c.row << ", " << c.col << ")");
        ws_start_fresh();
        // The click comes with the Enter that starts the run, and waits while it polls.
        std::string enter_and_click = "\r";
        enter_and_click += click_at(c.row, c.col);
        run_clicks_on_worksheet({"_", "_", "_", enter_and_click, "\x1b"});
        if (c.stops)
            EXPECT_LT(ws.sim_reps, 10000);
        else
            EXPECT_EQ(ws.sim_reps, 10000);
    }
}
