// The command line's reports. The figures go through the same code as the screens: the
// replay's reader, the sample summary, the listing's text, and the report writers; the
// bound section takes the worksheet's way to it (its rounding on entry, its repairs) with
// the limits given. A file may also be standard input or one column of a delimited file,
// and the output the figures as JSON (shell_json).
#include "shell/shell_report.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <span>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "input/csv.h"
#include "report/listing.h"
#include "input/replay.h"
#include "input/values.h"
#include "shell/shell_conclude.h"
#include "shell/shell_html.h"
#include "shell/shell_json.h"
#include "shell/shell_labels.h"
#include "shell/shell_sub_read.h"
#include "shell/shell_study.h"
#include "shell/shell_nonnormal.h"
#include "base/fmt.h"
#include "base/mem.h"
#include "platform/platform.h"
#include "report/more_figures.h"
#include "report/point_name.h"
#include "report/nonnormal_text.h"
#include "report/report.h"
#include "report/study_text.h"
#include "state/run_state.h"
#include "stats/bound.h"
#include "stats/figures.h"
#include "stats/indices.h"
#include "stats/sample.h"
#include "worksheet/field.h"

namespace {
// Where a file's remarks go: the error stream, and the file's JSON object when there is one.
struct Teller {
    const char *path; // as the messages name the file
    FILE *err;
    int json; // 1: each remark is one of the object's warnings too
};
// What a file's report states besides its sample.
struct Worksheet {
    Process p;    // the limits in force and the rounded mean and sd, after the repairs
    Indices ix;   // as the worksheet shows them
    double alpha; // with --alpha: the level after the clamp
    Bound b;      // with --alpha
};
// The dialogue's text turned into lines as the window shows them.
struct Lines {
    std::string text; // all of it, tabs expanded, each line ended by '\n'
    int column;       // of the line being built
    size_t line_start;
};
} // namespace

// Every value of the file being reported, in the order read: a sample of the program's
// size needs no allocation (first_block), a larger one grows from it.
static double first_block[OBS_MAX];
static ValueBuffer values_read = {first_block, 0, OBS_MAX, 0};
static const double *obs; // values_read.values, while the file's figures are made
// A file read by the delimited reader: its report's title ("parts.csv, column Diameter")
// and the column's heading (or "column N"); both "" for a batch file.
static char read_title[CSV_CELL_ROOM + 1024];
static char read_heading[CSV_CELL_ROOM + 16];

static void tell(const Teller *t, const char *fmt, ...) __attribute__((format(printf, 2, 3)));

// One remark about the file: "zorvik: FILE: " and the text, as one line.
// A remark's line to stderr (and the JSON's warnings), the file's own bytes in it shown
// so that no control byte reaches the terminal.
static void
say_line(const Teller *t, const char *line)
{
    static char shown[8192 * 4];
    shell_shown(line, shown, sizeof shown);
    std::fputs(shown, t->err);
    std::fputc('\n', t->err);
    if (t->json) shell_json_warning(shown);
}

static void
tell(const Teller *t, const char *fmt, ...)
{
    char line[8192];
    int len = fmt_snprintf(line, sizeof line, "zorvik: %s: ", t->path);
    if (len < 0 || static_cast<size_t>(len) >= sizeof line) len = 0;
    va_list ap;
    va_start(ap, fmt);
    fmt_vsnprintf(line + len, sizeof line - static_cast<size_t>(len), fmt, ap);
    va_end(ap);
    say_line(t, line);
}

static void tell_as_is(const Teller *t, const char *fmt, ...) __attribute__((format(printf, 2, 3)));

// One remark about the file that names it in its own words: the text as one line.
static void
tell_as_is(const Teller *t, const char *fmt, ...)
{
    char line[8192];
    va_list ap;
    va_start(ap, fmt);
    fmt_vsnprintf(line, sizeof line, fmt, ap);
    va_end(ap);
    say_line(t, line);
}

// The values read before memory ran out are reported, and the user knows they are not all.
static void
tell_no_memory(const Teller *t)
{
    tell(t, "no memory for more than %ld values: the rest is not read", values_read.count);
}

static void
tell_too_large(long line, void *ctx)
{
    tell(static_cast<const Teller *>(ctx), "line %ld: a value too large to use is skipped", line);
}

