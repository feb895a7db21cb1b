/*
 * Checks the report writers character by character: each test writes sections or recording lines
 * to a temporary stream, then compares the whole stream with the expected text. Two further tests
 * use /dev/full to see failed writes, first as the writers' return codes and then through
 * file_check_written, which shows a box and closes the file. The fixture resets the fake platform
 * and the shared run state before each test.
 */
#include "report/report.h"

#include <cstdio>
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "state/run_state.h"
#include "tests/fake_platform.h"
#include "tui/win.h"

namespace {
// Owns two streams: the scratch file f and whatever a test leaves in run.report_file. Both are
// closed in TearDown, which also runs when an ASSERT has ended the test early.
class Report : public testing::Test {
  protected:
    void SetUp() override
    {
        fake_reset();
        run = RunState{};
        f = std::tmpfile();
        // A fatal failure here keeps the test body from running with a null stream.
        ASSERT_NE(f, nullptr);
    }
    void TearDown() override
    {
        if (f != nullptr) std::fclose(f);
        if (run.report_file != nullptr) std::fclose(run.report_file);
        // The run state outlives the fixture, so it must not keep a pointer to a closed stream.
        run.report_file = nullptr;
    }
    FILE *f = nullptr;
};
} // namespace

// A std::string and not a literal, so that + joins it to the text on either side; neighbouring
// literals are joined by the compiler before the + applies.
static const std::string STARS =
    "\n**********************************************************************\n\n";

// The sample section: figures as %9.7g with three-digit exponents, n as %4d.
TEST_F(Report, SampleSection)
{
    SampleSummary s = {};
    s.n = 5;
    s.min = 1;
    s.max = 5;
    s.mean = 3;
    s.sd = 1.4142135623730951;
    ASSERT_EQ(report_sample(f, &s), 0);
    // Cleared and filled again for a second section in the same stream, this time with figures
    // that strain the columns: 1100 fills all four places of n, and -123456789 at seven digits
    // becomes -1.234568e+008, which runs past the width of 9 and is not cut.
    s = {};
    s.n = 1100;
    s.min = -1e308;
    s.max = 2.5e-7;
    s.mean = -123456789.0;
    s.sd = 0;
    ASSERT_EQ(report_sample(f, &s), 0);
    EXPECT_EQ(fake_read_stream(f), "Sample Statistics..."
                                   "\nNumber Data Values  =    5."
                                   "\nSample Mean Value   =         3."
                                   "\nSample Std.Deviation=  1.414214."
                                   "\nMaximum Data Value  =         5"
                                   "\nMinimum Data Value  =         1" +
                                       STARS +
                                       "Sample Statistics..."
                                       "\nNumber Data Values  = 1100."
                                       "\nSample Mean Value   = -1.234568e+008."
                                       "\nSample Std.Deviation=         0."
                                       "\nMaximum Data Value  =  2.5e-007"
                                       "\nMinimum Data Value  =   -1e+308" +
                                       STARS);
}

// The bound section and the two parts of the simulation section, from the records the
// statistics hand back.
TEST_F(Report, BoundAndSimulationSections)
{
    const Process p = {0, 100, 2e-05, 2e-05, 10, 150};
    // The third figure, 0.0000006, is printed as the Cpk index and must come out as 0.00, without
    // an exponent; 1.6666667 rounds to 1.67.
    const Indices ix = {100, 1.6666667, 0.0000006, 1.6666667};
    // Of these only the last figure shows as the bound, 1.4422 as 1.44; 122.69 does not appear in
    // the section.
    const Bound b = {0, 150, 122.69, 1.4422};
    ASSERT_EQ(report_bound(f, &p, &ix, 0.01, &b), 0);
    // The head ends without the line of stars, so the result below continues the same section and
    // must be written directly after it.
    ASSERT_EQ(report_sim_head(f, &p, 100, -32768), 0);
    // 3 / 32760 is about 0.0000916, which three decimals show as 0.000, while 1 less that share
    // rounds to 1.000.
    const SimCounts c = {32760, 3, 3.0 / 32760};
    ASSERT_EQ(report_sim_result(f, &c, 12.5), 0);
    EXPECT_EQ(fake_read_stream(f), "\n\nCapability Indices and Bounds for..."
                                   "\nProcess Target Value =    2e-005."
                                   "\nProcess Mean Value   =    2e-005."
                                   "\nProcess Std.Deviation=        10."
                                   "\nProcess Tolerance (USL-LSL) will be       100."
                                   "\nNumber Observations  =  150."
                                   "\nAlpha Signific.Level = 0.01"
                                   "\nAmerican   Cp Index  =  1.67."
                                   "\nAmerican   Cpk Index =  0.00."
                                   "\nTaguchi's  Cpm Index =  1.67."
                                   "\nLow.Confidence Bound =  1.44." +
                                       STARS +
                                       "\n\nNormal Theory Capability Bound Simulation..."
                                       "\nProcess Tolerance will be       100."
                                       "\nProcess Target Value will be    2e-005."
                                       "\nProcess Mean will be    2e-005."
                                       "\nProcess Standard Deviation will be        10."
                                       "\nSize of Normal Subsample will be  150."
                                       "\nRandom Number Seed  = -32768"
                                       "\nNumber of Simulation Replications = 32760"
                                       "\nCpm Lower Bound = 12.500"
                                       "\nProportion <=0.000"
                                       "\nProportion >=1.000" +
                                       STARS);
}

