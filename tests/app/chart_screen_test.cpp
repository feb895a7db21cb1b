#include "app/chart_screen.h"

#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/figures_box.h"
#include "app/help.h"
#include "report/chart_text.h"
#include "tests/app/screen_steps.h"
#include "tests/refusal.h"
#include "tests/stats/example_sample.h"
#include "tui/help_box.h"

// The chart's screen as it lays itself out: the plots' rows, the first column of a page.
static constexpr int I_TOP = 2, I_BOTTOM = 11, MR_TOP = 14, MR_BOTTOM = 18, PLOT_LEFT = 16;
static constexpr int ROW_SET = 19, ROW_LIST = 20, LIST_ROWS = 4;
static constexpr int FLAG_ATTR = 0x1E, POINT_ATTR = 0x1F; // yellow, white, on blue
static constexpr int BULLET = 0x07;

static const uint16_t F1 = key_code_fn(1), F3 = key_code_fn(3);

// The 20 viscosity readings of the chart's arithmetic tests: 35.96 (observation 3) lies
// beyond the I chart's limits and its rise of 2.37 beyond the MR chart's.
static const std::vector<double> viscosity = {34.05, 34.40, 33.59, 35.96, 34.70, 33.51, 33.79,
                                              34.04, 34.52, 33.75, 33.27, 33.71, 34.03, 34.58,
                                              34.02, 33.97, 34.05, 34.04, 33.73, 34.05};

namespace {
class ChartScreen : public Help {
  protected:
    void SetUp() override
    {
        Help::SetUp();
        chart_screen_install();
    }
    void TearDown() override
    {
        kbd_set_fkey_hook(3, nullptr);
        Help::TearDown();
    }
};
} // namespace

static uint16_t
cell(const Shot &s, int row, int col)
{
    return s.cells[row * PLAT_COLS + col];
}

// The rows between top and bottom of a column that hold a point, as "row:char" items.
static std::vector<int>
point_rows(const Shot &s, int col, int top, int bottom)
{
    std::vector<int> rows;
    for (int r = top; r <= bottom; r++) {
        int ch = cell(s, r, col) & 0xFF;
        if (ch == BULLET || (ch >= '1' && ch <= '8')) rows.push_back(r);
    }
    return rows;
}

// The row between top and bottom whose margin names the line name ("UCL"), or -1.
static int
line_row(const Shot &s, const char *name, int top, int bottom)
{
    for (int r = top; r <= bottom; r++)
        if (shot_row(s, r).rfind(std::string(name) + " ", 0) == 0) return r;
    return -1;
}

// The rows of the verdict and the list, trimmed and joined by a blank.
static std::string
list_shown(const Shot &s)
{
    std::string all;
    for (int r = ROW_LIST; r < ROW_LIST + LIST_ROWS; r++) {
        std::string row = shot_row(s, r);
        while (!row.empty() && row.back() == ' ')
            row.pop_back();
        if (row.empty()) continue;
        if (!all.empty()) all += ' ';
        all.append(row, 1);
    }
    return all;
}

// Each observation of the page has one point in its column of the I chart, and one in
// the MR chart from observation 1 on; the columns after the last are empty.
static void
expect_one_point_a_column(const Shot &s, int first, int count)
{
    for (int k = 0; k < CHART_PAGE; k++) {
        SCOPED_TRACE(testing::Message() << "observation " << first + k);
        const bool shown = k < count;
        EXPECT_EQ(point_rows(s, PLOT_LEFT + k, I_TOP, I_BOTTOM).size(), shown ? 1u : 0u);
        EXPECT_EQ(point_rows(s, PLOT_LEFT + k, MR_TOP, MR_BOTTOM).size(),
                  shown && first + k > 0 ? 1u : 0u);
    }
}