static void
tell_bad_cell(long line, const char *text, void *ctx)
{
    char said[160];
    csv_bad_cell_text(line, text, said, sizeof said);
    tell(static_cast<const Teller *>(ctx), "%s", said);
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

// The figures the worksheet shows when it is entered after this replay with the limits
// of the command line typed: the mean and deviation rounded on entry, its repairs made.
// The target is the study's: given, midway between two limits given, or the start-up 50.
static void
worksheet_figures(const SampleSummary *s, const CliOptions *opt, const ShellStudy *st,
                  Worksheet *w_out)
{
    double mean = s->mean, sigma = s->sd;
    round3(&mean);
    round3(&sigma);
    w_out->p = {opt->with_lsl ? opt->lsl : SHELL_FRESH_LSL,
                opt->with_usl ? opt->usl : SHELL_FRESH_USL,
                st->limits.has_target ? st->limits.target : SHELL_FRESH_TARGET,
                mean,
                sigma,
                s->n};
    capability_indices(&w_out->p, &w_out->ix);
    w_out->alpha = opt->alpha;
    if (opt->with_alpha) capability_bound(&w_out->p, w_out->ix.cpm, &w_out->alpha, &w_out->b);
}

// Standard input copied into a temporary file, which the readers can rewind; or nullptr
// with errno set.
static FILE *
open_stdin_copy()
{
    FILE *copy = std::tmpfile();
    if (copy == nullptr) return nullptr;
    char buf[8192];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, stdin)) > 0) {
        if (std::fwrite(buf, 1, n, copy) != n) break;
    }
    if (std::ferror(stdin) || std::ferror(copy) || std::fflush(copy) != 0) {
        int e = errno != 0 ? errno : EIO;
        std::fclose(copy);
        errno = e;
        return nullptr;
    }
    std::rewind(copy);
    return copy;
}

static bool labels_refused; // the labels of the file being read found no memory

static void
keep_label(const char *text, void *ctx)
{
    if (labels_refused) return; // the later ones would not match their values
    if (shell_labels_push(text) != 0) {
        labels_refused = true;
        tell(static_cast<const Teller *>(ctx), "no memory for the labels: the rows are numbered");
        shell_labels_reset();
    }
}

static bool rows_refused; // the rows of the file being read found no memory

static void
keep_row(long row, void *ctx)
{
    if (rows_refused) return;
    if (shell_labels_push_row(row) != 0) {
        rows_refused = true;
        tell(static_cast<const Teller *>(ctx), "no memory for the rows: the values are numbered");
        shell_labels_drop_rows();
    }
}

// How the report names the column given by number or name: the file's own heading when
// it has one, else the name as given, or "column N".
static void
column_heading(const CsvLayout *l, int number, const char *name, char *out, size_t size)
{
    int k = name != nullptr ? csv_heading_column(l, name) : number;
    if (k >= 1 && k <= CSV_MOST_COLUMNS && l->headed && !l->remark && l->headings[k - 1][0] != '\0')
        fmt_snprintf(out, size, "%s", l->headings[k - 1]);
    else if (name != nullptr)
        fmt_snprintf(out, size, "%s", name);
    else
        fmt_snprintf(out, size, "column %d", number);
}