namespace {
struct RecordCase {
    double v;
    const char *line;
};
} // namespace

// Values are padded on the left to 9 characters: 1e-010 takes 6 and gets three blanks, -1.5e+300
// fills the width exactly, and 1234567.89 is rounded to its seven digits.
static constexpr RecordCase record_cases[] = {
    {1, "        1\n"},
    {-0.5, "     -0.5\n"},
    {1234567.89, "  1234568\n"},
    {1e-10, "   1e-010\n"},
    {-1.5e300, "-1.5e+300\n"},
};

// A recording is one %9.7g line per value and a Q line at the end.
TEST_F(Report, RecordingLines)
{
    std::string want;
    for (const RecordCase &c : record_cases) {
        ASSERT_EQ(report_record_value(f, c.v), 0) << c.v;
        want += c.line;
    }
    ASSERT_EQ(report_record_end(f), 0);
    EXPECT_EQ(fake_read_stream(f), want + "Q\n");
}

// A writer says when its text did not reach the stream.
TEST_F(Report, WritersTellAFailedWrite)
{
    FILE *full = std::fopen("/dev/full", "w");
    ASSERT_NE(full, nullptr);
    // Without a buffer the write fails inside the writer's own call; with one, these short texts
    // could sit in memory until a flush. It has to come before anything is written to the stream.
    std::setvbuf(full, nullptr, _IONBF, 0);
    // Zeroed records will do, as only the return codes are looked at.
    SampleSummary s = {};
    const Process p = {0, 100, 50, 50, 10, 10};
    const Indices ix = {100, 1, 1, 1};
    const Bound b = {};
    const SimCounts c = {};
    EXPECT_EQ(report_sample(full, &s), -1);
    EXPECT_EQ(report_bound(full, &p, &ix, 0.05, &b), -1);
    EXPECT_EQ(report_sim_head(full, &p, 100, -1), -1);
    EXPECT_EQ(report_sim_result(full, &c, 1), -1);
    EXPECT_EQ(report_record_value(full, 1), -1);
    EXPECT_EQ(report_record_end(full), -1);
    std::fclose(full);
}

// The idle hook takes no arguments, so the line it reads reaches the test through this variable.
static std::string box_line;

// Runs while the box waits for a key. The text has to be read first, because the key that follows
// dismisses the box and the screen below it comes back.
static void
read_box_then_dismiss()
{
    box_line = fake_row_text(11, 8, 60);
    fake_type_text(" ");
}

TEST_F(Report, AFailedWriteIsToldAndClosesTheFile)
{
    // /dev/full takes the open and fails every write, as a full disk does.
    run_state_defaults();
    // Left buffered, unlike the stream in the test above: the short text below only fills the
    // buffer, and the error appears once file_check_written forces it out.
    run.report_file = std::fopen("/dev/full", "w");
    ASSERT_NE(run.report_file, nullptr);
    std::strcpy(run.report_name, "run1.out");
    // One cell for each of the 25 x 80 places of the screen, copied before the box opens.
    static Cell before[2000];
    std::memcpy(before, plat_screen, sizeof before);
    // Must be set before the check is called, since the box waits for a key that nothing else in
    // this test supplies.
    fake_set_idle_hook(read_box_then_dismiss);

    std::fputs("Sample Statistics...", run.report_file);
    // The stream is passed by address so that it can be set to null once closed; TearDown then
    // does not close it a second time.
    EXPECT_EQ(file_check_written(&run.report_file, run.report_name), -1);
    EXPECT_EQ(run.report_file, nullptr);
    // rfind with position 0 matches only at the start of the line, so whatever follows the message
    // in the box row does not matter.
    EXPECT_EQ(box_line.rfind("Cannot write to run1.out: No space left on device.", 0), 0u)
        << box_line;
    EXPECT_EQ(fake_beeps, 1);
    EXPECT_EQ(std::memcmp(before, plat_screen, sizeof before), 0); // the box is gone
    // Nothing more is tried on a closed stream, and a healthy one passes silently.
    EXPECT_EQ(file_check_written(&run.report_file, run.report_name), 0);
    FILE *ok = std::tmpfile();
    std::fputs("x", ok);
    EXPECT_EQ(file_check_written(&ok, "ok"), 0);
    // A stream that passes stays open and still belongs to the caller, who closes it.
    EXPECT_NE(ok, nullptr);
    std::fclose(ok);
}

