/*
 * Turns the figures of a capability study and its control chart into name and value pairs and
 * hands them one by one to a sink. A figure goes out as a number when its status is FIGURE_OK and
 * otherwise as the reason it is missing, so a line is not dropped for want of a value.
 * report_study uses the same functions with section_line as the sink, putting the limits first and
 * the chart's tests near the end. Values are built in local buffers that are reused, so a sink
 * must be done with the text when it returns.
 */
#include "report/study_text.h"

#include <cmath>

#include "base/fmt.h"
#include "base/mem.h"
#include "report/chart_text.h"
#include "report/nonnormal_text.h"
#include "report/point_name.h"

// Room for one observation's name in a list: a label's 64 bytes and the terminator.
static constexpr size_t POINT_NAME_ROOM = 72;
// Longest value of a figure: a number or a reason.
static constexpr int VALUE_ROOM = 64;

// A figure with its format, or the reason it is missing.
static void
put(MoreFigureSink sink, void *ctx, const char *name, const StudyFigure *x, const char *fmt)
{
    char value[VALUE_ROOM];
    // x->value is read only under FIGURE_OK. fmt must hold a single floating-point conversion, as
    // it is given that one double.
    if (x->status == FIGURE_OK)
        fmt_snprintf(value, sizeof value, fmt, x->value);
    else
        fmt_snprintf(value, sizeof value, "%s", figures_why(x->status));
    sink(name, value, ctx);
}

// The figures of one sigma under the names of its group ("Cp" or "Pp" and so on), Cpm
// after the indices when there is one.
static void
put_sigma(const StudySigma *s, const char *const names[7], const StudyFigure *cpm,
          MoreFigureSink sink, void *ctx)
{
    // The order here is tied to the callers' tables: names[0] to names[3] belong to these four
    // indices, names[4] to names[6] to the ppm below, above and in total.
    const StudyFigure *index[4] = {&s->cp, &s->cpl, &s->cpu, &s->cpk};
    for (int k = 0; k < 4; k++)
        put(sink, ctx, names[k], index[k], "%.4g");
    // Cpm has a fixed name outside the seven; the within group passes nullptr and so has no such
    // line.
    if (cpm != nullptr) put(sink, ctx, "Cpm", cpm, "%.4g");
    put(sink, ctx, names[4], &s->ppm_below, "%.4g");
    put(sink, ctx, names[5], &s->ppm_above, "%.4g");
    put(sink, ctx, names[6], &s->ppm_total, "%.4g");
}

void
study_text_within(const StudyFigures *f, MoreFigureSink sink, void *ctx)
{
    static const char *const names[7] = {
        "Cp",
        "CPL",
        "CPU",
        "Cpk",
        "Within expected below LSL, ppm",
        "Within expected above USL, ppm",
        "Within expected outside, ppm",
    };
    put(sink, ctx, "Mean moving range MR-bar", &f->mr_bar, "%.7g");
    // The name tells how the sigma was estimated; without one from the figures it is the
    // moving-range estimate, MR-bar / 1.128.
    put(sink, ctx, f->within_name != nullptr ? f->within_name : "Within sigma, MR-bar / 1.128",
        &f->within.sigma, "%.7g");
    put_sigma(&f->within, names, nullptr, sink, ctx);
}

void
study_text_overall(const StudyFigures *f, MoreFigureSink sink, void *ctx)
{
    static const char *const names[7] = {
        "Pp",
        "PPL",
        "PPU",
        "Ppk",
        "Overall expected below LSL, ppm",
        "Overall expected above USL, ppm",
        "Overall expected outside, ppm",
    };
    put(sink, ctx, "Overall sigma, divisor n - 1", &f->overall.sigma, "%.7g");
    put_sigma(&f->overall, names, &f->cpm, sink, ctx);
}

void
study_text_observed(const StudyFigures *f, MoreFigureSink sink, void *ctx)
{
    const char *names[3] = {"Observed below LSL", "Observed above USL", "Observed outside"};
    const StudyFigure *ppm[3] = {&f->observed_below, &f->observed_above, &f->observed_total};
    // The count outside is summed here while the ppm come ready from the figures: 2 below and 1
    // above among 50 values read "3 (60000 ppm)".
    const int count[3] = {f->below_count, f->above_count, f->below_count + f->above_count};
    for (int k = 0; k < 3; k++) {
        char value[VALUE_ROOM];
        if (ppm[k]->status == FIGURE_OK)
            fmt_snprintf(value, sizeof value, "%d (%.0f ppm)", count[k], ppm[k]->value);
        else
            fmt_snprintf(value, sizeof value, "%s", figures_why(ppm[k]->status));
        sink(names[k], value, ctx);
    }
}

void
study_text_figures(const StudyFigures *f, MoreFigureSink sink, void *ctx)
{
    study_text_within(f, sink, ctx);
    study_text_overall(f, sink, ctx);
    study_text_observed(f, sink, ctx);
}