// The observations of one column of a delimited file into the sample (CSV_EVERY: every
// number of it), with --label their labels. Returns 0, or 1 when a column is not there
// (told).
static int
read_column(FILE *f, const CliOptions *opt, const CsvLayout *l, const CsvColumn *column, Teller *t)
{
    CsvColumn label = {opt->label, opt->label_name};
    const bool labelled = opt->label > 0 || opt->label_name != nullptr;
    // Several numbers a line share their row: those are numbered by their place.
    CsvHooks hooks = {tell_bad_cell, tell_too_large, t, keep_label,
                      column->number != CSV_EVERY ? keep_row : nullptr};
    labels_refused = rows_refused = false;
    int end = csv_read_all(f, l, column, labelled ? &label : nullptr, &values_read, &hooks);
    if (end == CSV_NO_MEMORY) tell_no_memory(t);
    if (end == CSV_ERROR) tell(t, "the file could not be read to its end");
    char columns[1024];
    csv_columns_text(l, columns, sizeof columns);
    if (end == CSV_NO_NAME || end == CSV_NO_LABEL) {
        const char *name = end == CSV_NO_NAME ? column->name : opt->label_name;
        // With every comma a decimal one, a file of commas is one column.
        const bool one_column = opt->decimal_comma && l->delimiter == CSV_NO_DELIMITER &&
                                std::strchr(l->headings[0], ',') != nullptr;
        if (one_column)
            tell(t,
                 "no column is headed '%s'%s: with --decimal-comma every comma is a decimal "
                 "point, so the file has one column, headed '%s'",
                 name, end == CSV_NO_LABEL ? " for --label" : "", l->headings[0]);
        else if (l->headed)
            tell(t, "no column is headed '%s'%s: the headings are %s", name,
                 end == CSV_NO_LABEL ? " for --label" : "", columns);
        else
            tell(t, "no column is headed '%s'%s: the file has no headings (columns %s)", name,
                 end == CSV_NO_LABEL ? " for --label" : "", columns);
        return 1;
    }
    if (end == CSV_NO_COLUMN) {
        tell(t, "no line has a column %d: the columns are %s", column->number, columns);
        return 1;
    }
    if (labelled && opt->label > l->columns)
        tell(t, "no line has a column %d for --label: the rows are numbered", opt->label);
    return 0;
}

// The observations of a batch file into the sample, by the replay's rules.
static void
read_batch(FILE *f, Teller *t)
{
    ReplayHooks hooks = {tell_too_large, nullptr, t};
    char line[REPLAY_LINE_ROOM];
    int end = replay_read_all(f, line, &values_read, &hooks);
    if (end == REPLAY_NO_MEMORY) tell_no_memory(t);
    if (end == REPLAY_ERROR) tell(t, "the batch file could not be read to its end");
    if (end == REPLAY_EOF) tell(t, "the batch file ended without a Q line");
}

// --subgroup NAME: the subgroups by that column, beside the values just read. Returns 0,
// or 1 when the column is not there or cannot be read (told).
static int
read_subgroups(FILE *f, const CliOptions *opt, const CsvLayout *l, const CsvColumn *column,
               Teller *t)
{
    int measured, by;
    csv_last_columns(&measured, nullptr); // the values' reading just before
    const int end = shell_sub_read(f, l, column, opt->subgroup_column, values_read.count);
    csv_last_columns(nullptr, &by);
    if (end == CSV_END && measured > 0 && by == measured) {
        tell(t, "--subgroup '%s' is the column measured: the subgroups need a column of "
                "their own, such as a lot or an hour", opt->subgroup_column);
        return 1;
    }
    if (end == CSV_END) return 0;
    char columns[1024];
    csv_columns_text(l, columns, sizeof columns);
    if (end == CSV_NO_LABEL)
        tell(t, "no column is headed '%s' for --subgroup: the %s are %s", opt->subgroup_column,
             l->headed ? "headings" : "columns", columns);
    else if (end == CSV_NO_MEMORY)
        tell(t, "no memory for the subgroups of column '%s'", opt->subgroup_column);
    else
        tell(t, "the subgroups of column '%s' could not be read", opt->subgroup_column);
    return 1;
}