// F3 at the statistics and at the histogram: the chart of the sample with its limits,
// its flagged point as the digit 1 in a colour of its own on both charts, the tests that
// fired; Esc or Enter gives the analysis's screen back cell for cell, and the analysis
// ends as without F3.
TEST_F(ChartScreen, StatisticsAndHistogramOpenTheChartAndComeBackExactly)
{
    for (size_t f : {6, 7})
        for (const char *close : {"\x1b", "\r"}) {
            SCOPED_TRACE(testing::Message() << "before step " << f << ", closed by "
                                            << (close[0] == '\r' ? "Enter" : "Esc"));
            TearDown();
            SetUp();
            write_run1(viscosity);
            open_dialogue();
            std::vector<std::vector<uint16_t>> flow = codes_of(batch_flow);
            flow.insert(flow.begin() + static_cast<long>(f), {{F3}, script_keys(close)});
            start_codes(flow);
            analyse_sample_data();
            EXPECT_EQ(next_step, steps.size());
            EXPECT_STREQ(run.report_name, "RUN1.out");
            ASSERT_GE(shots.size(), f + 3);
            const Shot &chart = shots[f + 1];
            const std::string text = shot_text(chart);
            EXPECT_EQ(shot_row(chart, 0).find(" Control chart of the sample: n = 20, "
                                              "observations 0 to 19, page 1 of 1"),
                      0u);
            for (const char *w : {"I chart: UCL = 35.61096, CL = 34.088, LCL = 32.56504, "
                                  "sigma_w = 0.5076521",
                                  "MR chart: UCL = 1.870787, CL = MR-bar = 0.5726316, LCL = 0",
                                  "UCL    35.61096 \xCD\xCD\xCD", "CL       34.088 ",
                                  "LCL    32.56504 \xCD\xCD\xCD", "observation     0         10"})
                EXPECT_NE(text.find(w), std::string::npos) << w << " not in\n" << text;
            // Test 1 alone by default: the MR chart's test is not drawn or listed.
            EXPECT_EQ(shot_row(chart, ROW_SET).find(" Chosen (T): test 1   false alarm "), 0u)
                << shot_row(chart, ROW_SET);
            const std::string list = list_shown(chart);
            EXPECT_EQ(list.find("1 point fails test 1; a stable process of 20 values shows as "
                                "many in "),
                      0u)
                << list;
            EXPECT_NE(list.find(" Test 1: 3"), std::string::npos) << list;
            EXPECT_EQ(list.find("MR"), std::string::npos) << list;
            // 35.96 is the highest value and 2.37 the highest range, both beyond their
            // limits: on the rows kept above them.
            const int i_row = point_rows(chart, PLOT_LEFT + 3, I_TOP, I_BOTTOM)[0];
            const int mr_row = point_rows(chart, PLOT_LEFT + 3, MR_TOP, MR_BOTTOM)[0];
            EXPECT_LT(i_row, line_row(chart, "UCL", I_TOP, I_BOTTOM));
            EXPECT_LT(mr_row, line_row(chart, "UCL", MR_TOP, MR_BOTTOM));
            EXPECT_EQ(cell(chart, i_row, PLOT_LEFT + 3), FLAG_ATTR << 8 | '1');
            EXPECT_EQ(cell(chart, mr_row, PLOT_LEFT + 3), POINT_ATTR << 8 | BULLET);
            EXPECT_EQ(point_rows(chart, PLOT_LEFT + 2, I_TOP, I_BOTTOM).size(), 1u);
            EXPECT_EQ(
                cell(chart, point_rows(chart, PLOT_LEFT + 2, I_TOP, I_BOTTOM)[0], PLOT_LEFT + 2),
                POINT_ATTR << 8 | BULLET);
            expect_one_point_a_column(chart, 0, 20);
            EXPECT_EQ(difference(shots[f], shots[f + 2]), "");
        }
}

// The digits of the plot of the I chart, as "observation:digit" from the page's first.
static std::string
digits_shown(const Shot &s, int first)
{
    std::string got;
    for (int k = 0; k < CHART_PAGE; k++)
        for (int r = I_TOP; r <= I_BOTTOM; r++) {
            int ch = cell(s, r, PLOT_LEFT + k) & 0xFF;
            if (ch >= '1' && ch <= '8')
                got += std::to_string(first + k) + ":" + static_cast<char>(ch) + " ";
        }
    return got;
}

// SHIFT1 twice and its first 10 again, observation 75 raised to 52: 3 pages. PgDn, End,
// Home move, with one scale for all; PgDn on the last page and PgUp on the first beep
// and stay. By the python reference of the tests' words: test 1 at 75, test 4 at 45 to
// 49 and 105 to 109, the MR chart's test 1 at 75 and 76.
TEST_F(ChartScreen, PagesThroughALongSample)
{
    std::vector<double> v = shift1;
    v.insert(v.end(), shift1.begin(), shift1.end());
    v.insert(v.end(), shift1.begin(), shift1.begin() + 10);
    v[75] = 52.0;
    run.chart_tests = CHART_SET_ALL;
    fake_fill_pattern();
    const std::vector<uint16_t> before(plat_screen, plat_screen + PLAT_ROWS * PLAT_COLS);
    help_at(HELP_STATISTICS);
    start_codes({{KEY_CODE_PGDN},
                 {KEY_CODE_END},
                 {KEY_CODE_PGDN},
                 {KEY_CODE_HOME},
                 {KEY_CODE_PGUP},
                 {KEY_CODE_ESC}});
    ASSERT_EQ(chart_screen_show(v), 0);
    EXPECT_EQ(next_step, steps.size());
    ASSERT_EQ(shots.size(), 6u);
    const char *page1 = "45:4 46:4 47:4 48:4 49:4 ";
    const struct {
        const char *title;
        int first, count, beeps;
        const char *digits;
    } want[] = {
        {"observations 0 to 59, page 1 of 3", 0, 60, 0, page1},
        {"observations 60 to 119, page 2 of 3", 60, 60, 0, "75:1 105:4 106:4 107:4 108:4 109:4 "},
        {"observations 120 to 129, page 3 of 3", 120, 10, 0, ""},
        {"observations 120 to 129, page 3 of 3", 120, 10, 1, ""},
        {"observations 0 to 59, page 1 of 3", 0, 60, 1, page1},
        {"observations 0 to 59, page 1 of 3", 0, 60, 2, page1},
    };
    for (size_t k = 0; k < 6; k++) {
        SCOPED_TRACE(testing::Message() << "shot " << k);
        EXPECT_NE(shot_row(shots[k], 0).find(want[k].title), std::string::npos)
            << shot_row(shots[k], 0);
        EXPECT_EQ(shots[k].beeps, want[k].beeps);
        expect_one_point_a_column(shots[k], want[k].first, want[k].count);
        EXPECT_EQ(digits_shown(shots[k], want[k].first), want[k].digits);
        const std::string number = std::to_string(want[k].first);
        EXPECT_EQ(shot_row(shots[k], I_BOTTOM + 1).substr(PLOT_LEFT, number.size()), number);
        // The lines lie on the same rows, with the same labels, on every page.
        for (int r = I_TOP; r <= MR_BOTTOM; r++)
            EXPECT_EQ(shot_row(shots[k], r).substr(0, PLOT_LEFT),
                      shot_row(shots[0], r).substr(0, PLOT_LEFT))
                << "row " << r;
        EXPECT_NE(list_shown(shots[k]).find(
                      "Test 1: 75; Test 4: 45 46 47 48 49 105 106 107 108 109; MR test 1: 75 76"),
                  std::string::npos)
            << list_shown(shots[k]);
    }
    EXPECT_EQ(std::vector<uint16_t>(plat_screen, plat_screen + PLAT_ROWS * PLAT_COLS), before);
}

