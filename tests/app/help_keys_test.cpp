// The key line at the foot of each worksheet field's F1 text against what the field
// does: every key the line names is pressed in that field, and the field must do what
// the line says, in its cells while the edit goes on, or in where the cursor goes, what
// value stays and whether the simulation runs once the edit ends.
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "app/help.h"
#include "state/run_state.h"
#include "tests/fake_platform.h"
#include "tests/worksheet/key_script.h"
#include "tests/worksheet/sim_start.h"
#include "worksheet/compute.h"
#include "worksheet/image.h"
#include "worksheet/nav.h"
#include "worksheet/sheet.h"

// ==== Driving the worksheet ====
// The worksheet drops keys typed ahead, so each step is typed once it waits; at every
// wait the current field and its cells are kept.

static std::vector<std::string> steps;
static size_t next_step;
static std::vector<int> field_at;         // field_at[k]: the field when step k was typed
static std::vector<std::string> cells_at; // that field's characters then
static int tested;                        // the field the case is about
static std::vector<double> value_at;      // its value then

static double
value_of(int field)
{
    switch (field) {
    case WS_LSL:
        return run.spec_lower;
    case WS_USL:
        return run.spec_upper;
    case WS_N:
        return run.sample_size;
    case WS_MEAN:
        return run.proc_mean;
    case WS_TARGET:
        return run.target;
    case WS_SIGMA:
        return run.proc_sigma;
    case WS_ALPHA:
        return run.alpha;
    default:
        return run.sim_bound;
    }
}

static void
type_next_step()
{
    const FieldPlace &f = ws_fields[ws.field];
    field_at.push_back(ws.field);
    cells_at.push_back(fake_row_text(f.row, f.col, f.width));
    value_at.push_back(value_of(tested));
    if (next_step >= steps.size()) return; // the fake platform then ends the test
    for (uint16_t code : script_keys(steps[next_step].c_str()))
        fake_type(code);
    next_step++;
    fake_set_idle_hook(type_next_step);
}

// Arrow keys from the lower limit to each input field, one a step.
static std::vector<std::string>
path_to(int field)
{
    switch (field) {
    case WS_USL:
        return {">"};
    case WS_N:
        return {">", ">"};
    case WS_MEAN:
        return {">", ">", "_"};
    case WS_TARGET:
        return {"_"};
    case WS_SIGMA:
        return {">", ">", "_", "_"};
    case WS_ALPHA:
        return {"_", "_"};
    case WS_SIM_BOUND:
        return {"_", "_", "_"};
    default:
        return {};
    }
}

// The field's F1 text on one line, so that a phrase may run across its line breaks.
static std::string
help_of(int field)
{
    ws.field = static_cast<int16_t>(field);
    help_at(HELP_WORKSHEET);
    const char *title = nullptr;
    const char *text = help_text_now(&title);
    std::string s = text != nullptr ? text : "";
    for (char &c : s)
        if (c == '\n') c = ' ';
    ws.field = 0;
    return s;
}

// The defaults with a lower limit of -12, so that every field but alpha starts with
// integer digits to remove (the bound offered is then 1.172); a fixed seed, the picture
// decoded.
class HelpKeys : public testing::Test {
  protected:
    void SetUp() override
    {
        ws_start_fresh();
        run.spec_lower = -12.0;
    }
    void TearDown() override
    {
        simulate_set_seed_source(nullptr);
        help_at(HELP_NONE);
    }
    // The way to the field, then each of the steps; returns when Escape leaves.
    static void run_in(int field, std::vector<std::string> then)
    {
        steps = path_to(field);
        steps.insert(steps.end(), then.begin(), then.end());
        next_step = 0;
        tested = field;
        field_at.clear();
        cells_at.clear();
        value_at.clear();
        fake_set_idle_hook(type_next_step);
        worksheet_run();
        EXPECT_EQ(next_step, steps.size()) << "the worksheet left before the script ended";
        EXPECT_EQ(fake_keys_left(), 0);
    }
};

// ==== Keys that edit ====

namespace {
struct EditCase {
    int field;
    const char *says;  // the key line's words for the keys
    const char *keys;  // typed in the field, no key that ends the edit
    const char *cells; // the field's characters afterwards
    bool beep;         // the field refuses the key
};
} // namespace

static constexpr const char *DIGIT = "a digit enters at the right";
static constexpr const char *REMOVE = "Backspace or Del removes the last digit";
static constexpr const char *SIGN = "\"-\" flips the sign";
static constexpr const char *POINT = "\".\" goes to the decimals";

