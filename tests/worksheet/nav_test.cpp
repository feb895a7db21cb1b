#include "worksheet/nav.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "state/run_state.h"
#include "tests/fake_platform.h"
#include "tests/worksheet/key_script.h"
#include "tests/worksheet/sim_start.h"
#include "worksheet/compute.h"
#include "worksheet/image.h"
#include "worksheet/sheet.h"

// ==== Driving the worksheet ====
// The worksheet drops keys typed ahead (every input edit discards them), so a script is
// a list of steps: each is typed only when the worksheet waits for a key, as a person
// types after seeing the screen. The screen at each wait is kept.

namespace {
struct Shot {
    std::vector<uint16_t> cells;
    int cursor_row, cursor_col;
};
} // namespace

static std::vector<const char *> steps;
static size_t next_step;
static std::vector<Shot> shots; // shots[k]: the screen when step k was typed

static std::string
shot_text(const Shot &s, int row, int col, int len)
{
    std::string t;
    for (int c = col; c < col + len; c++)
        t += static_cast<char>(s.cells[row * 80 + c] & 0xFF);
    return t;
}

static void
type_next_step()
{
    shots.push_back({std::vector<uint16_t>(plat_screen, plat_screen + SCREEN_CELLS),
                     fake_cursor_row, fake_cursor_col});
    if (next_step >= steps.size()) return; // the fake platform then ends the test
    for (uint16_t code : script_keys(steps[next_step]))
        fake_type(code);
    next_step++;
    fake_set_idle_hook(type_next_step);
}

static void
run_worksheet(std::vector<const char *> script)
{
    steps = std::move(script);
    next_step = 0;
    shots.clear();
    fake_set_idle_hook(type_next_step);
    worksheet_run();
    EXPECT_EQ(next_step, steps.size()) << "the worksheet left before the script ended";
    EXPECT_EQ(fake_keys_left(), 0);
}

// Start-up defaults, the decoded picture, a fixed simulation seed and a screen pattern
// for the worksheet to cover.
class Worksheet : public testing::Test {
  protected:
    void SetUp() override
    {
        ws_start_fresh();
        for (int i = 0; i < SCREEN_CELLS; i++)
            plat_screen[i] = static_cast<uint16_t>(0x0700 + (i * 7) % 251 + 1 + (i % 3) * 0x1000);
        under = std::vector<uint16_t>(plat_screen, plat_screen + SCREEN_CELLS);
    }
    void TearDown() override
    {
        simulate_set_seed_source(nullptr);
        if (run.report_file != nullptr) std::fclose(run.report_file);
        run.report_file = nullptr;
    }
    void expect_screen_restored()
    {
        for (int i = 0; i < SCREEN_CELLS; i++)
            ASSERT_EQ(plat_screen[i], under[i]) << "row " << i / 80 << ", column " << i % 80;
    }
    std::vector<uint16_t> under; // the screen before C
};

TEST_F(Worksheet, ShowsThePictureWithTheDefaultsAndEscapeRestores)
{
    run_worksheet({"\x1b"});
    ASSERT_EQ(shots.size(), 1u);
    const Shot &s = shots[0];
    struct FieldText {
        int row, col;
        const char *text;
    };
    const FieldText fields[] = {
        {3, 59, "<<none>>"},   {4, 10, "    0.000"},  {4, 27, "  100.000"},  {4, 59, "  10"},
        {5, 59, "    50.000"}, {6, 18, "    50.000"}, {6, 59, "    10.000"}, {12, 26, " 1.667"},
        {12, 64, "  0.050"},   {13, 26, " 1.667"},    {14, 26, " 1.667"},    {14, 64, "  .   "},
        {19, 4, "        "},   {21, 31, "     "},     {22, 31, " .   "},
    };
    for (const FieldText &f : fields) {
        SCOPED_TRACE(testing::Message() << "field at " << f.row << ", " << f.col);
        EXPECT_EQ(shot_text(s, f.row, f.col, static_cast<int>(std::strlen(f.text))), f.text);
    }
    // Outside the fields every cell is the picture's; the field cells keep their colour.
    for (int i = 0; i < SCREEN_CELLS; i++) {
        uint16_t pic = ws.image[i];
        if (pic >> 8 == 0x0F)
            ASSERT_EQ(s.cells[i] >> 8, 0x0F) << "row " << i / 80 << ", column " << i % 80;
        else
            ASSERT_EQ(s.cells[i], pic) << "row " << i / 80 << ", column " << i % 80;
    }
    EXPECT_EQ(s.cursor_row, 4); // on the lower limit's units digit
    EXPECT_EQ(s.cursor_col, 14);
    expect_screen_restored();
}

