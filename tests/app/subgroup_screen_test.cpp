// F3's S key: the sample in subgroups on F3 and F2, and back to individual values.
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/chart_screen.h"
#include "app/figures_box.h"
#include "app/help.h"
#include "base/fmt.h"
#include "tui/help_box.h"
#include "stats/subgroup.h"
#include "tests/app/screen_steps.h"

// The 20 viscosity readings of the chart screen's tests: four subgroups of 5.
static const std::vector<double> viscosity = {34.05, 34.40, 33.59, 35.96, 34.70, 33.51, 33.79,
                                              34.04, 34.52, 33.75, 33.27, 33.71, 34.03, 34.58,
                                              34.02, 33.97, 34.05, 34.04, 33.73, 34.05};
static constexpr int I_TOP = 2, I_BOTTOM = 11, PLOT_LEFT = 16;
static constexpr int BULLET = 0x07;

namespace {
class SubgroupScreen : public Help {
  protected:
    void SetUp() override
    {
        Help::SetUp();
        chart_screen_install();
        figures_box_install();
    }
    void TearDown() override
    {
        kbd_set_fkey_hook(3, nullptr);
        Help::TearDown();
    }
};
} // namespace

// The columns of the upper plot that hold a point (a bullet or a test's digit).
static int
points_shown(const Shot &s)
{
    int count = 0;
    for (int col = PLOT_LEFT; col < PLAT_COLS; col++)
        for (int r = I_TOP; r <= I_BOTTOM; r++) {
            const int ch = s.cells[r * PLAT_COLS + col] & 0xFF;
            if (ch == BULLET || (ch >= '1' && ch <= '8')) {
                count++;
                break;
            }
        }
    return count;
}

// S 5 Enter: the X-bar and R chart of four subgroups, limits from the pooled sigma; a size
// out of range beeps; S 1 Enter: the individuals again. The size holds for F2 meanwhile.
TEST_F(SubgroupScreen, SShowsTheSubgroupsAndOneTheIndividuals)
{
    start_codes({{'s'}, {'7'}, {'7'}, {KEY_CODE_ENTER}, {'5'}, {KEY_CODE_ENTER}, {'s'}, {'1'},
                 {KEY_CODE_ENTER}, {KEY_CODE_ESC}});
    ASSERT_EQ(chart_screen_show(viscosity), 0);
    ASSERT_EQ(shots.size(), 10u);
    EXPECT_NE(shot_row(shots[1], 24).find("Subgroup size, 1 (individual values) to 50"),
              std::string::npos)
        << shot_row(shots[1], 24);
    EXPECT_EQ(shots[4].beeps, shots[3].beeps + 1); // 77 is no size, and the prompt says why
    EXPECT_EQ(shot_row(shots[4], 24).find(" 77 is no size: sizes go from 2 to 50 (1: individual "
                                          "values): _"),
              0u)
        << shot_row(shots[4], 24);
    EXPECT_EQ(shot_row(shots[5], 24).find(" Subgroup size, 1 (individual values) to 50, then "
                                          "Enter: 5_"),
              0u)
        << shot_row(shots[5], 24);
    const Shot &grouped = shots[6];
    EXPECT_EQ(shot_row(grouped, 0).find(" Subgroups of 5 (S): 4 subgroups, 0 to 3, page"), 0u)
        << shot_row(grouped, 0); // all of 5: no word of a short last one
    EXPECT_EQ(points_shown(grouped), 4);
    EXPECT_EQ(shot_row(grouped, I_BOTTOM + 1).rfind("subgroup ", 0), 0u)
        << shot_row(grouped, I_BOTTOM + 1);

    // The limits the stats give for the same subgroups.
    Subgroups g;
    ASSERT_EQ(subgroup_consecutive(20, 5, &g), 0);
    SubgroupStats s;
    ASSERT_EQ(subgroup_stats(viscosity, &g, &s), 0);
    SubgroupWithin w;
    subgroup_within(&s, &g, SUBGROUP_POOLED, &w);
    char want[128];
    fmt_snprintf(want, sizeof want, "X-bar chart: UCL = %.7g, CL = 34.088",
                 34.088 + 3 * w.sigma / std::sqrt(5.0));
    EXPECT_NE(shot_text(grouped).find(want), std::string::npos) << want << "\n"
                                                                << shot_text(grouped);
    fmt_snprintf(want, sizeof want, "R chart: UCL = %.7g, CL = %.7g, LCL = 0",
                 (subgroup_d2(5) + 3 * subgroup_d3(5)) * w.sigma, subgroup_d2(5) * w.sigma);
    EXPECT_NE(shot_text(grouped).find(want), std::string::npos) << want;
    EXPECT_EQ(shot_row(shots[9], 0).find(" Control chart of the sample: n = 20"), 0u);
    EXPECT_EQ(points_shown(shots[9]), 20);
    EXPECT_EQ(shot_row(shots[9], I_BOTTOM + 1).rfind("observation ", 0), 0u);

    // F2 with the size in force: the pooled sigma of the subgroups, their verdict.
    std::copy(viscosity.begin(), viscosity.end(), run.obs_values);
    run.sample_size = 20;
    run.spec_lower = 33;
    run.spec_upper = 36;
    run.target = 34.5;
    run.subgroup_size = 5;
    help_at(HELP_STATISTICS);
    const char *title = nullptr;
    const char *text = figures_box_text_now(&title);
    ASSERT_NE(text, nullptr);
    fmt_snprintf(want, sizeof want, "%.7g", w.sigma);
    EXPECT_NE(std::string(text).find(want), std::string::npos) << want << " not in\n" << text;
    std::string words; // the text with its line breaks and indents as single blanks
    for (const char *c = text; *c; c++)
        if (*c != ' ' && *c != '\n')
            words += *c;
        else if (!words.empty() && words.back() != ' ')
            words += ' ';
    EXPECT_NE(words.find("a stable process of 4 subgroups fails it"), std::string::npos)
        << text;
    // The within row says whose sigma it is, and the box keeps to its lines.
    EXPECT_NE(std::string(text).find("\nCapability against LSL = 33 and USL = 36 (within: "
                                     "pooled, subgroups of 5):\n"),
              std::string::npos)
        << text;
    run.spec_lower = -12345.678;
    run.spec_upper = 12345.678;
    text = figures_box_text_now(&title);
    ASSERT_NE(text, nullptr);
    EXPECT_NE(std::string(text).find("\nLSL = -12345.68, USL = 12345.68; within sigma pooled "
                                     "from subgroups of 5:\n"),
              std::string::npos)
        << text;
    int lines = 1;
    for (const char *c = text; *c; c++) {
        const char *end = std::strchr(c, '\n');
        if (end == nullptr) end = c + std::strlen(c);
        EXPECT_LE(end - c, HELP_BOX_MAX_WIDTH) << std::string(c, end);
        if (*end == '\0') break;
        lines++;
        c = end;
    }
    EXPECT_LE(lines, HELP_BOX_MAX_LINES) << text;
    subgroup_stats_free(&s);
    subgroup_free(&g);
}

