// The command line's reports. The figures go through the same code as the screens: the
// replay's reader, the sample summary, the listing's text, and the report writers; the
// bound section takes the worksheet's way to it (its rounding on entry, its repairs).
#include "app/shell_report.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <span>
#include <string>
#include <sys/stat.h>

#include "app/listing.h"
#include "app/replay.h"
#include "base/fmt.h"
#include "platform/platform.h"
#include "report/more_figures.h"
#include "report/report.h"
#include "state/run_state.h"
#include "stats/bound.h"
#include "stats/figures.h"
#include "stats/indices.h"
#include "stats/sample.h"
#include "worksheet/field.h"

namespace {
// Where a replay's remarks go: the file they are about, on the error stream.
struct Teller {
    const char *path;
    FILE *err;
};
// The dialogue's text turned into lines as the window shows them.
struct Lines {
    std::string text; // all of it, tabs expanded, each line ended by '\n'
    int column;       // of the line being built
    size_t line_start;
};
} // namespace

static double obs[OBS_MAX]; // the sample of the file being reported

static void
tell_too_large(long line, void *ctx)
{
    const Teller *t = static_cast<const Teller *>(ctx);
    fmt_fprintf(t->err, "zorvik: %s: line %ld: a value too large to use is skipped\n", t->path,
                line);
}

// Ends the line being built, without the blanks at its end (the window cannot show them).
static void
end_line(Lines *l)
{
    while (l->text.size() > l->line_start && l->text.back() == ' ')
        l->text.pop_back();
    l->text += '\n';
    l->line_start = l->text.size();
    l->column = 0;
}

static void
to_lines(const char *text, int raw, void *ctx)
{
    Lines *l = static_cast<Lines *>(ctx);
    for (const char *p = text; *p; p++) {
        if (*p == '\n' && !raw) {
            end_line(l);
        } else if (*p == '\t' && !raw) {
            do {
                l->text += ' ';
                l->column++;
            } while (l->column % 8 != 0);
        } else {
            l->text += *p;
            l->column++;
        }
    }
}

// The listing, figures and histogram as the analysis shows them, without its prompts.
static std::string
dialogue_lines(const SampleSummary *s)
{
    Lines l{"", 0, 0};
    listing_figures(obs, s, to_lines, &l);
    if (s->n > 1 && s->spread) {
        listing_histogram(s, to_lines, &l);
        to_lines("\n\t LowLimit Freq", 0, &l);
    }
    end_line(&l);
    // The dialogue starts its listing on a fresh line: the first line break leaves an
    // empty line that belongs to the prompt before it.
    return l.text.substr(l.text.find('\n') + 1);
}

// The worksheet's inputs after this replay: a fresh run's limits and target, the
// sample's figures rounded on entry.
static Process
worksheet_inputs(const SampleSummary *s)
{
    double mean = s->mean, sigma = s->sd;
    round3(&mean);
    round3(&sigma);
    return Process{0.0, 100.0, 50.0, mean, sigma, static_cast<int16_t>(s->n)};
}

// The bound section the worksheet writes when its alpha field is left after this
// replay.
static int
write_bound(FILE *out, const SampleSummary *s, double alpha)
{
    Process p = worksheet_inputs(s);
    Indices ix;
    capability_indices(&p, &ix);
    Bound b;
    capability_bound(&p, ix.cpm, &alpha, &b);
    return report_bound(out, &p, &ix, alpha, &b);
}

// The figures F2 shows after this replay: the sample's against the limits in force, and
// the worksheet's with its bound as the bound under test.
static int
write_details(FILE *out, const SampleSummary *s, const CliOptions *opt)
{
    Process p = worksheet_inputs(s);
    SampleFigures sample;
    if (figures_sample(std::span<const double>(obs, static_cast<size_t>(s->n)), p.lsl, p.usl,
                       &sample) != 0)
        return -1;
    // The alpha field as a fresh run holds it, or as --alpha sets it.
    double alpha = opt->with_alpha ? opt->alpha : 0.05;
    SheetFigures first, sheet;
    figures_sheet(&p, alpha, 0.0, &first);
    figures_sheet(&p, alpha, first.cpm_lower, &sheet);
    return report_more_figures(out, &sample, &sheet);
}

