#include "shell/shell_study.h"

#include <cstdlib>
#include <cstring>
#include <unistd.h>

#include "base/fmt.h"

void
shell_study_limits(const CliOptions *opt, ShellStudy *out)
{
    std::memset(out, 0, sizeof *out);
    StudyLimits *l = &out->limits;
    out->asked = opt->with_lsl || opt->with_usl || opt->with_target;
    out->one_sided = opt->with_lsl != opt->with_usl;
    shell_sub_options(opt, &out->sub);
    out->asked = out->asked || out->sub.on; // subgroups ask for the study as limits do
    // So do the chart's and the bound's options: they would say nothing without it.
    out->asked = out->asked || opt->with_tests || opt->with_known || opt->with_lower_bound;
    out->tests = opt->tests != 0 ? opt->tests : CHART_SET_DEFAULT; // a record not parsed
    out->known = opt->with_known;
    out->known_mean = opt->known_mean;
    out->known_sigma = opt->known_sigma;
    out->has_lower_bound = opt->with_lower_bound;
    out->lower_bound = opt->lower_bound;
    l->has_lsl = l->has_usl = 1;
    l->has_target = 1;
    l->lsl = SHELL_FRESH_LSL;
    l->usl = SHELL_FRESH_USL;
    l->target = opt->with_target ? opt->target : SHELL_FRESH_TARGET;
    if (!opt->with_lsl && !opt->with_usl) return;

    l->has_lsl = opt->with_lsl;
    l->lsl = opt->with_lsl ? opt->lsl : 0.0;
    l->has_usl = opt->with_usl;
    l->usl = opt->with_usl ? opt->usl : 0.0;
    if (l->has_lsl && l->has_usl && l->usl < l->lsl) l->usl = l->lsl; // as the worksheet does
    l->has_target = opt->with_target;
    if (!opt->with_target && l->has_lsl && l->has_usl) {
        l->has_target = 1;
        l->target = 0.5 * l->lsl + 0.5 * l->usl; // halves first: no overflow
        out->target_is_midpoint = 1;
    }
}

int
shell_study_compute(std::span<const double> values, ShellStudy *st)
{
    if (study_figures(values, &st->limits, &st->figures) != 0) return -1;
    if (!st->sub.on) {
        const int rc = st->known
                           ? chart_compute_known(values, st->known_mean, st->known_sigma, &st->chart)
                           : chart_compute(values, &st->chart);
        if (rc != 0) return -1;
    }
    if (shell_sub_compute(values, &st->limits, &st->sub, &st->figures, &st->chart) != 0) return -1;
    st->price = ChartPrice{};
    st->price.status = FIGURE_TOO_FEW;
    if (st->chart.status != FIGURE_OK) return 0;
    // The price of known limits is that of a standard normal against 0 and 1: the tests
    // see only (x - mean) / sigma. Subgroups bring their own count of a stable sample.
    const PricePlan plan = {st->chart.n, st->tests, st->known,
                            chart_count_chosen(&st->chart, st->tests),
                            st->sub.on ? chart_far_chosen(&st->chart, st->tests, nullptr, nullptr)
                                       : st->chart.far};
    // Without memory for the price the study stands, and says nothing of one.
    if (shell_sub_price(&st->sub, &plan, shell_study_threads(256), &st->price) != 0) {
        st->price = ChartPrice{};
        st->price.status = FIGURE_TOO_FEW;
    }
    return 0;
}

int
shell_study_threads(int most)
{
    const char *v = std::getenv("ZORVIK_THREADS");
    char *end = nullptr;
    long n = v != nullptr && *v != '\0' ? std::strtol(v, &end, 10) : 0;
    if (end != nullptr && *end == '\0' && n >= 1 && n <= 256) return static_cast<int>(n);
    long online = sysconf(_SC_NPROCESSORS_ONLN);
    return online < 1 ? 1 : online > most ? most : static_cast<int>(online);
}

void
shell_study_free(ShellStudy *st)
{
    chart_free(&st->chart);
    shell_sub_free(&st->sub);
}

namespace {
// A JSON key of the study and its figure.
struct Keyed {
    const char *key;
    const StudyFigure *x;
};
} // namespace

// The individuals chart says "too few values" where the study says "n < 2": the same
// reason, said once. A subgroups' chart has too few in every subgroup, not n < 2.
static int
chart_reason(const Chart *c)
{
    return c->status == FIGURE_TOO_FEW && c->kind == CHART_KIND_IMR ? FIGURE_ONE_VALUE : c->status;
}

void
shell_study_nulls(const ShellStudy *st, ShellStudyLine line, void *ctx)
{
    const StudyFigures *f = &st->figures;
    const StudySigma *w = &f->within, *o = &f->overall;
    const Keyed keyed[] = {
        {"within.sigma", &w->sigma},
        {"within.mr_bar", &f->mr_bar},
        {"within.cp", &w->cp},
        {"within.cpl", &w->cpl},
        {"within.cpu", &w->cpu},
        {"within.cpk", &w->cpk},
        {"within.ppm.below", &w->ppm_below},
        {"within.ppm.above", &w->ppm_above},
        {"within.ppm.total", &w->ppm_total},
        {"overall.sigma", &o->sigma},
        {"overall.pp", &o->cp},
        {"overall.ppl", &o->cpl},
        {"overall.ppu", &o->cpu},
        {"overall.ppk", &o->cpk},
        {"overall.cpm", &f->cpm},
        {"overall.ppm.below", &o->ppm_below},
        {"overall.ppm.above", &o->ppm_above},
        {"overall.ppm.total", &o->ppm_total},
    };
    constexpr int KEYS = sizeof keyed / sizeof keyed[0], GROUP = KEYS / 2; // within, overall
    bool said[KEYS] = {};
    // The chart's limits are null only when it has no figures beyond the centre.
    const int chart_status = chart_reason(&st->chart);
    const bool chart_null =
        st->chart.status == FIGURE_TOO_FEW || st->chart.status == FIGURE_TOO_LARGE;
    bool chart_said = !chart_null;
    for (int k = 0; k < KEYS || !chart_said; k++) {
        int reason;
        if (k < KEYS) {
            if (said[k] || keyed[k].x->status == FIGURE_OK) continue;
            reason = keyed[k].x->status;
        } else {
            reason = chart_status;
        }
        char text[512];
        int len = 0;
        // A group whose every figure is null for this reason is named once.
        for (int g = 0; g < 2; g++) {
            bool all = true;
            for (int j = g * GROUP; j < (g + 1) * GROUP; j++)
                all = all && !said[j] && keyed[j].x->status == reason;
            if (!all) continue;
            for (int j = g * GROUP; j < (g + 1) * GROUP; j++)
                said[j] = true;
            len += fmt_snprintf(text + len, sizeof text - len, "%s%s", len == 0 ? "" : ", ",
                                g == 0 ? "within" : "overall");
        }
        for (int j = k; j < KEYS; j++) {
            if (said[j] || keyed[j].x->status != reason) continue;
            said[j] = true;
            len += fmt_snprintf(text + len, sizeof text - len, "%s%s", len == 0 ? "" : ", ",
                                keyed[j].key);
        }
        if (!chart_said && chart_status == reason) {
            chart_said = true;
            len += fmt_snprintf(text + len, sizeof text - len, "%s%s", len == 0 ? "" : ", ",
                                "chart.ucl, chart.lcl, chart.mr_center, chart.mr_ucl, "
                                "chart.tests");
        }
        fmt_snprintf(text + len, sizeof text - len, ": %s", figures_why(reason));
        line(text, ctx);
    }
}