// The file read as it is meant: a column of a table with --column; a table without it
// refused; numbers with decimal commas or between blanks (no Q line), or lines ending in
// CR alone, by the delimited reader; anything else as a batch file, by the replay's
// rules; a UTF-16 file refused. Returns 0, or 1 when
// there is nothing to report (told).
static int
read_file_as_meant(FILE *f, const char *path, const CliOptions *opt, Teller *t)
{
    static CsvLayout layout; // large: kept off the stack
    if (replay_is_utf16(f)) {
        tell(t, "the file is UTF-16 text: save it as UTF-8 or plain text");
        return 1;
    }
    if (csv_layout(f, opt->decimal_comma, &layout) != CSV_END) {
        tell(t, "the file could not be read to its end");
        return 1;
    }
    const char *name = std::strcmp(path, "-") == 0 ? "standard input" : path;
    if (opt->column > 0 || opt->column_name != nullptr) {
        CsvColumn column = {opt->column, opt->column_name};
        column_heading(&layout, opt->column, opt->column_name, read_heading, sizeof read_heading);
        // "column 2" of a file without headings is its own name.
        const bool numbered =
            std::strncmp(read_heading, "column ", 7) == 0 && opt->column_name == nullptr;
        fmt_snprintf(read_title, sizeof read_title, "%s, %s%s", name, numbered ? "" : "column ",
                     read_heading);
        const int rc = read_column(f, opt, &layout, &column, t);
        return rc != 0 || opt->subgroup_column == nullptr ? rc : read_subgroups(f, opt, &layout, &column, t);
    }
    if (layout.table) {
        char columns[1024];
        csv_columns_text(&layout, columns, sizeof columns);
        tell_as_is(t, "zorvik: %s has %d columns (%s): choose one with --column", name,
                   layout.columns, columns);
        return 1;
    }
    if (opt->label > 0 || opt->label_name != nullptr)
        tell(t, "--label: the file has one column: the rows are numbered");
    if (!layout.has_q_line && layout.headed && layout.columns == 1 && layout.numbers[0] == 0) {
        tell(t, "the column %s holds no number", layout.headings[0]);
        return 1;
    }
    // Said, since "1,5" could also be two cells.
    if (layout.commas_guessed && !opt->decimal_comma)
        tell(t, "each line is one number with one comma: read as its decimal point");
    const int every = csv_single_column(&layout);
    // Lines ending in CR alone are lines here too, not one line cut into pieces.
    if (opt->decimal_comma || layout.lone_cr ||
        (!layout.has_q_line && (every == CSV_EVERY || layout.decimal_comma))) {
        CsvColumn column = {every, nullptr};
        read_heading[0] = '\0';
        if (every == 1 && layout.headed)
            fmt_snprintf(read_heading, sizeof read_heading, "%s", layout.headings[0]);
        fmt_snprintf(read_title, sizeof read_title, "%s%s%s", name,
                     read_heading[0] != '\0' ? ", column " : "", read_heading);
        CliOptions unlabelled = *opt;
        unlabelled.label = 0;
        unlabelled.label_name = nullptr;
        return read_column(f, &unlabelled, &layout, &column, t);
    }
    read_batch(f, t);
    return 0;
}

// Reads the file (standard input for "-") into the sample, every value it holds. Returns
// the number of values, or -1 when there is none to report (told).
static int
read_values(const char *path, const CliOptions *opt, Teller *t)
{
    read_title[0] = read_heading[0] = '\0'; // the last file's are not this one's
    errno = 0;
    bool from_stdin = std::strcmp(path, "-") == 0;
    FILE *f = from_stdin ? open_stdin_copy() : plat_open_file(path, 0);
    if (f == nullptr) {
        // The platform takes regular files only: a directory or a FIFO is told as such.
        struct stat st;
        const char *why = !from_stdin && stat(path, &st) == 0 && !S_ISREG(st.st_mode)
                              ? "not a regular file"
                              : std::strerror(errno != 0 ? errno : EIO);
        tell(t, "cannot read it: %s", why);
        return -1;
    }
    values_read.count = 0;
    shell_labels_reset();
    shell_sub_read_reset();
    int rc = read_file_as_meant(f, path, opt, t);
    std::fclose(f);
    obs = values_read.values;
    if (rc != 0) return -1;
    if (values_read.count < 1) {
        tell(t, "no value");
        return -1;
    }
    if (values_read.count > INT_MAX) {
        tell(t, "%ld values: more than the %d that can be reported", values_read.count, INT_MAX);
        return -1;
    }
    if (values_read.count > OBS_MAX)
        tell(t, "%ld values, all reported: the program itself replays only the first %d",
             values_read.count, OBS_MAX);
    return static_cast<int>(values_read.count);
}