TEST_F(Worksheet, ArrowsFollowTheNavigationTable)
{
    // How to reach each input field from the lower limit, and where each arrow leads
    // from there (-1: nowhere, a beep).
    struct Case {
        int field;
        std::vector<const char *> path;
        int left, right, up, down;
    };
    const Case cases[] = {
        {1, {}, -1, 2, -1, 5},          {2, {">"}, 1, 3, -1, 5},
        {3, {">", ">"}, 2, -1, -1, 4},  {4, {">", ">", "_"}, 5, -1, 3, 6},
        {5, {"_"}, 1, 2, 2, 8},         {6, {">", ">", "_", "_"}, 5, -1, 4, 8},
        {8, {"_", "_"}, 12, -1, 6, 12}, {12, {"_", "_", "_"}, -1, 8, 5, -1},
    };
    for (const Case &c : cases) {
        const struct {
            const char *key;
            int want;
        } moves[] = {{"<", c.left}, {">", c.right}, {"^", c.up}, {"_", c.down}};
        for (const auto &m : moves) {
            SCOPED_TRACE(testing::Message() << "field " << c.field << ", key " << m.key);
            SetUp();
            std::vector<const char *> script = c.path;
            script.push_back(m.key);
            script.push_back("\x1b");
            run_worksheet(script);
            EXPECT_EQ(ws.field, m.want > 0 ? m.want : c.field);
            EXPECT_EQ(fake_beeps, m.want > 0 ? 0 : 1);
        }
    }
}

TEST_F(Worksheet, AlphaGivesTheBoundWhateverKeyEndsIt)
{
    struct Case {
        const char *keys;
        int want_field;
    };
    const Case cases[] = {{".050", 8}, {"\r", 8}, {"\x1b", 8}, {"<", 12}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.keys);
        SetUp();
        std::vector<const char *> script = {"_", "_", c.keys};
        if (std::strcmp(c.keys, "\x1b") != 0) script.push_back("\x1b");
        run_worksheet(script);
        EXPECT_EQ(ws.field, c.want_field);
        EXPECT_EQ(run.bound_valid, 1);
        EXPECT_NEAR(run.cpm_bound, 1.0462, 5e-5);
        EXPECT_NEAR(run.sim_bound, run.cpm_bound, 5e-4); // field 12 may store its 3 decimals
        if (shots.size() == 4) {
            EXPECT_EQ(shot_text(shots[3], 14, 64, 6), " 1.046");
            EXPECT_EQ(shot_text(shots[3], 19, 4, 8), "   1.046");
        }
    }
}

TEST_F(Worksheet, AnInputEditWithdrawsTheBound)
{
    // Alpha, then Up to the standard deviation and Enter there.
    run_worksheet({"_", "_", "\r", "^", "\r", "\x1b"});
    ASSERT_EQ(shots.size(), 6u);
    EXPECT_EQ(shot_text(shots[4], 14, 64, 6), " 1.046"); // on the sigma field, not yet edited
    EXPECT_EQ(shot_text(shots[5], 14, 64, 6), "  .   ");
    EXPECT_EQ(shot_text(shots[5], 19, 4, 8), "        ");
    EXPECT_EQ(run.bound_valid, 0);
}

TEST_F(Worksheet, OnlyTheBoundUnderTestRunsTheSimulation)
{
    struct Case {
        const char *key;
        bool simulates;
        int want_field;
        int want_beeps;
    };
    const Case cases[] = {
        {"\r", true, 12, 0}, {"<", true, 12, 1}, {"_", true, 12, 1},
        {"^", false, 5, 0},  {">", false, 8, 0}, {"\x1b", false, 12, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.key);
        SetUp();
        std::vector<const char *> script = {"_", "_", "\r", "_", c.key};
        if (std::strcmp(c.key, "\x1b") != 0) script.push_back("\x1b");
        run_worksheet(script);
        EXPECT_EQ(ws.sim_reps, c.simulates ? 10000 : 0);
        EXPECT_EQ(ws.field, c.want_field);
        EXPECT_EQ(fake_beeps, c.want_beeps);
        ASSERT_GE(shots.size(), 5u);
        // On field 12 the counters show (those of no run yet); elsewhere they are blank.
        EXPECT_EQ(shot_text(shots[4], 21, 31, 5), "    0");
        EXPECT_EQ(shot_text(shots[4], 22, 31, 5), "0.000");
        EXPECT_EQ(shot_text(shots[3], 21, 31, 5), "     ");
        EXPECT_EQ(shot_text(shots[3], 22, 31, 5), " .   ");
        if (shots.size() == 6) {
            const Shot &after = shots[5];
            EXPECT_EQ(shot_text(after, 21, 31, 5), c.want_field == 12 ? "10000" : "     ");
            EXPECT_EQ(shot_text(after, 22, 31, 5), c.want_field == 12 ? "0.005" : " .   ");
        }
    }
}