void
study_text_tests(const Chart *c, uint16_t tests, const ChartPrice *price, MoreFigureSink sink,
                 void *ctx)
{
    char value[160];
    chart_text_set_name(tests, chart_name(c, CHART_MR), value, sizeof value);
    sink("Tests chosen", value, ctx);
    // History is tested before the kind of chart, so known limits are reported as historical for
    // subgroups too.
    if (c->historical)
        fmt_snprintf(value, sizeof value, "historical: mean %.7g, sigma %.7g", c->center,
                     c->sigma_w);
    else if (c->kind != CHART_KIND_IMR)
        fmt_snprintf(value, sizeof value, "the data: mean, the subgroups' within sigma");
    else
        fmt_snprintf(value, sizeof value, "the data: mean, MR-bar / %.3f", CHART_D2);
    sink("Chart limits from", value, ctx);
    ChartFired fired[CHART_TESTS + 1];
    // A chart that could not be computed gives no fired tests, yet the verdict below is still
    // written.
    const int count = c->status == FIGURE_OK ? chart_fired_chosen(c, tests, fired) : 0;
    for (int k = 0; k < count; k++) {
        const ChartFired *t = &fired[k];
        char name[32];
        fmt_snprintf(name, sizeof name, "%s chart, test %d", chart_name(c, t->chart), t->test);
        // The points by the installed namer (rows from 1 or the user's labels in the shell);
        // a subgroups' chart by the subgroups' numbers from 1.
        const int shown = t->count < CHART_TEXT_CAP ? t->count : CHART_TEXT_CAP;
        // A name takes at most 71 characters and its separator one, within the 73 set aside per
        // point; the last 64 bytes are for " and N more". This keeps len below the size of the
        // buffer, which the subtraction sizeof points - len relies on.
        char points[CHART_TEXT_CAP * (POINT_NAME_ROOM + 1) + 64];
        size_t len = 0;
        points[0] = '\0';
        for (int i = 0; i < shown; i++) {
            char point[POINT_NAME_ROOM];
            if (c->kind == CHART_KIND_IMR)
                point_name(t->points[i], point, sizeof point);
            else
                fmt_snprintf(point, sizeof point, "%d", t->points[i] + 1);
            len += static_cast<size_t>(fmt_snprintf(points + len, sizeof points - len, "%s%s",
                                                    i == 0 ? "" : " ", point));
        }
        // The count left out goes through chart_text_thousands, and the text is appended at len,
        // behind the last name shown.
        if (t->count > shown) {
            char more[32];
            chart_text_thousands(t->count - shown, more, sizeof more);
            fmt_snprintf(points + len, sizeof points - len, " and %s more", more);
        }
        sink(name, points, ctx);
    }
    char verdict[256];
    chart_text_verdict(c, tests, price, verdict, sizeof verdict);
    sink("Verdict", verdict, ctx);
    // The price lines need a price that was computed successfully. They reuse the verdict's
    // buffer, which the sink has finished with by then.
    if (price != nullptr && price->status == FIGURE_OK) {
        chart_text_price(price, verdict, sizeof verdict);
        sink("Price of the tests", verdict, ctx);
        chart_text_far(c, tests, price, verdict, sizeof verdict);
        // An empty text means there is nothing to say of the furthest point, so the line is left
        // out.
        if (verdict[0] != '\0') sink("Furthest point", verdict, ctx);
    }
}

int
report_study(FILE *out, const StudyShown *shown, const StudyFigures *f, const Chart *c)
{
    // Failed writes are not checked line by line: w remembers them, and section_end at the bottom
    // reports them.
    SectionWriter w;
    section_begin(&w, out, "Capability...");
    const StudyLimits *l = shown->limits;
    char value[VALUE_ROOM];
    fmt_snprintf(value, sizeof value, "%d", f->n);
    section_line("Number of values n", value, &w);
    fmt_snprintf(value, sizeof value, "%.7g", f->mean);
    section_line("Mean", value, &w);
    // Without a limit, value still holds the previous figure, here the mean, so the next line must
    // test has_lsl again and write "none". The USL and the target follow the same pattern.
    if (l->has_lsl) fmt_snprintf(value, sizeof value, "%.7g", l->lsl);
    section_line("LSL", l->has_lsl ? value : "none", &w);
    if (l->has_usl) fmt_snprintf(value, sizeof value, "%.7g", l->usl);
    section_line("USL", l->has_usl ? value : "none", &w);
    // Limits of 0 and 100 with no target given read "50, midway between the limits".
    if (l->has_target)
        fmt_snprintf(value, sizeof value,
                     shown->target_is_midpoint ? "%.7g, midway between the limits" : "%.7g",
                     l->target);
    section_line("Target", l->has_target ? value : "none", &w);
    if (shown->lower_bound_note != nullptr)
        section_line("Lower bound", shown->lower_bound_note, &w);
    if (shown->fits != nullptr)
        nonnormal_text_headline(shown->fits, shown->resolution, section_line, &w);
    if (shown->sub != nullptr) interval_text_subgroups(shown->sub, section_line, &w);
    study_text_figures(f, section_line, &w);
    if (shown->ci != nullptr) interval_text_study(shown->ci, section_line, &w);
    // A set of 0 means that no tests were chosen and becomes CHART_SET_DEFAULT, so the tests named
    // in the section are the ones applied.
    study_text_tests(c, shown->tests != 0 ? shown->tests : CHART_SET_DEFAULT, shown->price,
                     section_line, &w);
    char note[200];
    // The note depends on the normality test's p; NAN stands for a p that is not to be had, either
    // without fits or when the test has no result.
    chart_text_price_note(shown->price,
                          shown->fits != nullptr && shown->fits->normal_status == NN_OK
                              ? shown->fits->normal_p
                              : NAN,
                          note, sizeof note);
    if (note[0] != '\0') section_line("Price note", note, &w);
    return section_end(&w);
}
