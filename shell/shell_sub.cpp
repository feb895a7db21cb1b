/*
 * Replaces the moving-range view of a study with a subgroup one when the options ask for it. The
 * options are copied first; computing then splits the values, puts the groups' sigma into the
 * caller's within figures and swaps the chart. The intervals come last because they read those
 * figures and the degrees of freedom just set. The notes and the price read the groups and chart
 * kind that computing leaves in the record, so both must run before it is freed.
 */
#include "shell/shell_sub.h"

#include <cstring>

#include "base/fmt.h"
#include "shell/cli.h"
#include "stats/study.h"

void
shell_sub_options(const CliOptions *opt, ShellSub *out)
{
    // Clears starts too, so a caller with subgroups by column sets starts and start_count after
    // this call.
    std::memset(out, 0, sizeof *out);
    out->on = opt->subgroup > 0 || opt->subgroup_column != nullptr;
    out->size = opt->subgroup;
    out->method = opt->within == CLI_WITHIN_RBAR   ? SUBGROUP_RBAR
                  : opt->within == CLI_WITHIN_SBAR ? SUBGROUP_SBAR
                                                   : SUBGROUP_POOLED;
    out->chart_asked = opt->chart;
    out->level = opt->confidence;
    out->known = opt->with_known;
    out->known_mean = opt->known_mean;
    out->known_sigma = opt->known_sigma;
}

const char *
shell_sub_method_name(const ShellSub *sub)
{
    if (!sub->on) return "mr";
    // Indexed by method, so the order must follow the values of SUBGROUP_POOLED, _RBAR and _SBAR.
    static const char *const names[3] = {"pooled", "rbar", "sbar"};
    return names[sub->method];
}

// How the report names the within sigma of each estimator.
static const char *const within_names[3] = {
    "Within sigma, pooled Sp / c4(d + 1)",
    "Within sigma, R-bar / d2",
    "Within sigma, S-bar / c4",
};

int
shell_sub_compute(std::span<const double> values, const StudyLimits *limits, ShellSub *sub,
                  StudyFigures *f, Chart *chart)
{
    const int n = static_cast<int>(values.size());
    sub->within_nu = n - 1.0;
    if (sub->on) {
        // Starts read from a column win over a fixed size.
        const int rc = sub->starts != nullptr
                           ? subgroup_from_starts(sub->starts, sub->start_count, n, &sub->groups)
                           : subgroup_consecutive(n, sub->size, &sub->groups);
        if (rc != 0) return -1;
        SubgroupStats stats;
        if (subgroup_stats(values, &sub->groups, &stats) != 0) return -1;
        subgroup_within(&stats, &sub->groups, sub->method, &sub->within);
        // Needs f->mean already computed; the overall figures stay those of the whole sample.
        study_sigma(f->mean, sub->within.status, sub->within.sigma, limits, &f->within);
        f->within_name = within_names[sub->method];
        sub->within_nu = sub->within.nu;
        const int modal = sub->groups.sizes[sub->groups.modal].n;
        sub->kind = sub->chart_asked == 's'   ? SUBGROUP_CHART_S
                    : sub->chart_asked == 'r' ? SUBGROUP_CHART_R
                    : modal <= SUBGROUP_R_UP_TO ? SUBGROUP_CHART_R
                                                : SUBGROUP_CHART_S;
        SubgroupChart sc;
        // Known limits stand for the data's: the centre and sigma of the process's history.
        const int status = sub->known ? FIGURE_OK : sub->within.status;
        // A given sigma is used even where the data yield none; otherwise a failed estimate passes
        // 0 along with its status.
        const double sigma = sub->known               ? sub->known_sigma
                             : status == FIGURE_OK ? sub->within.sigma
                                                   : 0.0;
        const int rc2 = subgroup_chart(&stats, &sub->groups, sub->known ? sub->known_mean : f->mean,
                                       status, sigma, sub->kind, &sc);
        subgroup_stats_free(&stats);
        if (rc2 != 0) return -1;
        // The old chart goes only once the new one exists, so a return of -1 leaves the caller's
        // chart intact. The copy below takes over the new block, so sc is not freed.
        chart_free(chart);
        *chart = sc.chart;
        chart->historical = sub->known;
        sub->means = sc.means;
        sub->limits = sc.limits;
    }
    interval_study(f, sub->within_nu, limits->has_target, limits->target, sub->level, &sub->ci);
    return 0;
}

void
shell_sub_notes(const ShellSub *sub, ShellSubLine line, void *ctx)
{
    const Subgroups *g = &sub->groups;
    // Also keeps the index count - 1 below from going negative.
    if (!sub->on || g->count == 0) return;
    char text[160];
    const int last = subgroup_size(g, g->count - 1);
    // With size 5, 23 values end in a group of 3 and get this note; 3 values alone form one group
    // and get the next.
    if (sub->size > 0 && last < sub->size && g->count > 1) {
        fmt_snprintf(text, sizeof text, "the last subgroup holds %d value%s, the others %d", last,
                     last == 1 ? "" : "s", sub->size);
        line(text, ctx);
    } else if (sub->size > 0 && last < sub->size) {
        fmt_snprintf(text, sizeof text, "the one subgroup holds %d value%s, not %d", last,
                     last == 1 ? "" : "s", sub->size);
        line(text, ctx);
    }
    if (g->ones == g->count) {
        line("every subgroup holds one value: no within sigma, no limits", ctx);
    } else if (g->ones > 0) {
        fmt_snprintf(text, sizeof text, "%d subgroup%s of one value left out of the within sigma",
                     g->ones, g->ones == 1 ? "" : "s");
        line(text, ctx);
    }
}

int
shell_sub_price(ShellSub *sub, const PricePlan *plan, int threads, ChartPrice *out)
{
    if (!sub->on) return chart_price(plan, threads, out);
    // Kept in the record, not in a local, because the plan refers to it while the price runs.
    sub->price = SubgroupPrice{&sub->groups, sub->method, sub->kind, plan->tests, plan->known};
    PricePlan grouped;
    PriceChart chart;
    subgroup_price_plan(&sub->price, plan->seen, plan->far, &grouped, &chart);
    return chart_price_other(&grouped, &chart, threads, out);
}

void
shell_sub_free(ShellSub *sub)
{
    // The means and limits lie in the chart's block, so they are only dropped here; chart_free
    // releases them.
    subgroup_free(&sub->groups);
    sub->means = nullptr;
    sub->limits = nullptr;
}