// The figures F2 shows after this replay: the sample's against the limits in force, and
// the worksheet's with its bound as the bound under test. Returns 0, or -1 without the
// memory for them.
static int
sheet_details(const SampleSummary *s, const Worksheet *w, const CliOptions *opt,
              const ShellStudy *st, SampleFigures *sample_out, SheetFigures *sheet_out)
{
    // A missing limit of a one-sided specification is an infinite one to the sample.
    const StudyLimits *l = &st->limits;
    double lsl = st->one_sided ? (l->has_lsl ? l->lsl : -INFINITY) : w->p.lsl;
    double usl = st->one_sided ? (l->has_usl ? l->usl : INFINITY) : w->p.usl;
    if (figures_sample(std::span<const double>(obs, static_cast<size_t>(s->n)), lsl, usl,
                       sample_out) != 0)
        return -1;
    // The alpha field as a fresh run holds it, or as --alpha sets it.
    double alpha = opt->with_alpha ? opt->alpha : 0.05;
    SheetFigures first;
    figures_sheet(&w->p, alpha, 0.0, &first);
    figures_sheet(&w->p, alpha, first.cpm_lower, sheet_out);
    return 0;
}

// A one-sided specification leaves out what the worksheet has only for two limits.
static void
tell_one_sided(const ShellStudy *st, const Teller *t)
{
    tell(t,
         "only %s limit: Cp, Pp and the worksheet's two-sided figures (its indices, bound "
         "and the rest) are left out",
         st->limits.has_lsl ? "a lower" : "an upper");
}

static int fit_threads();
static void tell_conclusion(const ShellConclusion *c, const Teller *t);

// The "Capability..." section of the study, when the command line gives a limit or target,
// led by the fits' headline where the normal model is rejected. Returns 0, or -1 when a
// write failed or there was no memory for the fits.
static int
write_study(FILE *out, int n, const CliOptions *opt, const ShellStudy *st, const Teller *t)
{
    if (!st->asked) return 0;
    ShellConclusion *c = static_cast<ShellConclusion *>(mem_malloc(sizeof *c));
    if (c == nullptr ||
        shell_conclude(std::span<const double>(obs, static_cast<size_t>(n)), opt, st,
                       fit_threads(), c) != 0) {
        mem_free(c);
        tell(t, "no memory for the fits for data that are not normal");
        return -1;
    }
    tell_conclusion(c, t);
    const ShellSub *sub = &st->sub;
    SubgroupShown groups = {&sub->groups, &sub->within, sub->kind, sub->limits, st->chart.center};
    StudyShown shown = {&st->limits,
                        st->target_is_midpoint,
                        &c->fits,
                        &c->resolution,
                        c->lower_bound_note[0] != '\0' ? c->lower_bound_note : nullptr,
                        st->tests,
                        &st->price,
                        sub->on ? &groups : nullptr,
                        sub->ci.level > 0.0 ? &sub->ci : nullptr};
    int rc = report_study(out, &shown, &st->figures, &st->chart);
    mem_free(c);
    return rc;
}

// Values below the natural lower boundary: the boundary or the readings are wrong.
static void
tell_conclusion(const ShellConclusion *c, const Teller *t)
{
    if (c->has_lower_bound && c->below_bound > 0)
        tell(t, "%d value%s below the lower bound %g: check the bound or the readings",
             c->below_bound, c->below_bound == 1 ? "" : "s", c->lower_bound);
}

// ==== Fits for data that are not normal ====

// Threads for the fits' sums: at most 8, past which a sample of 10^6 values gains nothing.
static int
fit_threads()
{
    return shell_study_threads(8);
}

// --details' "Not normal...": the fits of the n values of obs against the study's limits.
// Returns 0, or -1 when a write failed or there was no memory for the fits.
static int
write_nonnormal(FILE *out, int n, const CliOptions *opt, const ShellStudy *st)
{
    ShellConclusion *c = static_cast<ShellConclusion *>(mem_malloc(sizeof *c));
    if (c == nullptr || shell_conclude(std::span<const double>(obs, static_cast<size_t>(n)), opt,
                                       st, fit_threads(), c) != 0) {
        mem_free(c);
        return -1;
    }
    int rc = report_nonnormal(out, &c->fits);
    mem_free(c);
    return rc;
}

