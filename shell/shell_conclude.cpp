/*
 * Turns a computed study into its conclusions: the expected ppm below a natural boundary is taken
 * out, and the fits, the verdict on stability and the resolution are gathered in one result.
 * shell_conclude_bound subtracts from the study in place, so a second call on the same study would
 * subtract twice; shell_conclude only reads the study and writes to *out.
 */
#include "shell/shell_conclude.h"

#include <cmath>

#include "base/fmt.h"
#include "stats/normal.h"

int
shell_conclude_unstable(const Chart *c, uint16_t tests, const ChartPrice *price)
{
    if (c->status != FIGURE_OK || c->flags == nullptr) return 0;
    return chart_price_alarm(price, chart_count_chosen(c, tests));
}

// Takes the mass below the boundary out of one sigma's ppm below LSL.
static void
bound_sigma(double bound, double mean, StudySigma *s)
{
    // The sigma is a divisor below, so it must be positive; a ppm that was not computed stays so.
    if (s->sigma.status != FIGURE_OK || !(s->sigma.value > 0.0) || s->ppm_below.status != FIGURE_OK)
        return;
    // With mean 10, sigma 2 and boundary 6, z is -2 and about 22750 ppm are taken out. With a
    // boundary above the LSL the difference is negative and fmax makes it 0.
    double below = 1e6 * normal_cdf((bound - mean) / s->sigma.value);
    s->ppm_below.value = std::fmax(s->ppm_below.value - below, 0.0);
    // Rebuilt from the reduced part; a side without a figure counts as 0.
    if (s->ppm_total.status == FIGURE_OK)
        s->ppm_total.value =
            s->ppm_below.value + (s->ppm_above.status == FIGURE_OK ? s->ppm_above.value : 0.0);
}

void
shell_conclude_bound(const CliOptions *opt, ShellStudy *st)
{
    if (!opt->with_lower_bound) return;
    bound_sigma(opt->lower_bound, st->figures.mean, &st->figures.within);
    bound_sigma(opt->lower_bound, st->figures.mean, &st->figures.overall);
}

int
shell_conclude(std::span<const double> values, const CliOptions *opt, const ShellStudy *st,
               int threads, ShellConclusion *out)
{
    // After -1 *out is only partly filled.
    if (nonnormal_fit_threads(values, &st->limits, threads, &out->fits) != 0) return -1;
    out->fits.unstable = shell_conclude_unstable(&st->chart, st->tests, &st->price);
    const StudyFigure *sigma = &st->figures.overall.sigma;
    if (resolution_of(values, sigma->status == FIGURE_OK ? sigma->value : 0.0, &out->resolution) !=
        0)
        return -1;
    out->has_lower_bound = opt->with_lower_bound;
    out->lower_bound = opt->lower_bound;
    out->below_bound = 0;
    out->lower_bound_note[0] = '\0';
    if (!opt->with_lower_bound) return 0;
    // A value equal to the boundary does not contradict it and is not counted.
    for (double v : values)
        if (v < opt->lower_bound) out->below_bound++;
    const StudyLimits *l = &st->limits;
    // Below a limit at or under the boundary no model expects anything (Box-Cox with
    // lambda > 0 would put its normal tail below 0 otherwise).
    if (l->has_lsl && l->lsl <= opt->lower_bound) {
        NonnormalFigures *f = &out->fits;
        for (NnPercentile *idx : {&f->lognormal.idx, &f->weibull.idx}) {
            idx->ppm_below = 0.0;
            idx->ppm_total = idx->ppm_above;
        }
        f->boxcox.ppm_below = 0.0;
        f->boxcox.ppm_total = f->boxcox.ppm_above;
    }
    if (!l->has_lsl)
        fmt_snprintf(out->lower_bound_note, sizeof out->lower_bound_note,
                     "%g, a natural boundary, not a limit: no PPL, Cpk = CPU, Ppk = PPU, "
                     "nothing expected below it",
                     opt->lower_bound);
    else
        fmt_snprintf(out->lower_bound_note, sizeof out->lower_bound_note,
                     "%g, a natural boundary: nothing expected below it; the LSL %g is taken "
                     "as a limit, as given",
                     opt->lower_bound, l->lsl);
    return 0;
}
