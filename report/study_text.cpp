#include "report/study_text.h"

#include "base/fmt.h"
#include "base/mem.h"
#include "report/nonnormal_text.h"

// Longest value of a figure: a number or a reason.
static constexpr int VALUE_ROOM = 64;

// A figure with its format, or the reason it is missing.
static void
put(MoreFigureSink sink, void *ctx, const char *name, const StudyFigure *x, const char *fmt)
{
    char value[VALUE_ROOM];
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
    const StudyFigure *index[4] = {&s->cp, &s->cpl, &s->cpu, &s->cpk};
    for (int k = 0; k < 4; k++)
        put(sink, ctx, names[k], index[k], "%.4g");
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
    put(sink, ctx, "Within sigma, MR-bar / 1.128", &f->within.sigma, "%.7g");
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
study_text_verdict(const Chart *c, char *buf, size_t size)
{
    if (c->status != FIGURE_OK) {
        // The chart's "too few values" is the study's "n < 2": one reason, said one way.
        int why = c->status == FIGURE_TOO_FEW ? FIGURE_ONE_VALUE : c->status;
        fmt_snprintf(buf, size, "no tests for special causes: %s", figures_why(why));
        return;
    }
    int flagged = 0;
    for (int i = 0; i < c->n; i++)
        if (c->flags[i] != 0) flagged++;
    if (flagged == 0)
        fmt_snprintf(buf, size, "no test for special causes failed");
    else
        fmt_snprintf(buf, size,
                     "%d point%s fail%s tests for special causes: the indices describe no "
                     "stable process",
                     flagged, flagged == 1 ? "" : "s", flagged == 1 ? "s" : "");
}

void
study_text_tests(const Chart *c, MoreFigureSink sink, void *ctx)
{
    for (int k = 0; c->status == FIGURE_OK && k < c->fired_count; k++) {
        const ChartFired *t = &c->fired[k];
        char name[32];
        fmt_snprintf(name, sizeof name, "%s chart, test %d", t->chart == CHART_MR ? "MR" : "I",
                     t->test);
        // Every point of the sample may be flagged: the list is as long as it must be.
        size_t room = static_cast<size_t>(t->count) * 12 + 1;
        char *points = static_cast<char *>(mem_malloc(room));
        if (points == nullptr) {
            sink(name, "no memory for the list", ctx);
            continue;
        }
        size_t len = 0;
        points[0] = '\0';
        for (int i = 0; i < t->count; i++)
            len += static_cast<size_t>(
                fmt_snprintf(points + len, room - len, i == 0 ? "%d" : " %d", t->points[i]));
        sink(name, points, ctx);
        mem_free(points);
    }
    char verdict[128];
    study_text_verdict(c, verdict, sizeof verdict);
    sink("Verdict", verdict, ctx);
}

int
report_study(FILE *out, const StudyShown *shown, const StudyFigures *f, const Chart *c)
{
    SectionWriter w;
    section_begin(&w, out, "Capability...");
    const StudyLimits *l = shown->limits;
    char value[VALUE_ROOM];
    fmt_snprintf(value, sizeof value, "%d", f->n);
    section_line("Number of values n", value, &w);
    fmt_snprintf(value, sizeof value, "%.7g", f->mean);
    section_line("Mean", value, &w);
    if (l->has_lsl) fmt_snprintf(value, sizeof value, "%.7g", l->lsl);
    section_line("LSL", l->has_lsl ? value : "none", &w);
    if (l->has_usl) fmt_snprintf(value, sizeof value, "%.7g", l->usl);
    section_line("USL", l->has_usl ? value : "none", &w);
    if (l->has_target)
        fmt_snprintf(value, sizeof value,
                     shown->target_is_midpoint ? "%.7g, midway between the limits" : "%.7g",
                     l->target);
    section_line("Target", l->has_target ? value : "none", &w);
    if (shown->lower_bound_note != nullptr)
        section_line("Lower bound", shown->lower_bound_note, &w);
    if (shown->fits != nullptr)
        nonnormal_text_headline(shown->fits, shown->resolution, section_line, &w);
    study_text_figures(f, section_line, &w);
    study_text_tests(c, section_line, &w);
    return section_end(&w);
}
