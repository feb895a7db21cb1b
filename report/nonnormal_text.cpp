/*
 * Puts the results of the lognormal, Weibull and Box-Cox fits into words, in three shapes: a list
 * of names and values, a grid of short cells, and a headline with the suggestion and a note on
 * rounding. The numbers arrive finished in NonnormalFigures; the code here picks the digits and,
 * by the statuses beside the numbers, decides whether a number or a reason is shown. A fit has the
 * same index 0, 1 or 2 in the name table, the grid's columns and nonnormal_text_accepted.
 * Formatted texts lie in local buffers, so a sink must be done with them when it returns.
 */
#include "report/nonnormal_text.h"

#include <cmath>
#include <cstring>

#include "base/fmt.h"

static constexpr int VALUE_ROOM = 320; // the suggestion is the longest value
static constexpr int NAME_ROOM = 64;

// The order is a contract: suggestion_core and nonnormal_text_headline index the table with the
// chosen model less NN_SUGGEST_LOGNORMAL, so the constants for Weibull and Box-Cox must follow in
// the same order.
static const char *const fit_names[NN_TEXT_FITS] = {"Lognormal", "Weibull", "Box-Cox"};

const char *
nonnormal_text_fit_name(int fit)
{
    return fit >= 0 && fit < NN_TEXT_FITS ? fit_names[fit] : "";
}

namespace {
// One pass of the figures: the sink and the fit's name before each figure's.
struct Named {
    MoreFigureSink sink;
    void *ctx;
    const char *fit;
};
} // namespace

static void
put(const Named *w, const char *name, const char *value)
{
    char full[NAME_ROOM];
    fmt_snprintf(full, sizeof full, "%s %s", w->fit, name);
    w->sink(full, value, w->ctx);
}

static void
put_num(const Named *w, const char *name, const char *fmt, double v)
{
    char value[VALUE_ROOM];
    fmt_snprintf(value, sizeof value, fmt, v);
    put(w, name, value);
}

// A figure that exists only with its limit (status NN_OK), else its reason.
static void
put_side(const Named *w, const char *name, int status, double v)
{
    if (status != NN_OK)
        put(w, name, nonnormal_why(status));
    else
        put_num(w, name, "%.4g", v);
}

// put_side with ten digits in place of four, for the limits and target of Box-Cox, which the
// transform can press close together.
static void
put_precise(const Named *w, const char *name, int status, double v)
{
    if (status != NN_OK)
        put(w, name, nonnormal_why(status));
    else
        put_num(w, name, "%.10g", v);
}

// Pp needs both limits: the reason of the first missing one.
static int
both(int lower, int upper)
{
    // With both limits missing the lower one's status is returned: NN_NO_LSL and NN_NO_USL give
    // NN_NO_LSL.
    return lower != NN_OK ? lower : upper;
}

// For figures that one limit is enough for, such as Ppk and the total ppm. NN_NO_LSL with an upper
// NN_OK gives NN_OK, so the one-sided figure is shown; with neither, the lower status is the
// reason.
static int
either(int lower, int upper)
{
    return lower == NN_OK || upper == NN_OK ? NN_OK : lower;
}

static void
put_ppm(const Named *w, int lower, int upper, double below, double above, double total)
{
    put_side(w, "expected below LSL, ppm", lower, below);
    put_side(w, "expected above USL, ppm", upper, above);
    put_side(w, "expected outside, ppm", either(lower, upper), total);
}

static void
put_percentile(const Named *w, const NnPercentile *p)
{
    // The percentiles belong to the fitted distribution and need no limit, so they carry no
    // status; the indices below depend on the limits and do.
    put_num(w, "X_0.00135", "%.7g", p->x_low);
    put_num(w, "X_0.5", "%.7g", p->x_median);
    put_num(w, "X_0.99865", "%.7g", p->x_high);
    put_side(w, "Pp", both(p->lower_status, p->upper_status), p->pp);
    put_side(w, "PPL", p->lower_status, p->ppl);
    put_side(w, "PPU", p->upper_status, p->ppu);
    put_side(w, "Ppk", either(p->lower_status, p->upper_status), p->ppk);
    put_ppm(w, p->lower_status, p->upper_status, p->ppm_below, p->ppm_above, p->ppm_total);
}