// The text output of one file: the dialogue's lines with --histogram, the report section,
// the study with a limit or target, the bound section with --alpha. Returns 0, or 1 when a
// write failed.
static int
write_text(FILE *out, const SampleSummary *s, const Worksheet *w, const ShellStudy *st,
           const CliOptions *opt, const Teller *t)
{
    int rc = 0;
    // A batch file's report is the program's own; a table's says which file and column.
    // With several files each report says which it is.
    if (read_title[0] == '\0' && opt->report_count > 1)
        fmt_snprintf(read_title, sizeof read_title, "%s", t->path);
    static char title[sizeof read_title * 4];
    shell_shown(read_title, title, sizeof title);
    if (read_title[0] != '\0' && fmt_fprintf(out, "File %s\n\n", title) < 0) rc = -1;
    if (opt->histogram) {
        std::string text = dialogue_lines(s);
        if (std::fwrite(text.data(), 1, text.size(), out) != text.size()) rc = -1;
    }
    // The analysis writes its section only where it shows the histogram.
    if (s->n > 1 && s->spread) {
        if (report_sample(out, s) != 0) rc = -1;
    } else {
        tell(t, "%s: no report section", s->n == 1 ? "one value" : "values all equal");
    }
    if (write_study(out, s->n, opt, st, t) != 0) rc = -1;
    if (st->one_sided && (opt->with_alpha || opt->details)) tell_one_sided(st, t);
    if (opt->with_alpha && !st->one_sided && report_bound(out, &w->p, &w->ix, w->alpha, &w->b) != 0)
        rc = -1;
    if (opt->details) {
        SampleFigures sample;
        SheetFigures sheet;
        if (sheet_details(s, w, opt, st, &sample, &sheet) != 0 ||
            report_more_figures(out, &sample, &st->figures, st->one_sided ? nullptr : &sheet) != 0)
            rc = -1;
        if (write_nonnormal(out, s->n, opt, st) != 0) rc = -1;
    }
    return rc == 0 ? 0 : 1;
}

// What the JSON of a file leaves null or repaired, said: the histogram of equal values,
// the worksheet's repairs of the sample's own figures.
static void
tell_json_notes(const SampleSummary *s, const CliOptions *opt, const ShellStudy *st,
                const Teller *t)
{
    if (opt->histogram && !s->spread)
        tell(t, "%s: no histogram", s->n == 1 ? "one value" : "values all equal");
    if (st->one_sided) {
        tell_one_sided(st, t);
        return;
    }
    double sigma = s->sd;
    round3(&sigma);
    if (!(sigma > 0.0))
        tell(t, "standard deviation %g taken as 10 for the indices, as the worksheet does", sigma);
    if (opt->with_alpha && s->n < 2)
        tell(t, "sample size %d taken as 2 for the bound, as the worksheet does", s->n);
}

// sqrt(sum (x - mean)^2 / (n - 1)) of the n > 1 values of obs; where the squares overflow
// or all underflow (deviations beyond 1e154 or below 1e-154), the divisor n deviation
// scaled, which does neither.
static double
sd_n1_of(const SampleSummary *s)
{
    double ss = 0.0;
    for (int i = 0; i < s->n; i++)
        ss += (obs[i] - s->mean) * (obs[i] - s->mean);
    double sd = std::sqrt(ss / (s->n - 1));
    bool lost = !std::isfinite(sd) || (sd == 0.0 && s->spread); // squares beyond a double
    return lost ? s->sd * std::sqrt(s->n / (s->n - 1.0)) : sd;
}

static void
tell_line(const char *line, void *ctx)
{
    tell(static_cast<const Teller *>(ctx), "%s", line);
}

// The JSON's "nonnormal", "headline" and "resolution", with the reasons of its nulls
// among the warnings. Returns 0, or 1 without the memory for the fits.
static int
json_nonnormal(int n, const CliOptions *opt, const ShellStudy *st, Teller *t)
{
    ShellConclusion *c = static_cast<ShellConclusion *>(mem_malloc(sizeof *c));
    if (c == nullptr || shell_conclude(std::span<const double>(obs, static_cast<size_t>(n)), opt,
                                       st, fit_threads(), c) != 0) {
        mem_free(c);
        tell(t, "no memory for the fits for data that are not normal");
        return 1;
    }
    tell_conclusion(c, t);
    shell_nonnormal_nulls(&c->fits, tell_line, t);
    shell_json_nonnormal(&c->fits);
    shell_json_conclusion(c, st);
    mem_free(c);
    return 0;
}

// n d^2 of the worksheet's inputs, the non-centrality the exact figures need.
static double
noncentrality(const Process *p)
{
    double d = (p->mean - p->target) / p->sigma;
    return p->n * d * d;
}

