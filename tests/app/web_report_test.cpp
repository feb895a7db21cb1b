// The page's report entry makes the shell's HTML report by the same code: for the limits
// and target the worksheet holds, the page it returns is byte for byte what
// `zorvik --report NAME --lsl L --usl U --target T --format html` writes with the same date.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>
#include <string>

#include "shell/cli.h"
#include "shell/shell_report.h"
#include "state/run_state.h"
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
    for (const char *name : {"RUN1.DAT", "ONE.DAT", "GONE.DAT"}) {
        SCOPED_TRACE(name);
        std::string page = web_report_html(name, 1798243200.0);
        EXPECT_EQ(std::getenv("SOURCE_DATE_EPOCH"), nullptr);
        CliOptions opt{};
        opt.format = CLI_HTML;
        opt.with_lsl = opt.with_usl = opt.with_target = 1;
        opt.lsl = 49.0;
        opt.usl = 51.0;
        opt.target = 50.25;
        opt.confidence = 0.95; // as the command line has it without --confidence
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
            EXPECT_EQ(page.find("class=\"intervals\"") != std::string::npos,
                      std::string(name) == "RUN1.DAT"); // one value has no interval
        } else {
            EXPECT_NE(page.find("cannot read it"), std::string::npos);
        }
    }
}