// "-5 (the end of the range searched)" or the lambda alone.
static void
lambda_text(const NnBoxCox *b, char *buf, size_t size)
{
    if (b->lambda_at_edge)
        fmt_snprintf(buf, size, "%.6g (the end of the range searched)", b->lambda);
    else
        fmt_snprintf(buf, size, "%.6g", b->lambda);
}

static void
put_accepted(const Named *w, const NonnormalFigures *f, int fit)
{
    char value[VALUE_ROOM];
    nonnormal_text_accepted(f, fit, value, sizeof value);
    put(w, "accepted", value);
}

void
nonnormal_text_figures(const NonnormalFigures *f, MoreFigureSink sink, void *ctx)
{
    Named w = {sink, ctx, fit_names[0]};
    const NnLognormal *ln = &f->lognormal;
    // A failed fit takes one line, the bare name with its reason, and its parameters and indices
    // are not read here.
    if (ln->status != NN_OK) {
        sink(w.fit, nonnormal_why(ln->status), ctx);
    } else {
        put_num(&w, "meanlog (mean of ln x)", "%.7g", ln->meanlog);
        put_num(&w, "sdlog (of ln x, divisor n - 1)", "%.7g", ln->sdlog);
        put_num(&w, "A^2", "%.4g", ln->a2);
        put_num(&w, "p-value of ln x normal", "%.4g", ln->p);
        put_accepted(&w, f, 0);
        put_percentile(&w, &ln->idx);
    }
    w.fit = fit_names[1];
    const NnWeibull *wb = &f->weibull;
    if (wb->status != NN_OK) {
        sink(w.fit, nonnormal_why(wb->status), ctx);
    } else {
        put_num(&w, "shape", "%.7g", wb->shape);
        put_num(&w, "scale", "%.7g", wb->scale);
        put_num(&w, "A^2", "%.4g", wb->a2);
        put_num(&w, "A^2 (1 + 0.2/sqrt n)", "%.4g", wb->a2_modified);
        put_accepted(&w, f, 1);
        put_percentile(&w, &wb->idx);
    }
    w.fit = fit_names[2];
    const NnBoxCox *b = &f->boxcox;
    if (b->status != NN_OK) {
        sink(w.fit, nonnormal_why(b->status), ctx);
    } else {
        char value[VALUE_ROOM];
        lambda_text(b, value, sizeof value);
        put(&w, "lambda", value);
        put_num(&w, "lambda, nearest 0.5", "%.1f", b->lambda_rounded);
        // Ten digits: at lambda -5 values near 50 map to 0.2 and differ in the tenth.
        put_precise(&w, "LSL of y", b->lsl_status, b->lsl);
        put_precise(&w, "USL of y", b->usl_status, b->usl);
        put_precise(&w, "target of y", b->target_status, b->target);
        put_num(&w, "mean of y", "%.10g", b->mean);
        put_num(&w, "within sigma of y (MR-bar / 1.128)", "%.7g", b->sigma_within);
        put_num(&w, "overall sigma of y (divisor n - 1)", "%.7g", b->sigma_overall);
        // A^2 and p have no status of their own here. A zero spread of y shows up in upper_status,
        // so it is read from there; a merely missing USL must not hide the test, hence the other
        // statuses count as NN_OK.
        const int spread = b->upper_status == NN_SIGMA_ZERO ? NN_SIGMA_ZERO : NN_OK;
        put_side(&w, "A^2", spread, b->a2);
        put_side(&w, "p-value of y normal", spread, b->p);
        put_accepted(&w, f, 2);
        put_side(&w, "Cp", both(b->lower_status, b->upper_status), b->cp);
        put_side(&w, "CPL", b->lower_status, b->cpl);
        put_side(&w, "CPU", b->upper_status, b->cpu);
        put_side(&w, "Cpk", either(b->lower_status, b->upper_status), b->cpk);
        put_side(&w, "Pp", both(b->lower_status, b->upper_status), b->pp);
        put_side(&w, "PPL", b->lower_status, b->ppl);
        put_side(&w, "PPU", b->upper_status, b->ppu);
        put_side(&w, "Ppk", either(b->lower_status, b->upper_status), b->ppk);
        put_ppm(&w, b->lower_status, b->upper_status, b->ppm_below, b->ppm_above, b->ppm_total);
    }
    // Goes to the sink without a fit's name, since it weighs all the fits, and comes also when
    // none could be had.
    char line[VALUE_ROOM];
    nonnormal_text_suggestion(f, line, sizeof line);
    sink("Suggestion", line, ctx);
}