// A point's digit is its lowest test. 5 and 6 in turn ten times, eight 5.2, then 2.0: by
// a reference written in python from the tests' words (each window looked at whole),
// test 4 flags 13 to 20 and test 7 flags 14 to 27, tests 1 and 2 flag 28.
TEST_F(ChartScreen, AFlaggedPointShowsItsFirstTest)
{
    std::vector<double> v;
    for (int i = 0; i < 20; i++)
        v.push_back(i % 2 == 0 ? 5.0 : 6.0);
    for (int i = 0; i < 8; i++)
        v.push_back(5.2);
    v.push_back(2.0);
    Chart c;
    ASSERT_EQ(chart_compute(v, &c), 0);
    chart_screen_draw(&c, v, 0, CHART_SET_ALL, nullptr);
    const Shot s = shoot();
    for (int i = 0; i < 29; i++) {
        SCOPED_TRACE(testing::Message() << "observation " << i);
        std::vector<int> rows = point_rows(s, PLOT_LEFT + i, I_TOP, I_BOTTOM);
        ASSERT_EQ(rows.size(), 1u);
        const int digit = i == 28 ? '1' : i >= 21 ? '7' : i >= 13 ? '4' : 0;
        EXPECT_EQ(cell(s, rows[0], PLOT_LEFT + i),
                  digit == 0 ? (POINT_ATTR << 8 | BULLET) : (FLAG_ATTR << 8 | digit));
    }
    EXPECT_NE(list_shown(s).find("Test 1: 28; Test 2: 28; Test 4: 13 14 15"), std::string::npos)
        << list_shown(s);
    chart_free(&c);
}

// F1 on the chart explains it and gives the chart back; F3 there, and F2, do nothing
// but beep.
TEST_F(ChartScreen, F1ExplainsTheChart)
{
    fake_fill_pattern();
    help_at(HELP_HISTOGRAM);
    start_codes({{F1}, {'x'}, {key_code_fn(2)}, {F3}, {KEY_CODE_ENTER}});
    ASSERT_EQ(chart_screen_show(viscosity), 0);
    EXPECT_EQ(help_problems(0, "Control chart", "fourteen points in a row"), "");
    EXPECT_EQ(shots[3].beeps, shots[2].beeps + 1);
    EXPECT_EQ(shots[4].beeps, shots[3].beeps + 1);
    EXPECT_EQ(help_current(), HELP_HISTOGRAM);
    help_at(HELP_CHART);
    const char *title = nullptr;
    const char *text = help_text_now(&title);
    ASSERT_NE(text, nullptr);
    expect_fits_box(text);
    for (const char *w : {"MR-bar / 1.128", "3.267 MR-bar", "1  one point", "8  eight points",
                          "3 and 4 do not react to a step in the mean, and hold for any",
                          "it costs far more than it finds", "PgDn, PgUp, Home, End"})
        EXPECT_NE(std::strstr(text, w), nullptr) << w;
    EXPECT_EQ(std::strstr(text, "Only a process that fails no test is stable"), nullptr);
    // Over the chart, the price of its set for its n and the power table, in the box.
    const std::string box = shot_text(shots[1]);
    for (const char *w : {"The price of test 1 at n = 20 (limits from each sample):",
                          "replications", "p = ", "far p = ", "Mean shifted, second half, sigma",
                          "0.5      1    1.5      2      3", "studies that catch it, %"})
        EXPECT_NE(box.find(w), std::string::npos) << w << " not in\n" << box;
}

// The analysis's F1 and F2 texts tell of F3.
TEST_F(ChartScreen, F1AndF2TellOfF3)
{
    const char *title = nullptr;
    figures_box_install();
    run.obs_values[0] = 1.0;
    run.obs_values[1] = 2.0;
    run.sample_size = 2;
    for (int screen : {HELP_STATISTICS, HELP_HISTOGRAM}) {
        SCOPED_TRACE(testing::Message() << "screen " << screen);
        help_at(screen);
        const char *help = help_text_now(&title);
        ASSERT_NE(help, nullptr);
        EXPECT_NE(std::strstr(help, "F3 shows the control chart"), nullptr) << help;
        const char *figures = figures_box_text_now(&title);
        ASSERT_NE(figures, nullptr);
        EXPECT_NE(std::strstr(figures, "F3"), nullptr) << figures;
    }
    kbd_set_fkey_hook(2, nullptr);
}

