#include "app/figures_box.h"

#include <cstdio>
#include <string>
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "app/help.h"
#include "tests/app/screen_steps.h"
#include "tests/refusal.h"
#include "tests/stats/example_sample.h"
#include "tui/help_box.h"

// F2 over the help's fixture: the same screens, with the figures' hook installed too.
namespace {
class MoreFigures : public Help {
  protected:
    void SetUp() override
    {
        Help::SetUp();
        figures_box_install();
    }
    void TearDown() override
    {
        kbd_set_fkey_hook(2, nullptr);
        Help::TearDown();
    }
};
} // namespace

// The worksheet from the start-up defaults, over a screen of its own, until Escape.
static void
run_sheet(std::vector<std::string> script)
{
    simulate_set_seed_source(seed_minus_one);
    help_at(HELP_WORKSHEET);
    start_script(std::move(script));
    worksheet_run();
    expect_script_done();
}

// The arrow keys from the lower limit to each input field.
static const struct {
    int field;
    std::vector<std::string> path;
} field_paths[] = {
    {1, {}},         {2, {">"}},
    {3, {">", ">"}}, {4, {">", ">", "_"}},
    {5, {"_"}},      {6, {">", ">", "_", "_"}},
    {8, {"_", "_"}}, {12, {"_", "_", "_"}},
};

// The text with every run of blanks made one, so that a figure and its value are found
// in whatever column the box aligns the values.
static std::string
squeezed(const std::string &text)
{
    std::string t;
    for (char ch : text)
        if (ch != ' ' || t.empty() || t.back() != ' ') t += ch;
    return t;
}

// At every field the box shows the defaults' figures (mpmath, as in the figures' tests:
// 0.2867 ppm each side; Cp's bound 0.9611, Cpk's 0.9976 for n = 10) and the screen comes
// back cell for cell. The exact tail needs a bound under test: none above the alpha
// field, which first computes it; F1's 0.004656 for 1.046 in the bound's field.
TEST_F(MoreFigures, EveryWorksheetFieldOpensTheBoxAndComesBackExactly)
{
    const char *const words[] = {"Expected below LSL, ppm:",
                                 "0.2867",
                                 "Lower 0.95 bound on Cp:",
                                 "0.9611",
                                 "0.9976",
                                 "Confidence of the bound, exact:",
                                 "(asked 0.950)"};
    for (const auto &c : field_paths) {
        SCOPED_TRACE(testing::Message() << "field " << c.field);
        TearDown();
        SetUp();
        std::vector<std::string> script = c.path;
        size_t f = script.size();
        script.insert(script.end(), {"@", "x", "\x1b"});
        run_sheet(script);
        EXPECT_EQ(help_problems(f, "More figures", "n = 10 with them"), "");
        ASSERT_GE(shots.size(), f + 2);
        std::string box = shot_text(shots[f + 1]);
        for (const char *w : words)
            EXPECT_NE(box.find(w), std::string::npos) << w << " not in\n" << box;
        const char *tail = c.field == 12 ? "P(Cpm estimate < 1.046), exact: 0.004656"
                                         : "P(Cpm estimate < b), exact: no bound under test yet";
        EXPECT_NE(squeezed(box).find(tail), std::string::npos) << tail << " not in\n" << box;
    }
}

// F1's texts on the screens with figures tell of F2.
TEST_F(MoreFigures, F1TellsOfF2WhereItShowsFigures)
{
    const char *title = nullptr;
    for (int screen : {HELP_STATISTICS, HELP_HISTOGRAM}) {
        help_at(screen);
        const char *text = help_text_now(&title);
        ASSERT_NE(text, nullptr);
        EXPECT_NE(std::strstr(text, "F2 shows more figures"), nullptr) << text;
    }
    help_at(HELP_WORKSHEET);
    for (const auto &c : field_paths) {
        ws.field = static_cast<int16_t>(c.field);
        const char *text = help_text_now(&title);
        ASSERT_NE(text, nullptr);
        EXPECT_NE(std::strstr(text, "F2 shows more figures"), nullptr) << text;
    }
}