static const EditCase edit_cases[] = {
    {WS_LSL, DIGIT, "7", "- 127.000", false},
    {WS_LSL, REMOVE, "\b", "-   1.000", false},
    {WS_LSL, REMOVE, "~", "-   1.000", false},
    {WS_LSL, SIGN, "-", "   12.000", false},
    {WS_LSL, POINT, ".5", "-  12.500", false},
    {WS_USL, DIGIT, "7", " 1007.000", false},
    {WS_USL, REMOVE, "\b", "   10.000", false},
    {WS_USL, REMOVE, "~", "   10.000", false},
    {WS_USL, SIGN, "-", "- 100.000", false},
    {WS_USL, POINT, ".5", "  100.500", false},
    {WS_N, DIGIT, "7", " 107", false},
    {WS_N, REMOVE, "\b", "   1", false},
    {WS_N, REMOVE, "~", "   1", false},
    {WS_N, SIGN, "-", "- 10", false},
    {WS_N, "\".\" is refused", ".", "  10", true},
    {WS_MEAN, DIGIT, "7", "   507.000", false},
    {WS_MEAN, REMOVE, "\b", "     5.000", false},
    {WS_MEAN, REMOVE, "~", "     5.000", false},
    {WS_MEAN, SIGN, "-", "-   50.000", false},
    {WS_MEAN, POINT, ".5", "    50.500", false},
    {WS_TARGET, DIGIT, "7", "   507.000", false},
    {WS_TARGET, REMOVE, "\b", "     5.000", false},
    {WS_TARGET, REMOVE, "~", "     5.000", false},
    {WS_TARGET, SIGN, "-", "-   50.000", false},
    {WS_TARGET, POINT, ".5", "    50.500", false},
    {WS_SIGMA, DIGIT, "7", "   107.000", false},
    {WS_SIGMA, REMOVE, "\b", "     1.000", false},
    {WS_SIGMA, REMOVE, "~", "     1.000", false},
    {WS_SIGMA, SIGN, "-", "-   10.000", false},
    {WS_SIGMA, POINT, ".5", "    10.500", false},
    // Alpha has no integer digit of its own: the one typed is the one removed.
    {WS_ALPHA, DIGIT, "7", "  7.050", false},
    {WS_ALPHA, REMOVE, "7\b", "   .050", false},
    {WS_ALPHA, REMOVE, "7~", "   .050", false},
    {WS_ALPHA, SIGN, "-", "- 0.050", false},
    {WS_ALPHA, POINT, ".5", "  0.550", false},
    {WS_SIM_BOUND, DIGIT, "7", "  17.172", false},
    {WS_SIM_BOUND, REMOVE, "\b", "    .172", false},
    {WS_SIM_BOUND, REMOVE, "~", "    .172", false},
    {WS_SIM_BOUND, SIGN, "-", "-  1.172", false},
    {WS_SIM_BOUND, POINT, ".5", "   1.572", false},
};

TEST_F(HelpKeys, EachEditingKeyDoesWhatItsFieldsKeyLineSays)
{
    for (const EditCase &c : edit_cases) {
        SCOPED_TRACE(testing::Message() << "field " << c.field << ", keys \"" << c.keys << "\"");
        TearDown();
        SetUp();
        EXPECT_NE(help_of(c.field).find(c.says), std::string::npos) << help_of(c.field);
        run_in(c.field, {c.keys, "\r", "\x1b"});       // Esc is refused among the decimals
        const size_t at = path_to(c.field).size() + 1; // the wait after the keys
        ASSERT_GT(cells_at.size(), at);
        EXPECT_EQ(field_at[at], c.field);
        EXPECT_EQ(cells_at[at], c.cells);
        EXPECT_EQ(fake_beeps, c.beep ? 1 : 0);
    }
}

// ==== Keys that end the edit ====

namespace {
struct EndCase {
    int field;
    const char *says;
    const char *keys; // a digit or two, then the key that ends the edit
    double value;     // the field's value at the next wait, or once the worksheet is left
    int then_field;   // where the next wait is; 0 when the worksheet was left
    bool simulated;   // the simulation ran
    int beeps;
    const char *leave; // keys that leave the worksheet afterwards, one a step
};
} // namespace

static constexpr const char *STAYS = "Enter keeps the value and stays here";
static constexpr const char *MOVES = "an arrow keeps it and moves on";
static constexpr const char *LEAVES = "Esc keeps it and leaves the worksheet";
static constexpr const char *RUNS =
    "Enter, Left, Down or the third decimal keep the value and run the simulation here";
static constexpr const char *MOVES_WITHOUT = "Up and Right keep it and move on";
static constexpr const char *NOT_AMONG = "leaves the worksheet, except among the decimals";
// The bound offered from alpha 0.05: Cpm 112 / 60 times sqrt(3.9403 / 10), the chi-square
// point over n = 10 on target.
static constexpr double OFFERED = 1.1717403067473249;