// The text with every run of blanks made one, lines joined by a blank.
static std::string
squeezed(const std::string &text)
{
    std::string t;
    for (char ch : text) {
        if (ch == '\n') ch = ' ';
        if (ch != ' ' || t.empty() || t.back() != ' ') t += ch;
    }
    return t;
}

// A look at the screen during a price: at the first steps whose progress reaches each of
// typed_from, the screen is kept and the key typed_during gives is typed (0: none).
static std::vector<Shot> during;            // the screen at each step the hook acted on
static std::vector<uint16_t> typed_during;  // the key typed at each of those steps, or 0
static std::vector<double> progress_during; // the progress each of them had
static std::vector<double> typed_from;      // the progress each key waits for
static void
shoot_and_type(double progress)
{
    if (progress >= 1.0 || during.size() >= typed_during.size()) return;
    if (progress < typed_from[during.size()]) return;
    during.push_back(shoot());
    progress_during.push_back(progress);
    if (typed_during[during.size() - 1] != 0) fake_type(typed_during[during.size() - 1]);
}

// F2 at the statistics of the viscosity readings, limits 33 and 36, target 34.5: the
// within and overall table and the chart's verdict, within the box. Expected figures by
// python from the definitions: within sigma 0.5076521 (the book's), Cp 0.9849, CPL
// 0.7144, CPU 1.255, 16131 ppm outside; overall (statistics.stdev) 0.5694466, Pp 0.878,
// PPL 0.6369, PPU 1.119, 28419 ppm; Cpm 0.7233. Observation 3 fails test 1 on both charts:
// one point.
TEST_F(ChartScreen, F2GivesTheWithinAndOverallTableAndTheVerdict)
{
    figures_box_install();
    std::copy(viscosity.begin(), viscosity.end(), run.obs_values);
    run.sample_size = static_cast<int16_t>(viscosity.size());
    run.spec_lower = 33;
    run.spec_upper = 36;
    run.target = 34.5;
    help_at(HELP_STATISTICS);
    const char *title = nullptr;
    const char *text = figures_box_text_now(&title);
    ASSERT_NE(text, nullptr);
    expect_fits_box(text);
    const std::string t = squeezed(text);
    for (const char *w :
         {"Capability against LSL = 33 and USL = 36:",
          "sigma Cp|Pp CPL|PPL CPU|PPU Cpk|Ppk ppm outside",
          "within 0.5076521 0.9849 0.7144 1.255 0.7144 1.613e+004",
          "overall 0.5694466 0.878 0.6369 1.119 0.6369 2.842e+004",
          "Cpm: 0.7233; observed outside: 0 (0 ppm)", "Control chart (F3): 1 point fails test 1"})
        EXPECT_NE(t.find(w), std::string::npos) << w << " not in\n" << text;

    // Without a failing test: the first twelve readings less the outlier.
    std::vector<double> calm(viscosity.begin(), viscosity.begin() + 12);
    calm.erase(calm.begin() + 3);
    std::copy(calm.begin(), calm.end(), run.obs_values);
    run.sample_size = static_cast<int16_t>(calm.size());
    text = figures_box_text_now(&title);
    ASSERT_NE(text, nullptr);
    EXPECT_NE(std::string(text).find("\nControl chart (F3): no chosen test failed (test 1)"),
              std::string::npos)
        << text;

    // The chosen set holds for F2, priced as F3 prices it. A key waiting stops a price
    // not yet known, and the verdict says so; the key is left for the box.
    run.chart_tests = CHART_SET_ALL;
    std::vector<double> fresh(viscosity.begin(), viscosity.begin() + 17); // an n of its own
    std::copy(fresh.begin(), fresh.end(), run.obs_values);
    run.sample_size = static_cast<int16_t>(fresh.size());
    fake_type(key_code_for_char('x'));
    text = figures_box_text_now(&title);
    ASSERT_NE(text, nullptr);
    EXPECT_NE(squeezed(text).find("Control chart (F3): 1 point fails tests 1 to 8 and MR; its "
                                  "price was stopped by a key: F3 computes it"),
              std::string::npos)
        << text;
    EXPECT_EQ(fake_keys_left(), 1);
    kbd_read_key();
    // Without a key the price is computed, its progress on the bottom row, which then
    // comes back as it was.
    fake_fill_pattern();
    const Shot before = shoot();
    during.clear();
    progress_during.clear();
    typed_during = {0};
    typed_from = {0.2};
    chart_screen_set_step_hook(shoot_and_type);
    text = figures_box_text_now(&title);
    chart_screen_set_step_hook(nullptr);
    ASSERT_NE(text, nullptr);
    expect_fits_box(text);
    ASSERT_EQ(during.size(), 1u);
    const std::string bottom = shot_row(during[0], PLAT_ROWS - 1);
    EXPECT_EQ(bottom.find(" The price of tests 1 to 8 and MR (a key stops it) "), 0u) << bottom;
    EXPECT_EQ(cell(during[0], PLAT_ROWS - 1, 52) & 0xFF, 0xDB) << bottom;
    EXPECT_EQ(difference(before, shoot()), "");
    Chart c;
    ASSERT_EQ(chart_compute(fresh, &c), 0);
    PricePlan plan;
    ChartPrice price;
    chart_screen_plan(&c, CHART_SET_ALL, &plan);
    ASSERT_EQ(chart_screen_price_known(&plan, &price), 0);
    char verdict[256];
    chart_text_verdict(&c, CHART_SET_ALL, &price, verdict, sizeof verdict);
    chart_free(&c);
    EXPECT_NE(squeezed(text).find(std::string("Control chart (F3): ") + verdict), std::string::npos)
        << text;
    run.chart_tests = 0;
    kbd_set_fkey_hook(2, nullptr);
}

