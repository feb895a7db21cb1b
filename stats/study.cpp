#include "stats/study.h"

#include <cmath>

// Sums of squares past this scale are taken of deviations divided by the largest one,
// so that values up to the largest double keep a finite deviation.
static constexpr double STUDY_SCALE_FROM = 1e150;
static constexpr double STUDY_SCALE_BELOW = 1e-150; // squares of smaller deviations underflow

static StudyFigure
figure(double v)
{
    return std::isfinite(v) ? StudyFigure{FIGURE_OK, v} : StudyFigure{FIGURE_TOO_LARGE, 0.0};
}

static StudyFigure
missing(int status)
{
    return StudyFigure{status, 0.0};
}

// Why an index of this sigma cannot exist, once its limits are there; FIGURE_OK if it can.
static int
sigma_reason(int sigma_status, double sigma)
{
    if (sigma_status != FIGURE_OK) return sigma_status;
    return sigma > 0.0 ? FIGURE_OK : FIGURE_SIGMA_ZERO;
}

// Limits as the study uses them: an upper limit below the lower one raised to it.
static StudyLimits
repaired(const StudyLimits *l)
{
    StudyLimits r = *l;
    if (r.has_lsl && r.has_usl && r.usl < r.lsl) r.usl = r.lsl;
    return r;
}

// Closed forms: Cp = (USL - LSL) / 6 s, CPL = (m - LSL) / 3 s, CPU = (USL - m) / 3 s,
// Cpk = the smaller of those that exist (negative when the mean lies beyond a limit);
// ppm by figures_ppm (erfc, about 1e-14 relative), a missing side absent. Domain: s > 0
// and finite m; otherwise every figure carries the reason. A quotient that overflows is
// FIGURE_TOO_LARGE.
void
study_sigma(double mean, int sigma_status, double sigma, const StudyLimits *limits, StudySigma *out)
{
    const StudyLimits l = repaired(limits);
    if (sigma_status == FIGURE_OK && !std::isfinite(sigma)) sigma_status = FIGURE_TOO_LARGE;
    if (sigma_status == FIGURE_OK && !std::isfinite(mean)) sigma_status = FIGURE_TOO_LARGE;
    out->sigma = sigma_status == FIGURE_OK ? StudyFigure{FIGURE_OK, sigma} : missing(sigma_status);

    const int sig = sigma_reason(sigma_status, sigma);
    int both = !l.has_lsl && !l.has_usl ? FIGURE_NO_LIMITS
               : !l.has_lsl             ? FIGURE_NO_LOWER
               : !l.has_usl             ? FIGURE_NO_UPPER
                                        : sig;
    out->cp = both == FIGURE_OK ? figure((l.usl - l.lsl) / (6.0 * sigma)) : missing(both);
    int lo = l.has_lsl ? sig : FIGURE_NO_LOWER;
    out->cpl = lo == FIGURE_OK ? figure((mean - l.lsl) / (3.0 * sigma)) : missing(lo);
    int hi = l.has_usl ? sig : FIGURE_NO_UPPER;
    out->cpu = hi == FIGURE_OK ? figure((l.usl - mean) / (3.0 * sigma)) : missing(hi);

    // Cpk: either side, whichever exist.
    if (!l.has_lsl && !l.has_usl)
        out->cpk = missing(FIGURE_NO_LIMITS);
    else if (!l.has_lsl)
        out->cpk = out->cpu;
    else if (!l.has_usl)
        out->cpk = out->cpl;
    else if (out->cpl.status != FIGURE_OK)
        out->cpk = out->cpl;
    else if (out->cpu.status != FIGURE_OK)
        out->cpk = out->cpu;
    else
        out->cpk = out->cpl.value < out->cpu.value ? out->cpl : out->cpu;

    PpmFigures p = {FIGURE_SIGMA_ZERO, 0.0, 0.0, 0.0};
    if (sig == FIGURE_OK)
        figures_ppm(l.has_lsl ? l.lsl : -INFINITY, l.has_usl ? l.usl : INFINITY, mean, sigma, &p);
    out->ppm_below = !l.has_lsl         ? missing(FIGURE_NO_LOWER)
                     : sig != FIGURE_OK ? missing(sig)
                                        : figure(p.below);
    out->ppm_above = !l.has_usl         ? missing(FIGURE_NO_UPPER)
                     : sig != FIGURE_OK ? missing(sig)
                                        : figure(p.above);
    out->ppm_total = !l.has_lsl && !l.has_usl ? missing(FIGURE_NO_LIMITS)
                     : sig != FIGURE_OK       ? missing(sig)
                                              : figure(p.total);
}

void
study_moving_ranges(std::span<const double> values, double *mr_out)
{
    for (size_t i = 1; i < values.size(); i++)
        mr_out[i - 1] = std::fabs(values[i] - values[i - 1]);
}