// ==== The page's cells ====

// The few words for a missing cell: the page's columns are narrow.
static const char *
short_why(int status)
{
    switch (status) {
    case NN_NO_LSL:
        return "no LSL";
    case NN_NO_USL:
        return "no USL";
    case NN_LSL_NOT_POSITIVE:
        return "LSL <= 0";
    case NN_USL_NOT_POSITIVE:
        return "USL <= 0";
    case NN_SIGMA_ZERO:
        return "sigma is 0";
    default:
        return "no fit";
    }
}

static void
cell(NnCellSink sink, void *ctx, const char *row, int fit, int status, const char *fmt, double v)
{
    char value[VALUE_ROOM];
    if (status != NN_OK)
        fmt_snprintf(value, sizeof value, "%s", short_why(status));
    else
        fmt_snprintf(value, sizeof value, fmt, v);
    sink(row, fit, value, ctx);
}

namespace {
// What one column shows, gathered from its fit's record.
struct Column {
    int status;                // the fit's
    const char *name1, *name2; // of its two parameters
    double par1, par2;
    double a2;
    int p_status; // NN_OK where a p-value exists
    double p;
    int lower, upper; // side statuses
    double pp, ppk, ppm;
    int accept_status; // NN_OK, NN_REJECTED, NN_AT_EDGE or why there is no fit
};
} // namespace

static Column
column_of(const NonnormalFigures *f, int fit)
{
    Column c = {};
    if (fit == 0 || fit == 1) {
        const NnPercentile *idx = fit == 0 ? &f->lognormal.idx : &f->weibull.idx;
        c.status = fit == 0 ? f->lognormal.status : f->weibull.status;
        c.name1 = fit == 0 ? "mu" : "shape";
        c.name2 = fit == 0 ? "sigma" : "scale";
        c.par1 = fit == 0 ? f->lognormal.meanlog : f->weibull.shape;
        c.par2 = fit == 0 ? f->lognormal.sdlog : f->weibull.scale;
        c.a2 = fit == 0 ? f->lognormal.a2 : f->weibull.a2;
        // -1 stands for a fit without a p-value, as against a status that says why one is missing;
        // the grid's p row turns it into "-".
        c.p_status = fit == 0 ? NN_OK : -1;
        // For the Weibull column this is the lognormal's p as well; with p_status at -1 it goes
        // unread, so the two lines belong together.
        c.p = f->lognormal.p;
        c.lower = idx->lower_status;
        c.upper = idx->upper_status;
        c.pp = idx->pp;
        c.ppk = idx->ppk;
        c.ppm = idx->ppm_total;
        c.accept_status = fit == 0 ? f->lognormal.accept_status : f->weibull.accept_status;
        return c;
    }
    const NnBoxCox *b = &f->boxcox;
    c.status = b->status;
    // Box-Cox has one parameter, so the second slot takes the rounded lambda: a lambda of 0.37
    // gives the cells "lambda 0.37" and "nearest 0.5: 0.5".
    c.name1 = "lambda";
    c.name2 = "nearest 0.5:";
    c.par1 = b->lambda;
    c.par2 = b->lambda_rounded;
    c.a2 = b->a2;
    c.p_status = b->upper_status == NN_SIGMA_ZERO ? NN_SIGMA_ZERO : NN_OK;
    c.p = b->p;
    c.lower = b->lower_status;
    c.upper = b->upper_status;
    c.pp = b->pp;
    c.ppk = b->ppk;
    c.ppm = b->ppm_total;
    c.accept_status = b->accept_status;
    return c;
}