// Without a chart to draw F3 says why in a box, which gives the screen back; all values
// equal have a chart with every line on the centre and no test failing.
TEST_F(ChartScreen, OneValueOrAllEqual)
{
    write_run1({42.5});
    open_dialogue();
    std::vector<std::vector<uint16_t>> flow = codes_of({"b", "\r", "c", "\r", "c", " ", "x", " "});
    flow.insert(flow.begin() + 6, {F3});
    start_codes(flow);
    analyse_sample_data();
    EXPECT_EQ(next_step, steps.size());
    EXPECT_EQ(help_problems(6, "Control chart", "No control chart: too few values."), "");

    fake_fill_pattern();
    const Shot before = shoot();
    help_at(HELP_STATISTICS);
    start_codes({{KEY_CODE_ESC}});
    ASSERT_EQ(chart_screen_show(std::vector<double>(7, 0.1)), 0);
    ASSERT_EQ(shots.size(), 1u);
    EXPECT_NE(shot_text(shots[0]).find("UCL = 0.1, CL = 0.1, LCL = 0.1, sigma_w = 0"),
              std::string::npos)
        << shot_text(shots[0]);
    EXPECT_EQ(shot_row(shots[0], ROW_SET).find(" Chosen (T): test 1   no price: sigma is 0"), 0u)
        << shot_row(shots[0], ROW_SET);
    EXPECT_EQ(list_shown(shots[0]), "No tests for special causes: sigma is 0.");
    expect_one_point_a_column(shots[0], 0, 7);
    EXPECT_EQ(difference(before, shoot()), "");
}

// Where F3 had nothing to do it still has nothing, up to the statistics' first key.
TEST_F(ChartScreen, ElsewhereF3KeepsItsOldBehaviour)
{
    expect_fkey_idle_elsewhere(3, {0, 1, 3, 4, 5});
}

// ==== The chosen tests ====

// SHIFT1 twice and its first 10 again, observation 75 raised to 52, as above.
static std::vector<double>
long_sample()
{
    std::vector<double> v = shift1;
    v.insert(v.end(), shift1.begin(), shift1.end());
    v.insert(v.end(), shift1.begin(), shift1.begin() + 10);
    v[75] = 52.0;
    return v;
}

// The digits of the MR chart's plot, as "observation:digit" from the page's first.
static std::string
mr_digits_shown(const Shot &s, int first)
{
    std::string got;
    for (int k = 0; k < CHART_PAGE; k++)
        for (int r = MR_TOP; r <= MR_BOTTOM; r++)
            if ((cell(s, r, PLOT_LEFT + k) & 0xFF) == '1') got += std::to_string(first + k) + ":1 ";
    return got;
}

static int steps_seen; // calls of the step hook since the test reset it
static void
count_step(double)
{
    steps_seen++;
}

// As type_next_step, but an empty step taps the set's name on the line under the charts.
static void
type_or_tap()
{
    shots.push_back(shoot());
    if (next_step >= steps.size()) return;
    if (steps[next_step].empty())
        fake_click(ROW_SET, static_cast<int>(std::strlen(" Chosen (T): ")));
    for (uint16_t code : steps[next_step])
        fake_type(code);
    next_step++;
    fake_set_idle_hook(type_or_tap);
}