// Changing a field changes the figures: n 10 to 30, F2 again (Cp's bound 1.280, Cpk's
// 1.293 by mpmath); the bound under test as typed, before the field stores it.
TEST_F(MoreFigures, TheFiguresFollowTheInputs)
{
    run_sheet({">", ">", "@", "x", "\b\b30", "_", "@", "x", "\x1b"});
    ASSERT_GE(shots.size(), 8u);
    std::string before = shot_text(shots[3]), after = shot_text(shots[7]);
    EXPECT_NE(before.find("n = 10 with them"), std::string::npos) << before;
    EXPECT_NE(after.find("n = 30 with them"), std::string::npos) << after;
    EXPECT_NE(after.find("1.28"), std::string::npos) << after;
    EXPECT_NE(after.find("1.293"), std::string::npos) << after;
    EXPECT_EQ(difference(shots[6], shots[8]), "");

    TearDown();
    SetUp();
    run_sheet({"_", "_", "_", "\b2", "@", "x", "\x1b"});
    ASSERT_GE(shots.size(), 6u);
    std::string typed = shot_text(shots[5]);
    EXPECT_NE(typed.find("P(Cpm estimate < 2.046), exact:"), std::string::npos) << typed;
}

// F2 at the statistics and at the histogram (the replay's seventh and eighth keys): the box and the
// exact restore, for SHIFT1 (A^2 0.07762 and median 50.015 by mpmath) and for two values (too few
// for the test); the closing key goes nowhere, so the analysis ends as without F2.
TEST_F(MoreFigures, StatisticsAndHistogramOpenTheBoxAndComeBackExactly)
{
    const struct {
        const char *name;
        std::vector<double> values;
        const char *words;
    } samples[] = {
        {"SHIFT1", shift1, "Anderson-Darling A^2:"},
        {"two values", {12.5, 3}, "too few values"},
    };
    for (const auto &s : samples)
        for (size_t f : {6, 7}) {
            SCOPED_TRACE(testing::Message() << s.name << ", before step " << f);
            TearDown();
            SetUp();
            write_run1(s.values);
            open_dialogue();
            std::vector<std::string> flow = batch_flow;
            flow.insert(flow.begin() + static_cast<long>(f), {"@", "q"});
            start_script(flow);
            analyse_sample_data();
            expect_script_done();
            EXPECT_EQ(help_problems(f, "More figures", s.words), "");
            EXPECT_STREQ(run.report_name, "RUN1.out");
            if (s.values.size() == shift1.size()) {
                std::string box = shot_text(shots[f + 1]);
                EXPECT_NE(box.find("0.07762"), std::string::npos) << box;
                EXPECT_NE(box.find("50.015"), std::string::npos) << box;
                EXPECT_NE(box.find("no evidence against a normal process"), std::string::npos);
            }
        }
}

// Where F2 had nothing to do it still has nothing.
TEST_F(MoreFigures, ElsewhereF2KeepsItsOldBehaviour)
{
    expect_fkey_idle_elsewhere(2, {0, 1, 3, 4, 5, 6});
}

static void
expect_box_fits()
{
    const char *title = nullptr;
    const char *text = figures_box_text_now(&title);
    ASSERT_NE(text, nullptr);
    expect_fits_box(text);
}

