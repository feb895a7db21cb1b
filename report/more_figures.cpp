/*
 * Formats the figures of a sample and of the worksheet and passes each as a name and a text to a
 * sink, so one set of wordings serves different outputs. Where a figure has a status and it is not
 * FIGURE_OK, the text from figures_why takes the number's place and the name still appears.
 * report_more_figures ties this to a FILE by running the writers over one SectionWriter, which has
 * to be opened before the first line and closed after the last.
 */
#include "report/more_figures.h"

#include "base/fmt.h"
#include "report/study_text.h"

// Longest value text: a reason, or "12345 (123456.7 ppm)" and the like.
static constexpr int VALUE_ROOM = 64;

// fmt must hold exactly one conversion for a double; the sample size passes through here too,
// hence its "%.0f".
static void
put(MoreFigureSink sink, void *ctx, const char *name, const char *fmt, double v)
{
    char value[VALUE_ROOM];
    fmt_snprintf(value, sizeof value, fmt, v);
    sink(name, value, ctx);
}

// A figure, or the reason it is missing.
static void
put_or_why(MoreFigureSink sink, void *ctx, const char *name, int status, const char *fmt, double v)
{
    if (status != FIGURE_OK)
        sink(name, figures_why(status), ctx);
    else
        put(sink, ctx, name, fmt, v);
}

static void
put_ppm(const PpmFigures *p, MoreFigureSink sink, void *ctx)
{
    put_or_why(sink, ctx, "Expected below LSL, ppm", p->status, "%.4g", p->below);
    put_or_why(sink, ctx, "Expected above USL, ppm", p->status, "%.4g", p->above);
    put_or_why(sink, ctx, "Expected outside, ppm", p->status, "%.4g", p->total);
}

void
more_figures_inputs(const SheetFigures *f, MoreFigureSink sink, void *ctx)
{
    const Process *p = &f->process;
    put(sink, ctx, "LSL", "%.7g", p->lsl);
    put(sink, ctx, "USL", "%.7g", p->usl);
    put(sink, ctx, "Target", "%.7g", p->target);
    put(sink, ctx, "Process mean", "%.7g", p->mean);
    put(sink, ctx, "Process std.deviation", "%.7g", p->sigma);
    put(sink, ctx, "Sample size n", "%.0f", p->n);
    put(sink, ctx, "Alpha", "%.3f", f->alpha);
}

void
more_figures_sheet(const SheetFigures *f, MoreFigureSink sink, void *ctx)
{
    put_ppm(&f->ppm, sink, ctx);
    char name[64];
    const char *which[3] = {"Cp", "Cpk (Bissell)", "Cpm (the worksheet's)"};
    // Runs parallel to which[]: entry k of one names entry k of the other. With alpha 0.05 the
    // first pair reads "Lower 0.95 bound on Cp".
    const double bound[3] = {f->cp_lower, f->cpk_lower, f->cpm_lower};
    for (int k = 0; k < 3; k++) {
        fmt_snprintf(name, sizeof name, "Lower %.3g bound on %s", 1.0 - f->alpha, which[k]);
        put(sink, ctx, name, "%.4g", bound[k]);
    }
    if (f->confidence_status == FIGURE_OK) {
        char value[VALUE_ROOM];
        fmt_snprintf(value, sizeof value, "%.4f (asked %.3f)", f->confidence, 1.0 - f->alpha);
        sink("Confidence of the bound, exact", value, ctx);
    } else {
        sink("Confidence of the bound, exact", figures_why(f->confidence_status), ctx);
    }
    // Without a bound there is no number to put into the name, so it says b, and put_or_why below
    // then gives the reason as the value.
    if (f->tail_status == FIGURE_NO_BOUND)
        fmt_snprintf(name, sizeof name, "P(Cpm estimate < b), exact");
    else
        fmt_snprintf(name, sizeof name, "P(Cpm estimate < %.4g), exact", f->tested);
    put_or_why(sink, ctx, name, f->tail_status, "%.4g", f->tail_below);
}

