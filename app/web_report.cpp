// The page's HTML report of a stored batch file (browser build only): the shell's own
// --format html of that file, by the same code, with the limits and target the worksheet
// holds now and the chart's tests F3's T chose. The page calls it between two waits of the program,
// beside the file's download in its Files panel.
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>

#include "app/web_job.h"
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

// ==== The report off the page's thread ====
// The threaded build makes the report as a job on a thread of its own (app/web_job.h):
// a report of 10^5 values takes seconds. The page waits on the job's done word and takes
// the page from web_report_page(). Elsewhere it is made at once.
namespace {
struct ReportAsk {
    char name[256];
    double seconds;
    const char *page; // web_report_html's answer
};
} // namespace
static ReportAsk ask;
static WebJob report_job;

static void
make_report(void *)
{
    ask.page = web_report_html(ask.name, ask.seconds);
}

// Starts the report of `name` dated `seconds`. Returns the word to wait on, or nullptr
// while another report is being made or when no thread could start.
extern "C" std::atomic<int32_t> *
web_report_start(const char *name, double seconds)
{
    if (web_job_busy(&report_job)) return nullptr;
    std::snprintf(ask.name, sizeof ask.name, "%s", name);
    ask.seconds = seconds;
    ask.page = "";
    return web_job_start(&report_job, make_report, nullptr);
}

extern "C" const char *
web_report_page()
{
    return ask.page;
}