// T, t and a tap on the set's name step through the four sets in turn: only the chosen
// tests are drawn and listed, the line under the charts names the set and gives its
// price. The set holds for the program: the chart opens again with it, its price known.
TEST_F(ChartScreen, TStepsThroughTheFourSetsForTheWholeProgram)
{
    const std::vector<double> v = long_sample();
    run.chart_tests = 0;
    help_at(HELP_STATISTICS);
    // An empty step is a tap on the first cell of the set's name.
    start_codes({{'t'}, {'T'}, {}, {KEY_CODE_PGDN}, {KEY_CODE_ESC}});
    fake_set_idle_hook(type_or_tap);
    ASSERT_EQ(chart_screen_show(v), 0);
    ASSERT_EQ(shots.size(), 5u);
    const char *page1 = "45:4 46:4 47:4 48:4 49:4 ";
    const struct {
        const char *set;
        uint16_t mask;
        int first;
        const char *digits, *mr_digits;
        const char *listed, *unlisted;
    } want[] = {
        {"test 1", CHART_SET_DEFAULT, 0, "", "", "Test 1: 75", "Test 4"},
        {"tests 1, 2, 5 and 6", CHART_SET_ZONES, 0, "", "", "Test 1: 75", "Test 4"},
        {"tests 1 to 8", CHART_SET_EIGHT, 0, page1, "", "Test 4: 45 46 47 48 49 105", "MR"},
        {"tests 1 to 8 and MR", CHART_SET_ALL, 0, page1, "", "MR test 1: 75 76", "no chosen"},
        {"tests 1 to 8 and MR", CHART_SET_ALL, 60, "75:1 105:4 106:4 107:4 108:4 109:4 ",
         "75:1 76:1 ", "MR test 1: 75 76", "no chosen"},
    };
    for (size_t k = 0; k < 5; k++) {
        SCOPED_TRACE(testing::Message() << "shot " << k);
        const std::string line = shot_row(shots[k], ROW_SET);
        EXPECT_EQ(line.find(std::string(" Chosen (T): ") + want[k].set + "   false alarm "), 0u)
            << line;
        EXPECT_NE(line.find(" p "), std::string::npos) << line;
        EXPECT_NE(line.find(" far p "), std::string::npos) << line;
        EXPECT_LE(line.find_last_not_of(' '), static_cast<size_t>(PLAT_COLS - 1)) << line;
        EXPECT_EQ(digits_shown(shots[k], want[k].first), want[k].digits);
        EXPECT_EQ(mr_digits_shown(shots[k], want[k].first), want[k].mr_digits);
        const std::string list = list_shown(shots[k]);
        EXPECT_NE(list.find(want[k].listed), std::string::npos) << list;
        EXPECT_EQ(list.find(want[k].unlisted), std::string::npos) << list;
        // Test 75 alone lies 5.5 sigma out, further than stable samples put a point: the
        // verdict says so where the count alone would not decide.
        const char *rest = k < 2 ? ", 5.5 sigma from the centre line; a stable process of 130 "
                                   "values shows a point that far"
                                 : "; a stable process of 130 values";
        EXPECT_NE(list.find(std::string(want[k].set) + rest), std::string::npos) << list;
        EXPECT_EQ(shots[k].beeps, 0);
    }
    EXPECT_EQ(run.chart_tests, CHART_SET_ALL);
    EXPECT_EQ(chart_screen_tests(), CHART_SET_ALL);

    // Again: the set is still chosen, and its price and those before are known at once.
    steps_seen = 0;
    chart_screen_set_step_hook(count_step);
    start_codes({{'t'}, {'t'}, {'t'}, {KEY_CODE_ESC}});
    ASSERT_EQ(chart_screen_show(v), 0);
    chart_screen_set_step_hook(nullptr);
    ASSERT_EQ(shots.size(), 4u);
    EXPECT_EQ(shot_row(shots[0], ROW_SET).find(" Chosen (T): tests 1 to 8 and MR   false alarm"),
              0u);
    EXPECT_EQ(shot_row(shots[3], ROW_SET).find(" Chosen (T): tests 1 to 8   false alarm"), 0u);
    EXPECT_EQ(steps_seen, 0);
    EXPECT_EQ(chart_screen_tests(), CHART_SET_EIGHT);
    run.chart_tests = 0;
}