// Every text fits its box whole, with the longest figures and the reasons in words.
TEST_F(MoreFigures, EveryTextFitsItsBox)
{
    help_at(HELP_WORKSHEET);
    const struct {
        double lsl, usl, target, mean, sigma, bound;
        int16_t n;
    } sheets[] = {
        {0, 100, 50, 50, 10, 1.046, 10},
        {-1.23456e300, 1.23456e300, 0, -9.87654e-300, 1e-300, -123.456, 999},
        {0, 100, 50, 1e13, 10, 1.23456789e-300, 2}, // out of reach
        {20, 10, 15, 15, -1, 0, 0},                 // repaired
    };
    for (const auto &c : sheets) {
        SCOPED_TRACE(testing::Message() << "mean " << c.mean);
        run.spec_lower = c.lsl;
        run.spec_upper = c.usl;
        run.target = c.target;
        run.proc_mean = c.mean;
        run.proc_sigma = c.sigma;
        run.sample_size = c.n;
        run.sim_bound = c.bound;
        ASSERT_NO_FATAL_FAILURE(expect_box_fits());
    }
    std::vector<double> full;
    for (int i = 0; i < OBS_MAX; i++)
        full.push_back(i % 3 == 0 ? -1.23456789e300 : 9.87654321e299);
    const std::vector<double> samples[] = {
        shift1, {42.5}, {4, 4, 4, 4, 4, 4, 4, 4, 4}, {1, 1, 1, 1, 1, 2, 2, 3, 5, 30}, full,
        {25.0003, 24.9996, 25.0001, 24.9994, 25.0007, 25.0000, 24.9998, 25.0004}, // the note
    };
    for (int screen : {HELP_STATISTICS, HELP_HISTOGRAM})
        for (const std::vector<double> &v : samples) {
            SCOPED_TRACE(testing::Message() << "screen " << screen << ", n = " << v.size());
            help_at(screen);
            std::copy(v.begin(), v.end(), run.obs_values);
            run.sample_size = static_cast<int16_t>(v.size());
            run.spec_lower = -123456.7;
            run.spec_upper = 1234567.8;
            ASSERT_NO_FATAL_FAILURE(expect_box_fits());
        }
}

// A precision bore (sigma 0.0004 mm): the worksheet's three decimals make its deviation
// 0.000, and the analysis's F2 says so; SHIFT1's 0.2434 kept as 0.243 moves 0.2 %: no word.
TEST_F(MoreFigures, TheAnalysisTellsWhenTheWorksheetsRoundingChangesTheDeviation)
{
    const std::vector<double> bore = {25.0003, 24.9996, 25.0001, 24.9994, 25.0007, 25.0000,
                                      24.9998, 25.0004, 24.9993, 25.0002, 25.0005, 24.9999};
    const struct {
        const std::vector<double> *v;
        bool told;
    } cases[] = {{&bore, true}, {&shift1, false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.v->size());
        help_at(HELP_STATISTICS);
        std::copy(c.v->begin(), c.v->end(), run.obs_values);
        run.sample_size = static_cast<int16_t>(c.v->size());
        run.spec_lower = 24.99;
        run.spec_upper = 25.01;
        const char *title = nullptr;
        const char *text = figures_box_text_now(&title);
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(std::strstr(text, "The worksheet keeps three decimals: give these data in a "
                                    "smaller unit") != nullptr,
                  c.told)
            << text;
        ASSERT_NO_FATAL_FAILURE(expect_box_fits());
    }
}

// ==== No memory for the box ====

static bool
f2_with_refusal(long n)
{
    return fkey_with_refusal(n, 2);
}

TEST_F(MoreFigures, NoMemoryForTheBoxLeavesF2ToThePrompt)
{
    win_set_shadow(1, 8, 0, 0); // the shadow is an allocation of its own
    std::copy(shift1.begin(), shift1.end(), run.obs_values);
    run.sample_size = static_cast<int16_t>(shift1.size());
    // The worksheet's box: record, saved cells, shadow; the sample's also its sorted copy.
    const struct {
        int screen;
        long least_passes;
    } cases[] = {{HELP_WORKSHEET, 3}, {HELP_STATISTICS, 4}, {HELP_HISTOGRAM, 4}};
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << "screen " << c.screen);
        help_at(c.screen);
        refusal_fault.clear();
        long passes = refusal_walk(f2_with_refusal);
        EXPECT_GE(passes, c.least_passes);
        EXPECT_EQ(refusal_fault, "");
        EXPECT_FALSE(f2_with_refusal(0));
        EXPECT_EQ(refusal_fault, "");
    }
}