// The worksheet's exact figures that are null in details.worksheet, and why.
static void
tell_sheet_nulls(const SheetFigures *w, const Teller *t)
{
    if (w->confidence_status == FIGURE_OK && w->tail_status != FIGURE_OUT_OF_REACH) return;
    const bool both = w->confidence_status != FIGURE_OK && w->tail_status == FIGURE_OUT_OF_REACH;
    tell(t, "%s: %s (n d^2 = %.3g, beyond 1e9; d the mean's distance from target in sigmas)",
         both                                 ? "details.worksheet.confidence, "
                                                "details.worksheet.below_tested"
         : w->confidence_status != FIGURE_OK ? "details.worksheet.confidence"
                                              : "details.worksheet.below_tested",
         figures_why(FIGURE_OUT_OF_REACH), noncentrality(&w->process));
}

// One file's object of the JSON array: its figures, and what is null or repaired told.
static int
report_json(const SampleSummary *s, const Worksheet *w, const ShellStudy *st, const CliOptions *opt,
            Teller *t)
{
    tell_json_notes(s, opt, st, t);
    shell_study_nulls(st, tell_line, t);
    const int nonnormal_rc = json_nonnormal(s->n, opt, st, t);
    ShellFigures f = {
        s, s->n > 1 ? sd_n1_of(s) : 0.0, &w->p, &w->ix, nullptr, w->alpha, nullptr, nullptr, st};
    if (opt->with_alpha && !st->one_sided) f.bound = &w->b;
    SampleFigures more_sample;
    SheetFigures more_sheet;
    int rc = nonnormal_rc;
    if (opt->details) {
        if (sheet_details(s, w, opt, st, &more_sample, &more_sheet) == 0) {
            f.more_sample = &more_sample;
            f.more_sheet = st->one_sided ? nullptr : &more_sheet;
            if (!st->one_sided) tell_sheet_nulls(&more_sheet, t);
            if (st->one_sided) {
                const char *side = st->limits.has_lsl ? "above" : "below";
                tell(t,
                     "details.sample.observed.%s, details.sample.observed.%s_ppm, "
                     "details.sample.normal_ppm.%s: %s",
                     side, side, side,
                     figures_why(st->limits.has_lsl ? FIGURE_NO_UPPER : FIGURE_NO_LOWER));
            }
        } else {
            tell(t, "no memory for the further figures");
            rc = 1;
        }
    }
    shell_json_figures(&f);
    return rc;
}

// One file: its text written to out, or its object added to the JSON array.
static int
report_one(const char *path, const CliOptions *opt, FILE *out, FILE *err)
{
    bool json = opt->format != CLI_TEXT; // CSV and HTML are written from the JSON objects
    Teller teller = {std::strcmp(path, "-") == 0 ? "standard input" : path, err, json};
    if (json) shell_json_file(path, opt);
    int n = read_values(path, opt, &teller);
    if (json) shell_json_read(read_heading[0] != '\0' ? read_heading : nullptr);
    if (n < 1) return 1;
    SampleSummary s;
    sample_summarise(std::span<const double>(obs, static_cast<size_t>(n)), &s);
    ShellStudy st;
    shell_study_limits(opt, &st);
    if (opt->subgroup_column != nullptr)
        st.sub.starts = shell_sub_read_starts(&st.sub.start_count);
    // The study only where something shows it: its section, --details or the JSON.
    if ((st.asked || opt->details || json) &&
        shell_study_compute(std::span<const double>(obs, static_cast<size_t>(n)), &st) != 0) {
        tell(&teller, "no memory for the capability study");
        return 1;
    }
    shell_sub_notes(&st.sub, tell_line, &teller);
    shell_conclude_bound(opt, &st);
    Worksheet w;
    worksheet_figures(&s, opt, &st, &w);
    int rc =
        json ? report_json(&s, &w, &st, opt, &teller) : write_text(out, &s, &w, &st, opt, &teller);
    shell_study_free(&st);
    return rc;
}

// ==== CSV and HTML ====