TEST_F(Worksheet, AKeyStopsTheSimulationAndIsSwallowed)
{
    // Enter starts the run; the three letters wait and stop it at the first check.
    run_worksheet({"_", "_", "\r", "_", "\rxyz", "\x1b"});
    EXPECT_EQ(ws.sim_reps, 10);
    EXPECT_EQ(fake_beeps, 0); // a letter reaching the field editor would beep
    ASSERT_EQ(shots.size(), 6u);
    EXPECT_EQ(shot_text(shots[5], 21, 31, 5), "   10");
}

TEST_F(Worksheet, EntryRoundsTheMeanAndSigmaForGood)
{
    run.proc_mean = 50.12345;
    run.proc_sigma = 10.00049;
    run_worksheet({"\x1b"});
    EXPECT_DOUBLE_EQ(run.proc_mean, 50.123);
    EXPECT_DOUBLE_EQ(run.proc_sigma, 10.0);
    EXPECT_EQ(shot_text(shots[0], 5, 59, 10), "    50.123");
}

TEST_F(Worksheet, EscapeStoresTheEditAndRecomputes)
{
    run_worksheet({">", "\b\b\x1b"}); // the upper limit 100 becomes 1
    EXPECT_DOUBLE_EQ(run.spec_upper, 1.0);
    EXPECT_DOUBLE_EQ(run.tolerance, 1.0);
    EXPECT_NEAR(run.cp_index, 1.0 / 60.0, 1e-12);
    expect_screen_restored();
}

TEST_F(Worksheet, EnterAndTheLastDecimalStayInTheField)
{
    struct Case {
        const char *name;
        std::vector<const char *> script; // ends in the field, before Escape
        int want_field;
        int row, col;
        const char *want_text;
    };
    const Case cases[] = {
        {"target ends on its third decimal", {"_", ".123"}, 5, 6, 18, "    50.123"},
        {"mean takes a fourth decimal over the third",
         {">", ">", "_", ".1234\r"},
         4,
         5,
         59,
         "    50.124"},
        {"sample size, Enter", {">", ">", "5\r"}, 3, 4, 59, " 105"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        std::vector<const char *> script = c.script;
        script.push_back("\x1b");
        run_worksheet(script);
        EXPECT_EQ(ws.field, c.want_field);
        const Shot &last = shots.back(); // the field edited again, with its new value
        EXPECT_EQ(shot_text(last, c.row, c.col, static_cast<int>(std::strlen(c.want_text))),
                  c.want_text);
        EXPECT_EQ(last.cursor_row, c.row);
    }
}

TEST_F(Worksheet, InputFilenameNamesTheBatchWhileTheSummaryStands)
{
    std::strcpy(run.batch_name, "SAMPLE1.DAT");
    // To the sample size, 10 becomes 105, then back to 10.
    run_worksheet({">", ">", "5\r", "\b\r", "\x1b"});
    ASSERT_EQ(shots.size(), 5u);
    EXPECT_EQ(shot_text(shots[0], 3, 59, 8), " SAMPLE1");
    EXPECT_EQ(shot_text(shots[3], 3, 59, 8), "<<none>>");
    EXPECT_EQ(shot_text(shots[4], 3, 59, 8), " SAMPLE1");
}

TEST_F(Worksheet, AppendsTheBoundAndSimulationSectionsToTheReport)
{
    run.report_file = std::tmpfile();
    ASSERT_NE(run.report_file, nullptr);
    // Down from alpha computes the bound and moves to the bound under test; Enter there
    // runs the simulation; Escape leaves without another run.
    run_worksheet({"_", "_", "_", "\r", "\x1b"});
    std::string got = fake_read_stream(run.report_file);
    const std::string stars(70, '*');
    const std::string want = "\n\nCapability Indices and Bounds for..."
                             "\nProcess Target Value =        50."
                             "\nProcess Mean Value   =        50."
                             "\nProcess Std.Deviation=        10."
                             "\nProcess Tolerance (USL-LSL) will be       100."
                             "\nNumber Observations  =   10."
                             "\nAlpha Signific.Level = 0.05"
                             "\nAmerican   Cp Index  =  1.67."
                             "\nAmerican   Cpk Index =  1.67."
                             "\nTaguchi's  Cpm Index =  1.67."
                             "\nLow.Confidence Bound =  1.05."
                             "\n" +
                             stars + "\n\n" +
                             "\n\nNormal Theory Capability Bound Simulation..."
                             "\nProcess Tolerance will be       100."
                             "\nProcess Target Value will be        50."
                             "\nProcess Mean will be        50."
                             "\nProcess Standard Deviation will be        10."
                             "\nSize of Normal Subsample will be   10."
                             "\nRandom Number Seed  =     -1"
                             "\nNumber of Simulation Replications = 10000"
                             "\nCpm Lower Bound =  1.046"
                             "\nProportion <=0.005"
                             "\nProportion >=0.995"
                             "\n" +
                             stars + "\n\n";
    EXPECT_EQ(got, want);
}