void
nonnormal_text_cells(const NonnormalFigures *f, NnCellSink sink, void *ctx)
{
    // The sink gets its cells row by row, across the fits, so the columns are gathered before the
    // first row goes out.
    Column cols[NN_TEXT_FITS];
    for (int k = 0; k < NN_TEXT_FITS; k++)
        cols[k] = column_of(f, k);
    char value[VALUE_ROOM];
    for (int row = 0; row < NN_TEXT_ROWS; row++) {
        for (int k = 0; k < NN_TEXT_FITS; k++) {
            const Column *c = &cols[k];
            // The reason fills both parameter rows and the cells under it go out empty, so each
            // row still brings one cell per fit.
            if (c->status != NN_OK) {
                sink(row == 0 ? "Parameters" : "", k, row <= 1 ? short_why(c->status) : "", ctx);
                continue;
            }
            switch (row) {
            case 0:
                fmt_snprintf(value, sizeof value, "%s %.4g", c->name1, c->par1);
                sink("Parameters", k, value, ctx);
                break;
            case 1:
                // The rounded lambda is a multiple of 0.5 and one decimal shows it whole; the
                // other second parameters are free numbers.
                fmt_snprintf(value, sizeof value, k == 2 ? "%s %.1f" : "%s %.4g", c->name2,
                             c->par2);
                sink("", k, value, ctx);
                break;
            case 2:
                cell(sink, ctx, "A^2", k, NN_OK, "%.4g", c->a2);
                break;
            case 3:
                if (c->p_status < 0)
                    sink("p, normal ln x / y", k, "-", ctx);
                else
                    cell(sink, ctx, "p, normal ln x / y", k, c->p_status, "%.4g", c->p);
                break;
            case 4:
                cell(sink, ctx, "Pp", k, both(c->lower, c->upper), "%.4g", c->pp);
                break;
            case 5:
                cell(sink, ctx, "Ppk", k, either(c->lower, c->upper), "%.4g", c->ppk);
                break;
            case 6:
                cell(sink, ctx, "ppm outside", k, either(c->lower, c->upper), "%.4g", c->ppm);
                break;
            default:
                // A fit that failed was dealt with above, so accept_status here speaks of the
                // test: whatever is neither NN_OK nor NN_AT_EDGE reads "rejected".
                sink("Own test at 5 %", k,
                     c->accept_status == NN_OK        ? "accepted"
                     : c->accept_status == NN_AT_EDGE ? "lambda at an end"
                                                      : "rejected",
                     ctx);
                break;
            }
        }
    }
}

// ==== The suggestion ====

// Two decimals while they say something, two significant digits below 0.01.
static void
short_num(char *buf, size_t size, double v)
{
    fmt_snprintf(buf, size, std::fabs(v) >= 0.01 || v == 0.0 ? "%.2f" : "%.2g", v);
}

// The significance in few digits: two significant ones ("6.6e-005", "0.34").
static void
p_text(char *buf, size_t size, double p)
{
    fmt_snprintf(buf, size, "%.2g", p);
}

void
nonnormal_text_accepted(const NonnormalFigures *f, int fit, char *buf, size_t size)
{
    char p[24];
    if (fit == 0) {
        const NnLognormal *ln = &f->lognormal;
        p_text(p, sizeof p, ln->p);
        if (ln->status != NN_OK)
            fmt_snprintf(buf, size, "no: %s", nonnormal_why(ln->status));
        else
            fmt_snprintf(buf, size,
                         ln->accept_status == NN_OK ? "yes: p of ln x %s, at least 0.05"
                                                    : "no: p of ln x %s, below 0.05",
                         p);
    } else if (fit == 1) {
        // A^2 measures misfit, so this test runs the other way from one on a p-value: "yes" goes
        // with "below" the critical value, where the other two fits say "at least".
        const NnWeibull *wb = &f->weibull;
        if (wb->status != NN_OK)
            fmt_snprintf(buf, size, "no: %s", nonnormal_why(wb->status));
        else
            fmt_snprintf(buf, size, "%s: A^2 (1 + 0.2/sqrt n) %.3g %s %.3f, its 5 %% point",
                         wb->accept_status == NN_OK ? "yes" : "no", wb->a2_modified,
                         wb->accept_status == NN_OK ? "below" : "not below", WEIBULL_AD_CRITICAL);
    } else {
        const NnBoxCox *b = &f->boxcox;
        p_text(p, sizeof p, b->p);
        // The order of the branches matters: a failed fit gives its own reason before a zero
        // sigma, and a lambda at the end of its range is named as such, where the last branch
        // would blame a p below 0.05.
        if (b->status != NN_OK || b->accept_status == NN_SIGMA_ZERO)
            fmt_snprintf(buf, size, "no: %s",
                         nonnormal_why(b->status != NN_OK ? b->status : NN_SIGMA_ZERO));
        else if (b->accept_status == NN_AT_EDGE)
            fmt_snprintf(buf, size, "no: lambda %g is the end of the range searched", b->lambda);
        else
            fmt_snprintf(buf, size,
                         b->accept_status == NN_OK ? "yes: p of y %s, at least 0.05"
                                                   : "no: p of y %s, below 0.05",
                         p);
    }
}

