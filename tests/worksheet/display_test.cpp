/*
 * Redraws the worksheet on a fake 80-column screen and reads the cells back, both characters and
 * attribute bytes. The fixture tests change the shared globals run and ws, call worksheet_show or
 * worksheet_show_sim, and compare screen regions with the expected text. Because those globals and
 * the screen outlive a test, the fixture rebuilds them before each one. Two table-driven tests
 * without the fixture check masked printing and character search directly.
 */
#include "worksheet/display.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "state/run_state.h"
#include "tests/fake_platform.h"
#include "tui/scr.h"
#include "worksheet/compute.h"
#include "worksheet/image.h"
#include "worksheet/sheet.h"

namespace {
// Row and column count from 0, and the length of the text is also the number of cells checked, so
// leading and trailing blanks matter.
struct FieldText {
    int row, col;
    const char *text;
};
} // namespace

// The bare picture on the screen with the start-up values in the run state.
class WorksheetShow : public testing::Test {
  protected:
    void SetUp() override
    {
        fake_reset();
        run = RunState{};
        ws = WorksheetState{};
        run_state_defaults();
        scr_unpack(ws.image, ws_image_data);
        // These copies match the run state at the start, so the summary counts as untouched; the
        // filename test later moves the run values away from them.
        ws.entry_sample_size = run.sample_size;
        ws.entry_mean = run.proc_mean;
        ws.entry_sigma = run.proc_sigma;
        // This also blanks the bound displays on the screen and withdraws the bound, so the
        // picture is restored after it to leave every cell as drawn.
        compute_indices();
        scr_restore(SCREEN_CELLS, 0, ws.image);
    }
};

TEST_F(WorksheetShow, DefaultsStandInTheirFields)
{
    worksheet_show();
    const FieldText want[] = {
        {3, 59, "<<none>>"},   {4, 10, "    0.000"},
        {4, 27, "  100.000"},  {4, 59, "  10"},
        {5, 59, "    50.000"}, {6, 18, "    50.000"},
        {6, 59, "    10.000"}, {12, 26, " 1.667"},
        {12, 64, "  0.050"},   {13, 26, " 1.667"},
        {14, 26, " 1.667"},    {14, 64, "  .   "}, // no bound yet: only the pre-drawn point
        {19, 4, "        "},
    };
    for (const FieldText &f : want) {
        SCOPED_TRACE(testing::Message() << "field at " << f.row << ", " << f.col);
        int len = static_cast<int>(std::strlen(f.text));
        EXPECT_EQ(fake_row_text(f.row, f.col, len), f.text);
        // The high byte of a cell is its attribute; blanks are checked too, so a field must be
        // coloured over its full width.
        for (int i = 0; i < len; i++)
            EXPECT_EQ(fake_cell(f.row, f.col + i) >> 8, 0x0F) << "cell " << i;
    }
    // The cells around the fields are the picture's.
    EXPECT_EQ(fake_cell(4, 9), ws.image[4 * 80 + 9]);
    // The alpha field starts at column 64 and is seven wide, ending at 70, so 71 is the first cell
    // beyond it.
    EXPECT_EQ(fake_cell(12, 71), ws.image[12 * 80 + 71]);
    EXPECT_EQ(fake_cursor_end, 7); // the cursor is shown again
}

TEST_F(WorksheetShow, BoundsOnlyWhileValid)
{
    // Both values stay in the run state for the whole test; only the flag changes between the two
    // draws, so the blanking must come from the flag.
    run.cpm_bound = 1.04623;
    run.sim_bound = 0.9;
    run.bound_valid = 1;
    worksheet_show();
    EXPECT_EQ(fake_row_text(14, 64, 6), " 1.046");
    EXPECT_EQ(fake_row_text(19, 4, 8), "   0.900");

    run.bound_valid = 0;
    worksheet_show(); // drawn over the last values, as the simulation's refresh leaves them
    EXPECT_EQ(fake_row_text(14, 64, 6), "  .   ");
    EXPECT_EQ(fake_row_text(19, 4, 8), "        ");
}