// Long level shifts and a few outliers in LCG noise: with every test chosen, tests 1, 2,
// 5, 6, 8 and the MR test fire, test 2 on more than 40 points. Every test that fired is
// listed on the list's pages, which L and a tap on the list turn; each list stops after
// 40 numbers with "and N more".
TEST_F(ChartScreen, TheListPagesThroughEveryTestThatFired)
{
    std::vector<double> v;
    uint32_t seed = 2027;
    for (int i = 0; i < 400; i++) {
        double sum = 0.0;
        for (int k = 0; k < 4; k++) {
            seed = seed * 1664525u + 1013904223u;
            sum += seed / 4294967296.0;
        }
        double x = (sum - 2.0) * 1.7; // about N(0, 1)
        if ((i / 50) % 2 == 1) x += 2.5;
        if (i % 97 == 13) x += 6.0;
        v.push_back(x);
    }
    Chart c;
    ASSERT_EQ(chart_compute(v, &c), 0);
    std::vector<std::string> headings;
    int longest = 0;
    for (int k = 0; k < c.fired_count; k++) {
        headings.push_back((c.fired[k].chart == CHART_MR ? "MR test " : "Test ") +
                           std::to_string(c.fired[k].test) + ": ");
        if (c.fired[k].count > c.fired[longest].count) longest = k;
    }
    const std::string all = [&] {
        std::string t;
        for (const std::string &h : headings)
            t += h;
        return t;
    }();
    for (const char *h : {"Test 1: ", "Test 2: ", "Test 5: ", "Test 6: ", "MR test 1: "})
        ASSERT_NE(all.find(h), std::string::npos) << h << " did not fire: " << all;
    ASSERT_GT(c.fired[longest].count, 40);
    const std::string longest_heading = headings[static_cast<size_t>(longest)];
    const std::string more = "and " + std::to_string(c.fired[longest].count - 40) + " more";
    chart_free(&c);

    run.chart_tests = CHART_SET_ALL;
    help_at(HELP_STATISTICS);
    start_codes({{'l'}, {'L'}, {'l'}, {'l'}, {'l'}, {'l'}, {'l'}, {KEY_CODE_ESC}});
    ASSERT_EQ(chart_screen_show(v), 0);
    // The keys row says how many pages the list has; the shots go round them.
    const std::string keys = shot_row(shots[0], 24);
    const size_t at = keys.find("L: list 1/");
    ASSERT_NE(at, std::string::npos) << keys;
    const int pages = std::atoi(keys.c_str() + at + 10);
    ASSERT_GE(pages, 2);
    ASSERT_LE(static_cast<size_t>(pages), shots.size() - 1);
    std::string listed;
    for (int k = 0; k < pages; k++) {
        SCOPED_TRACE(testing::Message() << "list page " << k + 1);
        EXPECT_NE(shot_row(shots[static_cast<size_t>(k)], 24)
                      .find("L: list " + std::to_string(k + 1) + "/" + std::to_string(pages)),
                  std::string::npos);
        listed += list_shown(shots[static_cast<size_t>(k)]) + " ";
    }
    EXPECT_EQ(shot_row(shots[static_cast<size_t>(pages)], 24), keys); // round to the first
    for (const std::string &h : headings)
        EXPECT_NE(listed.find(h), std::string::npos) << h << " not listed in\n" << listed;
    // The longest list: 40 numbers, then how many more.
    const size_t from = listed.find(longest_heading) + longest_heading.size();
    const size_t to = listed.find(" and ", from);
    ASSERT_NE(to, std::string::npos);
    int numbers = 1;
    for (size_t i = from; i < to; i++)
        numbers += listed[i] == ' ';
    EXPECT_EQ(numbers, 40) << listed.substr(from, to - from);
    EXPECT_EQ(listed.compare(to + 1, more.size(), more), 0) << listed.substr(to, 40);
    EXPECT_EQ(shots.back().beeps, 0);

    // A tap on the list's rows turns it too; with one page L beeps.
    start_codes({{KEY_CODE_ESC}});
    fake_click(ROW_LIST + 1, 30);
    ASSERT_EQ(chart_screen_show(v), 0);
    EXPECT_NE(shot_row(shots[0], 24).find("L: list 2/"), std::string::npos)
        << shot_row(shots[0], 24);
    run.chart_tests = CHART_SET_DEFAULT;
    start_codes({{'l'}, {KEY_CODE_ESC}});
    ASSERT_EQ(chart_screen_show(viscosity), 0);
    EXPECT_EQ(shots[1].beeps, shots[0].beeps + 1);
    run.chart_tests = 0;
}

// A point beyond a limit lies beyond the limit's line, on a row of its own, however near
// the limit: a point on a limit's row is within it. Known limits 0 +- 3 with a point far
// out squeeze the scale until 3.001 and -3.001 round onto the lines.
TEST_F(ChartScreen, APointBeyondALimitIsDrawnBeyondItsLine)
{
    const std::vector<double> near = {0.0,  3.001, 0.2,    -3.001, 0.1, 2.999, -0.3,
                                      12.0, 0.4,   -2.999, 0.0,    3.0, -3.0,  0.5};
    const struct {
        const char *name;
        std::vector<double> values;
        int known, page;
    } samples[] = {{"near the known limits", near, 1, 0},
                   {"viscosity", viscosity, 0, 0},
                   {"long, its second page", long_sample(), 0, 1}};
    for (const auto &sm : samples) {
        SCOPED_TRACE(sm.name);
        Chart c;
        ASSERT_EQ(sm.known ? chart_compute_known(sm.values, 0.0, 1.0, &c)
                           : chart_compute(sm.values, &c),
                  0);
        chart_screen_draw(&c, sm.values, sm.page, CHART_SET_ALL, nullptr);
        const Shot s = shoot();
        const int ucl = line_row(s, "UCL", I_TOP, I_BOTTOM),
                  lcl = line_row(s, "LCL", I_TOP, I_BOTTOM);
        const int mr_ucl = line_row(s, "UCL", MR_TOP, MR_BOTTOM);
        ASSERT_GT(ucl, I_TOP);
        ASSERT_LT(lcl, I_BOTTOM);
        ASSERT_GT(mr_ucl, MR_TOP);
        int beyond = 0;
        const int first = sm.page * CHART_PAGE;
        const int last = std::min(static_cast<int>(sm.values.size()), first + CHART_PAGE);
        for (int i = first; i < last; i++) {
            SCOPED_TRACE(testing::Message() << "observation " << i);
            const double x = sm.values[static_cast<size_t>(i)];
            const int row = point_rows(s, PLOT_LEFT + i - first, I_TOP, I_BOTTOM)[0];
            EXPECT_EQ(row<ucl, x> c.ucl);
            EXPECT_EQ(row > lcl, x < c.lcl);
            beyond += x > c.ucl || x < c.lcl;
            if (i == 0) continue;
            const int mr_row = point_rows(s, PLOT_LEFT + i - first, MR_TOP, MR_BOTTOM)[0];
            EXPECT_EQ(mr_row<mr_ucl, c.mr[i]> c.mr_ucl);
        }
        EXPECT_GT(beyond, 0);
        chart_free(&c);
    }
    // The near sample's scale does put the limits' neighbours on the lines' rows.
    Chart c;
    ASSERT_EQ(chart_compute_known(near, 0.0, 1.0, &c), 0);
    chart_screen_draw(&c, near, 0, CHART_SET_ALL, nullptr);
    const Shot s = shoot();
    EXPECT_EQ(point_rows(s, PLOT_LEFT + 5, I_TOP, I_BOTTOM)[0],
              line_row(s, "UCL", I_TOP, I_BOTTOM));
    EXPECT_EQ(point_rows(s, PLOT_LEFT + 9, I_TOP, I_BOTTOM)[0],
              line_row(s, "LCL", I_TOP, I_BOTTOM));
    chart_free(&c);
}