void
nonnormal_text_rejected(const NonnormalFigures *f, char *buf, size_t size)
{
    buf[0] = '\0';
    // An empty buf means not rejected or not known. The comparison is negated so that a NaN p ends
    // here as well.
    if (f->normal_status != NN_OK || !(f->normal_p < FIGURES_NORMAL_DOUBT)) return;
    char p[24];
    p_text(p, sizeof p, f->normal_p);
    fmt_snprintf(buf, size, "normal model rejected (p = %s)", p);
}

// Whether any fit could be had at all (its own test aside).
static bool
any_fit(const NonnormalFigures *f)
{
    return f->lognormal.status == NN_OK || f->weibull.status == NN_OK || f->boxcox.status == NN_OK;
}

// The suggestion without the words on stability.
static void
suggestion_core(const NonnormalFigures *f, char *buf, size_t size)
{
    char a2[24], ppk[24], p[24];
    // Three cases of no suggestion are told apart in this order: the normality test itself gave no
    // result, fits exist but none was chosen, or no fit could be had.
    if (f->suggested == NN_SUGGEST_NONE) {
        if (f->normal_status != NN_OK) {
            fmt_snprintf(buf, size, "none: %s", nonnormal_why(f->normal_status));
            return;
        }
        if (any_fit(f)) {
            fmt_snprintf(buf, size,
                         "none of the fits describes these data; look for mixtures, outliers or "
                         "a gauge's resolution");
            return;
        }
        // No fit exists here, and the lognormal's reason speaks for all three.
        short_num(p, sizeof p, f->normal_p);
        fmt_snprintf(buf, size, "none: a normal process is doubtful (p = %s) and %s", p,
                     nonnormal_why(f->lognormal.status));
        return;
    }
    const char *tail = "";
    char ppk_text[64];
    // A NaN counts as missing even when the status is NN_OK, so "nan" cannot reach the sentence.
    // Both texts start with "; " because they are hung on the end of a full sentence.
    if (f->suggested_ppk_status != NN_OK || std::isnan(f->suggested_ppk)) {
        fmt_snprintf(
            ppk_text, sizeof ppk_text, "; it has no Ppk (%s)",
            nonnormal_why(f->suggested_ppk_status != NN_OK ? f->suggested_ppk_status : NN_NO_LSL));
    } else {
        short_num(ppk, sizeof ppk, f->suggested_ppk);
        fmt_snprintf(ppk_text, sizeof ppk_text, "; its Ppk is %s", ppk);
    }
    tail = ppk_text;
    if (f->suggested == NN_SUGGEST_NORMAL) {
        short_num(p, sizeof p, f->normal_p);
        fmt_snprintf(buf, size, "the normal model describes these data (p = %s)%s", p, tail);
        return;
    }
    // Subtracting the first fit's constant gives the index: NN_SUGGEST_LOGNORMAL itself gives 0,
    // "Lognormal". NONE and NORMAL have no entry in the table and have returned by now.
    const int fit = f->suggested - NN_SUGGEST_LOGNORMAL;
    short_num(a2, sizeof a2, f->suggested_a2);
    fmt_snprintf(buf, size, "the %s fit describes these data best (A^2 %s)%s", fit_names[fit], a2,
                 tail);
}