// The MR bit tests the second chart: under subgroups' means it is the R chart's test 1, and
// the chosen set, the price's progress and the list say so.
TEST_F(SubgroupScreen, TheSpreadChartsTestIsNamedForItsChart)
{
    run.chart_tests = CHART_SET_ALL;
    start_codes({{'s'}, {'5'}, {KEY_CODE_ENTER}, {KEY_CODE_ESC}});
    ASSERT_EQ(chart_screen_show(viscosity), 0);
    ASSERT_GE(shots.size(), 4u);
    const auto said = [](const Shot &s, const char *what) {
        return shot_text(s).find(what) != std::string::npos;
    };
    EXPECT_TRUE(said(shots[0], "Chosen (T): tests 1 to 8 and MR")) << shot_text(shots[0]);
    const Shot &grouped = shots[3];
    EXPECT_TRUE(said(grouped, "Chosen (T): tests 1 to 8 and R")) << shot_text(grouped);
    EXPECT_FALSE(said(grouped, "MR")) << shot_text(grouped);
    run.chart_tests = 0;
}

// A size beyond the sample makes one subgroup of all of it; a size that leaves a last
// subgroup of one value still charts (that one has no range).
TEST_F(SubgroupScreen, SizesThatTheSampleBarelyTakes)
{
    for (int size : {50, 19}) {
        SCOPED_TRACE(testing::Message() << "size " << size);
        run.subgroup_size = static_cast<int16_t>(size);
        start_codes({{KEY_CODE_ESC}});
        ASSERT_EQ(chart_screen_show(viscosity), 0);
        ASSERT_EQ(shots.size(), 1u);
        const int groups = size == 50 ? 1 : 2;
        EXPECT_EQ(points_shown(shots[0]), groups);
        char title[64];
        fmt_snprintf(title, sizeof title, " Subgroups of %d (S): %d subgroups, 0 to %d%s", size,
                     groups, groups - 1, size == 19 ? "; the last holds 1," : ", page");
        EXPECT_EQ(shot_row(shots[0], 0).find(title), 0u) << shot_row(shots[0], 0);
        if (size != 19) continue;
        // The last subgroup, of one value, has its limits at 3 sigma, wider than the lines
        // of the subgroup of 19: its column shows them on rows of their own.
        std::vector<int> rows; // the limits' rows in the column of the subgroup of one
        int ucl_row = -1;      // the line of the subgroup of 19's upper limit
        for (int r = I_TOP; r <= I_BOTTOM; r++) {
            if ((shots[0].cells[r * PLAT_COLS + PLOT_LEFT + 1] & 0xFF) == 0xCD) rows.push_back(r);
            if (shot_row(shots[0], r).rfind("UCL ", 0) == 0) ucl_row = r;
        }
        ASSERT_EQ(rows.size(), 2u) << shot_text(shots[0]);
        EXPECT_LT(rows[0], ucl_row) << shot_text(shots[0]); // above the line: wider
    }
}