// Sum of (x - c)^2 as scale^2 * *ss_out, scale 1 unless a deviation passes 1e150 or every
// one is below 1e-150: then the largest deviation, so that the sum stays finite for any
// finite values and keeps its digits where the squares would underflow.
static double
sum_squares(std::span<const double> values, double c, double *ss_out)
{
    double big = 0.0;
    for (double v : values)
        big = std::fmax(big, std::fabs(v - c));
    double scale = (big > STUDY_SCALE_FROM || (big < STUDY_SCALE_BELOW && big > 0.0)) &&
                           std::isfinite(big)
                       ? big
                       : 1.0;
    double ss = 0.0;
    for (double v : values) {
        double e = (v - c) / scale;
        ss += e * e;
    }
    *ss_out = ss;
    return scale;
}

// The status of Cpm and its value into *value_out.
static int
study_cpm(const StudyLimits *l, int n, double mean, double sd_n, double *value_out)
{
    if (!l->has_lsl && !l->has_usl) return FIGURE_NO_LIMITS;
    if (!l->has_target) return FIGURE_NO_TARGET;
    if (n < 2) return FIGURE_ONE_VALUE;
    if (!l->has_lsl && l->target > l->usl) return FIGURE_TARGET_ABOVE;
    if (!l->has_usl && l->target < l->lsl) return FIGURE_TARGET_BELOW;
    // sigma_T^2 = sum (x - T)^2 / n = (mean - T)^2 + sd_n^2.
    double sigma_t = std::hypot(mean - l->target, sd_n);
    if (!std::isfinite(sigma_t)) return FIGURE_TOO_LARGE;
    if (!(sigma_t > 0.0)) return FIGURE_SIGMA_ZERO;
    double cpm;
    if (l->has_lsl && l->has_usl)
        cpm = (l->usl - l->lsl) / (6.0 * sigma_t);
    else if (l->has_usl)
        cpm = (l->usl - l->target) / (3.0 * sigma_t);
    else
        cpm = (l->target - l->lsl) / (3.0 * sigma_t);
    if (!std::isfinite(cpm)) return FIGURE_TOO_LARGE;
    *value_out = cpm;
    return FIGURE_OK;
}

// Method: the mean in one pass (of x / n where the sum overflows), MR-bar over the n - 1
// moving ranges, the sums of squares about the mean in a second pass (scaled past 1e150),
// then study_sigma for each sigma and Cpm from sigma_T = hypot(mean - T, sd_n). Domain:
// one finite value or more; a single value has its mean and observed ppm only ("n < 2").
// Accuracy: that of the sums, about n x 1e-16 relative; ppm as figures_ppm.
int
study_figures(std::span<const double> values, const StudyLimits *limits, StudyFigures *out)
{
    const int n = static_cast<int>(values.size());
    if (n < 1) return -1;
    const StudyLimits l = repaired(limits);
    StudyFigures f;
    f.n = n;
    double sum = 0.0;
    for (double v : values)
        sum += v;
    f.mean = sum / n;
    if (!std::isfinite(f.mean)) {
        f.mean = 0.0;
        for (double v : values)
            f.mean += v / n;
    }
    // Values all equal have no spread, whatever the rounding of their sum makes of them.
    bool equal = true;
    for (double v : values)
        equal = equal && v == values[0];
    if (equal) f.mean = values[0];

    int sigma_status = n < 2 ? FIGURE_ONE_VALUE : FIGURE_OK;
    double mr_sum = 0.0;
    for (int i = 1; i < n; i++)
        mr_sum += std::fabs(values[i] - values[i - 1]);
    double mr_bar = n < 2 ? 0.0 : mr_sum / (n - 1);
    f.mr_bar = n < 2 ? missing(FIGURE_ONE_VALUE) : figure(mr_bar);
    int within_status = f.mr_bar.status;
    study_sigma(f.mean, within_status, mr_bar / STUDY_D2, &l, &f.within);
    f.within_name = "Within sigma, MR-bar / 1.128";

    double ss;
    double scale = sum_squares(values, f.mean, &ss);
    if (equal) ss = 0.0;
    double sd_n1 = n < 2 ? 0.0 : scale * std::sqrt(ss / (n - 1));
    double sd_n = scale * std::sqrt(ss / n);
    study_sigma(f.mean, sigma_status, sd_n1, &l, &f.overall);

    double cpm = 0.0;
    int cpm_status = study_cpm(&l, n, f.mean, sd_n, &cpm);
    f.cpm = cpm_status == FIGURE_OK ? StudyFigure{FIGURE_OK, cpm} : missing(cpm_status);

    f.below_count = f.above_count = 0;
    for (double v : values) {
        if (l.has_lsl && v < l.lsl) f.below_count++;
        if (l.has_usl && v > l.usl) f.above_count++;
    }
    f.observed_below =
        l.has_lsl ? StudyFigure{FIGURE_OK, 1e6 * f.below_count / n} : missing(FIGURE_NO_LOWER);
    f.observed_above =
        l.has_usl ? StudyFigure{FIGURE_OK, 1e6 * f.above_count / n} : missing(FIGURE_NO_UPPER);
    f.observed_total = l.has_lsl || l.has_usl
                           ? StudyFigure{FIGURE_OK, 1e6 * (f.below_count + f.above_count) / n}
                           : missing(FIGURE_NO_LIMITS);
    *out = f;
    return 0;
}
