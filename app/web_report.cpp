// The page's HTML report of a stored batch file (browser build only): the shell's own
// --format html of that file, by the same code, with the limits and target the worksheet
// holds now and the chart's tests F3's T chose. The page calls it between two waits of the program,
// beside the file's download in its Files panel.
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>

#include "shell/cli.h"
#include "shell/shell_report.h"
#include "state/run_state.h"

static std::string answer; // the latest report, valid until the next call

// The report of the batch file `name` of the current directory, as
// `zorvik --report NAME --lsl L --usl U --target T --tests SET --format html` writes it
// with the worksheet's limits and target and the chosen tests (before the program has set them, as
// `zorvik --report NAME --format html`), dated `seconds` (the page's clock: the browser
// has no SOURCE_DATE_EPOCH). Returns the page, or "" when it could not be made.
extern "C" const char *
web_report_html(const char *name, double seconds)
{
    answer.clear();
    CliOptions opt{};
    opt.format = CLI_HTML;
    opt.confidence = CLI_CONFIDENCE;
    opt.tests = run.chart_tests; // 0 until the first T: the shell's default, test 1
    // Before the title's key the run record is still zeroed (no report name, not even
    // "<<none>>"): no limits are in force, and the shell's own defaults stand.
    if (run.report_name[0] != '\0') {
        opt.with_lsl = opt.with_usl = opt.with_target = 1;
        opt.lsl = run.spec_lower;
        opt.usl = run.spec_upper;
        opt.target = run.target;
    }
    char epoch[32];
    std::snprintf(epoch, sizeof epoch, "%.0f", seconds > 0.0 ? seconds : 0.0);
    setenv("SOURCE_DATE_EPOCH", epoch, 1);
    char *text = nullptr, *said = nullptr;
    size_t len = 0, said_len = 0;
    FILE *out = open_memstream(&text, &len);
    FILE *err = open_memstream(&said, &said_len);
    if (out != nullptr && err != nullptr) shell_report_file(name, &opt, out, err);
    if (out != nullptr) std::fclose(out);
    if (err != nullptr) std::fclose(err);
    unsetenv("SOURCE_DATE_EPOCH");
    // What standard error would say is on the page already, among its notes.
    std::free(said);
    if (text != nullptr) answer.assign(text, len);
    std::free(text);
    return answer.c_str();
}