int
shell_report_file(const char *path, const CliOptions *opt, FILE *out, FILE *err)
{
    errno = 0;
    FILE *f = plat_open_file(path, 0);
    if (f == nullptr) {
        // The platform takes regular files only: a directory or a FIFO is told as such.
        struct stat st;
        const char *why = stat(path, &st) == 0 && !S_ISREG(st.st_mode)
                              ? "not a regular file"
                              : std::strerror(errno != 0 ? errno : EIO);
        fmt_fprintf(err, "zorvik: %s: cannot read it: %s\n", path, why);
        return 1;
    }
    Teller teller = {path, err};
    ReplayHooks hooks = {tell_too_large, nullptr, &teller};
    char line[REPLAY_LINE_ROOM];
    int16_t n = 0;
    int end = replay_read(f, line, obs, &n, OBS_MAX, &hooks);
    std::fclose(f);
    if (end == REPLAY_FULL)
        fmt_fprintf(err, "zorvik: %s: the sample is full at %d values: no more can be kept\n", path,
                    OBS_MAX);
    if (end == REPLAY_ERROR)
        fmt_fprintf(err, "zorvik: %s: the batch file could not be read to its end\n", path);
    if (end == REPLAY_EOF)
        fmt_fprintf(err, "zorvik: %s: the batch file ended without a Q line\n", path);
    if (n < 1) {
        fmt_fprintf(err, "zorvik: %s: no value\n", path);
        return 1;
    }

    SampleSummary s;
    sample_summarise(std::span<const double>(obs, static_cast<size_t>(n)), &s);
    int rc = 0;
    if (opt->histogram) {
        std::string text = dialogue_lines(&s);
        if (std::fwrite(text.data(), 1, text.size(), out) != text.size()) rc = -1;
    }
    // The analysis writes its section only where it shows the histogram.
    if (s.n > 1 && s.spread && report_sample(out, &s) != 0) rc = -1;
    if (opt->with_alpha && write_bound(out, &s, opt->alpha) != 0) rc = -1;
    if (opt->details && write_details(out, &s, opt) != 0) rc = -1;
    return rc == 0 ? 0 : 1;
}

int
shell_report_run(const CliOptions *opt, FILE *err)
{
    if (opt->output == nullptr) {
        int status = 0;
        for (int i = 0; i < opt->report_count; i++)
            if (shell_report_file(opt->report_files[i], opt, stdout, err) != 0) status = 1;
        if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
            fmt_fprintf(err, "zorvik: standard output: cannot write: %s\n",
                        std::strerror(errno != 0 ? errno : EIO));
            status = 1;
        }
        return status;
    }

    // Opening the output empties it: never when it is one of the files to report.
    struct stat o, in;
    if (stat(opt->output, &o) == 0) {
        for (int i = 0; i < opt->report_count; i++) {
            if (stat(opt->report_files[i], &in) == 0 && in.st_dev == o.st_dev &&
                in.st_ino == o.st_ino) {
                fmt_fprintf(err, "zorvik: %s: is a batch file to report, not overwritten\n",
                            opt->output);
                return 1;
            }
        }
    }
    // The reports gather in memory first, so that an output file is emptied only when
    // there is something to put in its place: a mistyped input keeps the old reports.
    char *text = nullptr;
    size_t len = 0;
    FILE *mem = open_memstream(&text, &len);
    if (mem == nullptr) {
        fmt_fprintf(err, "zorvik: %s: cannot write: %s\n", opt->output, std::strerror(errno));
        return 1;
    }
    int status = 0;
    int reported = 0;
    for (int i = 0; i < opt->report_count; i++) {
        if (shell_report_file(opt->report_files[i], opt, mem, err) != 0)
            status = 1;
        else
            reported = 1;
    }
    int failed = std::fclose(mem) != 0;
    if (!reported || failed) {
        if (failed)
            fmt_fprintf(err, "zorvik: %s: cannot write: %s\n", opt->output, std::strerror(ENOMEM));
        else
            fmt_fprintf(err, "zorvik: %s: left as it was: no batch file could be reported\n",
                        opt->output);
        std::free(text);
        return 1;
    }
    FILE *out = std::fopen(opt->output, "w");
    if (out == nullptr) {
        fmt_fprintf(err, "zorvik: %s: cannot write: %s\n", opt->output, std::strerror(errno));
        std::free(text);
        return 1;
    }
    errno = 0;
    failed = std::fwrite(text, 1, len, out) != len;
    failed |= std::fflush(out) != 0 || std::ferror(out);
    int e = errno;
    failed |= std::fclose(out) != 0;
    std::free(text);
    if (failed) {
        fmt_fprintf(err, "zorvik: %s: cannot write: %s\n", opt->output,
                    std::strerror(e != 0 ? e : EIO));
        status = 1;
    }
    return status;
}