static const EndCase end_cases[] = {
    {WS_LSL, STAYS, "7\r", -127.0, WS_LSL, false, 0, "\x1b"},
    {WS_LSL, MOVES, "7>", -127.0, WS_USL, false, 0, "\x1b"},
    {WS_LSL, LEAVES, "7\x1b", -127.0, 0, false, 0, nullptr},
    {WS_USL, STAYS, "7\r", 1007.0, WS_USL, false, 0, "\x1b"},
    {WS_USL, MOVES, "7>", 1007.0, WS_N, false, 0, "\x1b"},
    {WS_USL, LEAVES, "7\x1b", 1007.0, 0, false, 0, nullptr},
    {WS_N, STAYS, "7\r", 107.0, WS_N, false, 0, "\x1b"},
    {WS_N, MOVES, "7_", 107.0, WS_MEAN, false, 0, "\x1b"},
    {WS_N, LEAVES, "7\x1b", 107.0, 0, false, 0, nullptr},
    {WS_MEAN, STAYS, "7\r", 507.0, WS_MEAN, false, 0, "\x1b"},
    {WS_MEAN, MOVES, "7_", 507.0, WS_SIGMA, false, 0, "\x1b"},
    {WS_MEAN, LEAVES, "7\x1b", 507.0, 0, false, 0, nullptr},
    {WS_TARGET, STAYS, "7\r", 507.0, WS_TARGET, false, 0, "\x1b"},
    {WS_TARGET, MOVES, "7_", 507.0, WS_ALPHA, false, 0, "\x1b"},
    {WS_TARGET, LEAVES, "7\x1b", 507.0, 0, false, 0, nullptr},
    {WS_SIGMA, STAYS, "7\r", 107.0, WS_SIGMA, false, 0, "\x1b"},
    {WS_SIGMA, MOVES, "7_", 107.0, WS_ALPHA, false, 0, "\x1b"},
    {WS_SIGMA, LEAVES, "7\x1b", 107.0, 0, false, 0, nullptr},
    {WS_ALPHA, STAYS, ".1\r", 0.15, WS_ALPHA, false, 0, "\x1b"},
    {WS_ALPHA, MOVES, ".1_", 0.15, WS_SIM_BOUND, false, 0, "\x1b"},
    {WS_ALPHA, LEAVES, "\x1b", 0.05, 0, false, 0, nullptr},
    {WS_SIM_BOUND, RUNS, "7\r", 17.172, WS_SIM_BOUND, true, 0, "\x1b"},
    {WS_SIM_BOUND, RUNS, "7<", 17.172, WS_SIM_BOUND, true, 1, "\x1b"},
    {WS_SIM_BOUND, RUNS, "7_", 17.172, WS_SIM_BOUND, true, 1, "\x1b"},
    {WS_SIM_BOUND, RUNS, "7.123", 17.123, WS_SIM_BOUND, true, 0, "\x1b"},
    {WS_SIM_BOUND, MOVES_WITHOUT, "7^", 17.172, WS_TARGET, false, 0, "\x1b"},
    {WS_SIM_BOUND, MOVES_WITHOUT, "7>", 17.172, WS_ALPHA, false, 0, "\x1b"},
    {WS_SIM_BOUND, LEAVES, "7\x1b", 17.172, 0, false, 0, nullptr},
    // Among the decimals Esc is refused (the reader and the field beep) and the edit goes
    // on, the value not yet stored; Up then leaves it, unsimulated.
    {WS_SIM_BOUND, NOT_AMONG, "7.5\x1b", OFFERED, WS_SIM_BOUND, false, 2, "^\x1b"},
};

TEST_F(HelpKeys, EachEndingKeyDoesWhatItsFieldsKeyLineSays)
{
    for (const EndCase &c : end_cases) {
        SCOPED_TRACE(testing::Message() << "field " << c.field << ", keys \"" << c.keys << "\"");
        TearDown();
        SetUp();
        EXPECT_NE(help_of(c.field).find(c.says), std::string::npos) << help_of(c.field);
        std::vector<std::string> then = {c.keys};
        for (const char *k = c.leave; k != nullptr && *k != '\0'; k++)
            then.push_back(std::string(1, *k));
        run_in(c.field, then);
        const size_t at = path_to(c.field).size() + 1;
        if (c.then_field != 0) {
            ASSERT_GT(field_at.size(), at);
            EXPECT_EQ(field_at[at], c.then_field);
            EXPECT_DOUBLE_EQ(value_at[at], c.value);
        } else {
            EXPECT_EQ(field_at.size(), at) << "the worksheet waited again after Escape";
            EXPECT_DOUBLE_EQ(value_of(c.field), c.value);
        }
        EXPECT_EQ(ws.sim_reps > 0, c.simulated) << ws.sim_reps << " replications";
        EXPECT_EQ(fake_beeps, c.beeps);
    }
}