void
nonnormal_text_suggestion(const NonnormalFigures *f, char *buf, size_t size)
{
    size_t len = 0;
    if (f->unstable) {
        int k = fmt_snprintf(buf, size,
                             "make the process stable first: the chart shows special causes; "
                             "then ");
        // len must stay inside buf. An error counts as 0; a cut opening, whose k is the full
        // length wanted, counts as size - 1. The opening has 68 characters: in 320 bytes it leaves
        // 252, while in 40 bytes len is 39 and the rest gets one byte for its terminator.
        len = k < 0 ? 0 : static_cast<size_t>(k) < size ? static_cast<size_t>(k) : size - 1;
    }
    suggestion_core(f, buf + len, size - len);
    // Box-Cox stopped at an end of its range is said, since its A^2 may look best.
    if (f->suggested != NN_SUGGEST_NORMAL && f->boxcox.status == NN_OK &&
        f->boxcox.accept_status == NN_AT_EDGE) {
        size_t used = std::strlen(buf);
        fmt_snprintf(buf + used, size - used,
                     "; Box-Cox stops at the end of its range (lambda %g) and is not suggested",
                     f->boxcox.lambda);
    }
}

void
nonnormal_text_rounding(const Resolution *r, char *buf, size_t size)
{
    buf[0] = '\0';
    if (r == nullptr || !r->rounded) return;
    // Stays empty unless a step is known. With 12 distinct values in 100, a step of 0.1 and coarse
    // set, the note begins "12 distinct values in 100, read to 0.1, above sigma/5".
    char step[48] = "";
    if (r->has_step)
        fmt_snprintf(step, sizeof step, ", read to %g%s", r->step,
                     r->coarse ? ", above sigma/5" : "");
    fmt_snprintf(buf, size,
                 "%d distinct values in %d%s: the normality test and the fits react to the "
                 "rounding",
                 r->distinct, r->n, step);
}

void
nonnormal_text_headline(const NonnormalFigures *f, const Resolution *r, MoreFigureSink sink,
                        void *ctx)
{
    char value[2 * VALUE_ROOM];
    NnHeadline h;
    nonnormal_headline(f, &h);
    if (h.leads) {
        // The index holds just under h.leads, when h.model has to be one of the three fits.
        Named w = {sink, ctx, fit_names[h.model - NN_SUGGEST_LOGNORMAL]};
        fmt_snprintf(value, sizeof value, "the %s fit, which its own test accepts", w.fit);
        sink("Leading model", value, ctx);
        // A missing side drops its line; Ppk below keeps its line and gives the reason.
        if (h.lower_status == NN_OK) put_num(&w, "PPL", "%.4g", h.ppl);
        if (h.upper_status == NN_OK) put_num(&w, "PPU", "%.4g", h.ppu);
        put_side(&w, "Ppk", either(h.lower_status, h.upper_status), h.ppk);
        // NN_NOTHING_BELOW still has a ppm figure to show, though no PPL, so this condition is
        // wider than the one for PPL above.
        if (h.lower_status == NN_OK || h.lower_status == NN_NOTHING_BELOW)
            put_num(&w, "expected below LSL, ppm", "%.4g", h.ppm_below);
        if (h.upper_status == NN_OK) put_num(&w, "expected above USL, ppm", "%.4g", h.ppm_above);
        if (either(h.lower_status, h.upper_status) == NN_OK)
            put_num(&w, "expected outside, ppm", "%.4g", h.ppm_total);
    }
    // Stands apart from h.leads: the normal model can be rejected while no fit leads, and the
    // suggestion then tells what to make of it.
    if (h.normal_rejected) {
        nonnormal_text_suggestion(f, value, sizeof value);
        sink("Suggestion", value, ctx);
        nonnormal_text_rejected(f, value, sizeof value);
        sink("Normal figures below", value, ctx);
    }
    // Needs no fit at all: an empty text, also for r of nullptr, means no line.
    nonnormal_text_rounding(r, value, sizeof value);
    if (value[0] != '\0') sink("Rounding", value, ctx);
}

// ==== The shell's section ====

int
report_nonnormal(FILE *out, const NonnormalFigures *f)
{
    // Serves as the sink's ctx, so it stays open through all the lines; section_end closes it and
    // its result is passed on.
    SectionWriter w;
    section_begin(&w, out, "Not normal...");
    nonnormal_text_figures(f, section_line, &w);
    return section_end(&w);
}