// One file as report_one does it; for HTML with the further figures and the histogram
// (the page shows them whatever the options), and its page made while its values are
// at hand.
static int
report_file_named(const char *path, const CliOptions *opt, FILE *out, FILE *err, time_t when)
{
    if (opt->format != CLI_HTML) return report_one(path, opt, out, err);
    CliOptions page = *opt;
    page.details = 1;
    page.histogram = 1;
    values_read.count = 0;
    int rc = report_one(path, &page, out, err);
    shell_json_html_page(
        std::span<const double>(values_read.values, static_cast<size_t>(values_read.count)),
        when);
    return rc;
}

static int
report_file(const char *path, const CliOptions *opt, FILE *out, FILE *err, time_t when)
{
    // The lists of flagged points name a file's rows from 1, or by their labels.
    point_name_set_hook(shell_labels_point_name);
    int rc = report_file_named(path, opt, out, err, when);
    point_name_set_hook(nullptr);
    shell_labels_reset();
    return rc;
}

// What the JSON objects gathered become at the end: the array, the table or the page.
// Returns 0, or -1 when the write failed; nothing to write for text.
static int
write_gathered(const CliOptions *opt, FILE *out)
{
    if (opt->format == CLI_JSON) return shell_json_write(out);
    if (opt->format == CLI_CSV) return shell_json_write_csv(out);
    if (opt->format == CLI_HTML) return shell_json_write_html(out);
    return 0;
}

int
shell_report_file(const char *path, const CliOptions *opt, FILE *out, FILE *err)
{
    int rc = report_file(path, opt, out, err, shell_html_date());
    values_reset(&values_read, first_block, OBS_MAX);
    if (write_gathered(opt, out) != 0) rc = 1;
    return rc;
}

// A target beyond the only limit: Cpm measures the distance to a target within the limit.
static void
tell_target_side(const CliOptions *opt, FILE *err)
{
    if (!opt->with_target || opt->with_lsl == opt->with_usl) return;
    if (opt->with_usl && opt->target > opt->usl)
        fmt_fprintf(err, "zorvik: the target %g is above the upper limit %g: no Cpm\n", opt->target,
                    opt->usl);
    if (opt->with_lsl && opt->target < opt->lsl)
        fmt_fprintf(err, "zorvik: the target %g is below the lower limit %g: no Cpm\n", opt->target,
                    opt->lsl);
}

// What holds for every file, said once before them: a level the bound cannot take,
// limits the worksheet repairs, a target that gives no Cpm.
static void
tell_options(const CliOptions *opt, FILE *err)
{
    if (opt->with_alpha && (opt->alpha < 0.01 || opt->alpha > 0.5))
        fmt_fprintf(err, "zorvik: alpha %g is outside 0.01 to 0.5: %g is used\n", opt->alpha,
                    opt->alpha < 0.01 ? 0.01 : 0.5);
    double lsl = opt->with_lsl ? opt->lsl : SHELL_FRESH_LSL;
    double usl = opt->with_usl ? opt->usl : SHELL_FRESH_USL;
    // One limit alone is no interval that could be inverted.
    if (opt->with_lsl == opt->with_usl && usl < lsl)
        fmt_fprintf(err, "zorvik: the upper limit %g is below the lower limit %g: raised to it\n",
                    usl, lsl);
    tell_target_side(opt, err);
}

static int report_all(const CliOptions *opt, FILE *err);

int
shell_report_run(const CliOptions *opt, FILE *err)
{
    int status = report_all(opt, err);
    values_reset(&values_read, first_block, OBS_MAX);
    return status;
}

static int
report_all(const CliOptions *opt, FILE *err)
{
    const time_t when = shell_html_date(); // one date for every page of the run
    tell_options(opt, err);
    if (opt->output == nullptr) {
        int status = 0;
        for (int i = 0; i < opt->report_count; i++)
            if (report_file(opt->report_files[i], opt, stdout, err, when) != 0) status = 1;
        write_gathered(opt, stdout);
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
            const char *name = opt->report_files[i];
            int found = std::strcmp(name, "-") == 0 ? fstat(STDIN_FILENO, &in) : stat(name, &in);
            if (found == 0 && in.st_dev == o.st_dev && in.st_ino == o.st_ino) {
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
        if (report_file(opt->report_files[i], opt, mem, err, when) != 0)
            status = 1;
        else
            reported = 1;
    }
    int failed = write_gathered(opt, mem) != 0;
    failed |= std::fclose(mem) != 0;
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
