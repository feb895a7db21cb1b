#include "app/chart_screen.h"

#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/figures_box.h"
#include "app/help.h"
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
        all += (all.empty() ? "" : " ") + row.substr(1);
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
                          "PgDn, PgUp, Home, End"})
        EXPECT_NE(std::strstr(text, w), nullptr) << w;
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
          "Cpm: 0.7233; observed outside: 0 (0 ppm)",
          "Control chart (F3): 1 point fails test 1"})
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