// The chart opens before its price is known: the line under the charts shows a progress
// mark while the price is computed, and keys typed meanwhile are answered at once: PgDn
// pages at the first step, T a third of the way changes the set and starts its price
// anew, Esc closes without waiting.
TEST_F(ChartScreen, ThePriceFillsInWhileKeysAreAnswered)
{
    std::vector<double> v = long_sample();
    v.resize(97); // an n no other test prices
    run.chart_tests = 0;
    help_at(HELP_STATISTICS);
    during.clear();
    progress_during.clear();
    typed_during = {KEY_CODE_PGDN, key_code_for_char('t'), KEY_CODE_ESC};
    typed_from = {0.0, 0.3, 0.15}; // the mark part done at the last two
    chart_screen_set_step_hook(shoot_and_type);
    start_codes({});
    ASSERT_EQ(chart_screen_show(v), 0);
    chart_screen_set_step_hook(nullptr);
    EXPECT_EQ(shots.size(), 0u); // never waited for a key
    ASSERT_EQ(during.size(), 3u);
    const char *title[] = {"page 1 of 2", "page 2 of 2", "page 2 of 2"};
    const char *set[] = {"test 1", "test 1", "tests 1, 2, 5 and 6"};
    for (size_t k = 0; k < 3; k++) {
        SCOPED_TRACE(testing::Message() << "step " << k);
        EXPECT_NE(shot_row(during[k], 0).find(title[k]), std::string::npos);
        const std::string line = shot_row(during[k], ROW_SET);
        const std::string lead = std::string(" Chosen (T): ") + set[k] + "   price ";
        ASSERT_EQ(line.find(lead), 0u) << line;
        // The mark: 20 cells, full blocks for the share done, shades for the rest, then
        // the percentage.
        const int col = static_cast<int>(lead.size());
        const int done = static_cast<int>(progress_during[k] * 20);
        for (int j = 0; j < 20; j++)
            EXPECT_EQ(cell(during[k], ROW_SET, col + j) & 0xFF, j < done ? 0xDB : 0xB0) << j;
        char percent[16];
        std::snprintf(percent, sizeof percent, "%3d %%",
                      static_cast<int>(progress_during[k] * 100));
        EXPECT_EQ(line.substr(static_cast<size_t>(col) + 21, std::strlen(percent)), percent)
            << line;
        EXPECT_EQ(list_shown(during[k]).find("stable process"), std::string::npos);
    }
    EXPECT_EQ(chart_screen_tests(), CHART_SET_ZONES);
    Chart c;
    ASSERT_EQ(chart_compute(v, &c), 0);
    for (uint16_t tests : {CHART_SET_DEFAULT, CHART_SET_ZONES}) {
        PricePlan plan;
        ChartPrice price;
        chart_screen_plan(&c, tests, &plan);
        EXPECT_EQ(chart_screen_price_known(&plan, &price), -1) << tests;
    }
    chart_free(&c);

    // Left alone, the price fills in and the verdict with it; the mark is gone.
    run.chart_tests = 0;
    start_codes({{KEY_CODE_ESC}});
    ASSERT_EQ(chart_screen_show(v), 0);
    ASSERT_EQ(shots.size(), 1u);
    EXPECT_EQ(shot_row(shots[0], ROW_SET).find(" Chosen (T): test 1   false alarm "), 0u)
        << shot_row(shots[0], ROW_SET);
    EXPECT_NE(list_shown(shots[0]).find("a stable process of 97 values"), std::string::npos);
    run.chart_tests = 0;
}

// ==== No memory ====

// F3, Esc and y over a patterned screen with the nth allocation refused: either the
// chart shows and Esc closes it, or F3 goes to the reader as if there were no chart.
static bool
f3_with_refusal(long n)
{
    return fkey_with_refusal(n, 3, KEY_CODE_ESC);
}

TEST_F(ChartScreen, NoMemoryLeavesF3ToThePrompt)
{
    std::copy(viscosity.begin(), viscosity.end(), run.obs_values);
    run.sample_size = static_cast<int16_t>(viscosity.size());
    help_at(HELP_STATISTICS);
    refusal_fault.clear();
    EXPECT_GE(refusal_walk(f3_with_refusal), 2); // the chart's block, the covered screen
    EXPECT_EQ(refusal_fault, "");
    EXPECT_FALSE(f3_with_refusal(0));
    EXPECT_EQ(refusal_fault, "");
}