void
more_figures_sample(const SampleFigures *f, MoreFigureSink sink, void *ctx)
{
    put(sink, ctx, "Number of values n", "%.0f", f->n);
    put(sink, ctx, "Mean", "%.7g", f->mean);
    put(sink, ctx, "Std.deviation, divisor n", "%.7g", f->sd_n);
    put_or_why(sink, ctx, "Std.deviation, divisor n - 1", f->sd_n1_status, "%.7g", f->sd_n1);
    put(sink, ctx, "Median", "%.7g", f->median);
    put_or_why(sink, ctx, "Skewness g1", f->shape_status, "%.4g", f->skewness);
    put_or_why(sink, ctx, "Excess kurtosis g2", f->shape_status, "%.4g", f->kurtosis);
    put_or_why(sink, ctx, "Anderson-Darling A^2", f->ad_status, "%.4g", f->ad_a2);
    put_or_why(sink, ctx, "Adjusted A*^2", f->ad_status, "%.4g", f->ad_a2_star);
    put_or_why(sink, ctx, "Normality p-value", f->ad_status, "%.4g", f->ad_p);
    // The doubtful verdict has over 70 characters before p is put in, more than VALUE_ROOM holds,
    // hence the doubled buffer.
    if (f->ad_status == FIGURE_OK) {
        // Two decimals while they say something, one significant digit below 0.01.
        char p[24], verdict[VALUE_ROOM * 2];
        // 0.034 becomes "0.03", while 0.0042 would show as "0.00" with two decimals and becomes
        // "0.004".
        fmt_snprintf(p, sizeof p, f->ad_p >= 0.01 ? "%.2f" : "%.1g", f->ad_p);
        if (f->ad_p >= FIGURES_NORMAL_DOUBT)
            fmt_snprintf(verdict, sizeof verdict, "no evidence against a normal process (p = %s)",
                         p);
        else
            fmt_snprintf(verdict, sizeof verdict,
                         "a normal process is doubtful (p = %s): the indices and the bound "
                         "assume one",
                         p);
        sink("Verdict", verdict, ctx);
    }
    // Observed beside expected for a normal process with the sample's figures.
    const char *side[2] = {"Below LSL", "Above USL"};
    // Index 0 is the lower side and 1 the upper in all five arrays; the loop relies on that order.
    const int count[2] = {f->below_count, f->above_count};
    const double observed[2] = {f->below_ppm, f->above_ppm};
    const double expected[2] = {f->ppm.below, f->ppm.above};
    const int limit_status[2] = {f->lsl_status, f->usl_status};
    for (int k = 0; k < 2; k++) {
        if (limit_status[k] != FIGURE_OK) {
            sink(side[k], figures_why(limit_status[k]), ctx);
            continue;
        }
        char value[VALUE_ROOM];
        // len is where the second half goes on: even "observed 2147483647 (1000000 ppm), normal "
        // has 42 characters, which leaves 22 of the 64 bytes.
        int len = fmt_snprintf(value, sizeof value, "observed %d (%.0f ppm), normal ", count[k],
                               observed[k]);
        // The count of values outside stands without a normal model, so a missing expected figure
        // replaces just its own half.
        if (f->ppm.status == FIGURE_OK)
            fmt_snprintf(value + len, sizeof value - len, "%.4g ppm", expected[k]);
        else
            fmt_snprintf(value + len, sizeof value - len, "none: %s", figures_why(f->ppm.status));
        sink(side[k], value, ctx);
    }
}

int
report_more_figures(FILE *out, const SampleFigures *sample, const StudyFigures *study,
                    const SheetFigures *sheet)
{
    SectionWriter w;
    section_begin(&w, out, "More figures...");
    more_figures_sample(sample, section_line, &w);
    if (study != nullptr) study_text_figures(study, section_line, &w);
    if (sheet != nullptr) {
        more_figures_inputs(sheet, section_line, &w);
        more_figures_sheet(sheet, section_line, &w);
    }
    return section_end(&w);
}
