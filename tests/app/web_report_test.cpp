// The page's report entry makes the shell's HTML report by the same code: for the limits
// and target the worksheet holds and the tests F3 chose, the page it returns is byte for
// byte what `zorvik --report NAME --lsl L --usl U --target T --tests SET --format html`
// writes with the same date.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>
#include <string>

#include "shell/cli.h"
#include "shell/shell_report.h"
#include "state/run_state.h"
#include "stats/chart.h"
#include "tests/app/sample_dir.h"
#include "tests/fake_platform.h"

extern "C" const char *web_report_html(const char *name, double seconds);

class WebReport : public SampleDirTest {};

TEST_F(WebReport, TheShellsPageForTheWorksheetsLimits)
{
    write_file("RUN1.DAT", read_file(ZORVIK_SOURCE_DIR "/docs/examples/SHIFT1.DAT"));
    write_file("ONE.DAT", "50.2\nQ\n");
    std::strcpy(run.report_name, "<<none>>"); // past the title: the worksheet's limits stand
    run.spec_lower = 49.0;
    run.spec_upper = 51.0;
    run.target = 50.25;
    // The chart's tests as F3's T chose them last (0: none chosen yet, test 1).
    const struct {
        const char *name;
        uint16_t tests;
    } cases[] = {{"RUN1.DAT", 0},
                 {"RUN1.DAT", CHART_SET_ALL},
                 {"ONE.DAT", CHART_SET_ZONES},
                 {"GONE.DAT", 0}};
    std::string run1_default; // RUN1's page with test 1 alone
    for (const auto &k : cases) {
        const char *name = k.name;
        SCOPED_TRACE(testing::Message() << name << ", tests " << k.tests);
        run.chart_tests = k.tests;
        std::string page = web_report_html(name, 1798243200.0);
        EXPECT_EQ(std::getenv("SOURCE_DATE_EPOCH"), nullptr);
        CliOptions opt{};
        opt.format = CLI_HTML;
        opt.with_lsl = opt.with_usl = opt.with_target = 1;
        opt.lsl = 49.0;
        opt.usl = 51.0;
        opt.target = 50.25;
        opt.confidence = 0.95; // as the command line has it without --confidence
        opt.tests = k.tests != 0 ? k.tests : CHART_SET_DEFAULT;
        setenv("SOURCE_DATE_EPOCH", "1798243200", 1);
        FILE *out = std::tmpfile(), *err = std::tmpfile();
        shell_report_file(name, &opt, out, err);
        unsetenv("SOURCE_DATE_EPOCH");
        std::string want = fake_read_stream(out);
        std::fclose(out);
        std::fclose(err);
        EXPECT_EQ(page, want);
        EXPECT_NE(page.find("2026-12-26 00:00 UTC"), std::string::npos);
        if (std::string(name) != "GONE.DAT") { // a file not read has every figure null
            EXPECT_NE(page.find("data-key=\"limits.target\" data-v=\"50.25\""), std::string::npos);
            EXPECT_EQ(page.find("class=\"ci\"") != std::string::npos,
                      std::string(name) == "RUN1.DAT"); // one value has no interval
            // Test 4 fires on SHIFT1 and test 1 does not: the set reaches the page.
            if (k.tests == CHART_SET_ALL) {
                EXPECT_NE(page, run1_default);
            }
            if (std::string(name) == "RUN1.DAT" && k.tests == 0) run1_default = page;
        } else {
            EXPECT_NE(page.find("cannot read it"), std::string::npos);
        }
    }
    run.chart_tests = 0;
}