TEST_F(WorksheetShow, InputFilenameFollowsTheSummary)
{
    struct Case {
        const char *name;
        const char *batch;
        int16_t n;
        double mean, sigma;
        const char *want_label; // ws.input_label; the field shows it right-aligned
    };
    // In the UTF-8 row, seven letters and a two-byte character make nine bytes; a cut at eight
    // would split the character, so it is dropped whole.
    const Case cases[] = {
        {"batch file, summary untouched", "SAMPLE1.DAT", 10, 50.0, 10.0, "SAMPLE1"},
        {"long name cut at 8", "LONGNAME9.DAT", 10, 50.0, 10.0, "LONGNAME"},
        {"name cut at a blank", "AB CD.DAT", 10, 50.0, 10.0, "AB"},
        {"never inside a UTF-8 character", "ABCDEFG\xc3\xa9.DAT", 10, 50.0, 10.0, "ABCDEFG"},
        {"no batch file", "<<none>>", 10, 50.0, 10.0, "<<none>>"},
        {"sample size changed", "SAMPLE1.DAT", 11, 50.0, 10.0, "<<none>>"},
        {"mean changed", "SAMPLE1.DAT", 10, 50.001, 10.0, "<<none>>"},
        {"sigma changed", "SAMPLE1.DAT", 10, 50.0, 9.999, "<<none>>"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::strcpy(run.batch_name, c.batch);
        run.sample_size = c.n;
        run.proc_mean = c.mean;
        run.proc_sigma = c.sigma;
        worksheet_show();
        EXPECT_STREQ(ws.input_label, c.want_label);
        // Pads on the left to eight, so "AB" gets six blanks; the expected label must not exceed
        // eight bytes, or the unsigned count would wrap.
        std::string shown = std::string(8 - std::strlen(c.want_label), ' ') + c.want_label;
        EXPECT_EQ(fake_row_text(3, 59, 8), shown);
    }
}

TEST_F(WorksheetShow, SimulationFieldsTouchNothingElse)
{
    std::vector<uint16_t> before(plat_screen, plat_screen + SCREEN_CELLS);
    ws.sim_reps = 10000;
    ws.sim_fraction = 0.0048;
    worksheet_show_sim();
    EXPECT_EQ(fake_row_text(21, 31, 5), "10000");
    EXPECT_EQ(fake_row_text(22, 31, 5), "0.005");
    for (int i = 0; i < SCREEN_CELLS; i++) {
        int row = i / 80, col = i % 80;
        // Both simulation fields are five cells wide, columns 31 to 35; every other cell must
        // equal the snapshot.
        if ((row == 21 || row == 22) && col >= 31 && col < 36) continue;
        ASSERT_EQ(plat_screen[i], before[i]) << "row " << row << ", column " << col;
    }

    ws.sim_reps = 20;
    ws.sim_fraction = 0.05;
    worksheet_show_sim(); // a shorter number leaves no digits of the last one behind
    EXPECT_EQ(fake_row_text(21, 31, 5), "   20");
    EXPECT_EQ(fake_row_text(22, 31, 5), "0.050");
}

TEST(ScrPrintMasked, Table)
{
    struct Case {
        const char *mask, *fmt, *text, *want;
    };
    // In the first row the dash takes position 2 and skips the "1", position 3 shows "2", and
    // position 4 is past the text, so it prints a blank.
    const Case cases[] = {
        {"AA-99", "%s", "XY12", "XY-2 "}, // mask and text share one position count
        {"PPP", "%s", "abc", "XXX"},
        {"9X", "%s", "", "  "},
        {"", "%8s", "SAMPLE1", " SAMPLE1"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.mask);
        fake_reset();
        cursor_set(2, 3);
        EXPECT_EQ(scr_print_masked(c.mask, 0, 15, 0, c.fmt, c.text), 0);
        EXPECT_EQ(fake_row_text(2, 3, static_cast<int>(std::strlen(c.want))), c.want);
        EXPECT_EQ(fake_cell(2, 3) >> 8, 0x0F);
    }
}

TEST(CharIndex, Table)
{
    struct Case {
        int ch;
        const char *s;
        int want;
    };
    // Searching for 0 finds the terminator, so "abc" gives its length, 3; a character that is
    // absent gives -1.
    const Case cases[] = {{'.', "SAMPLE1.DAT", 7},
                          {'S', "SAMPLE1.DAT", 0},
                          {'.', "NODOT", -1},
                          {0, "abc", 3},
                          {'x', "", -1}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.s);
        EXPECT_EQ(char_index(c.ch, c.s), c.want);
    }
}
