#include "stats/figures.h"

#include <algorithm>
#include <cerrno>
#include <cmath>

#include <boost/math/special_functions/gamma.hpp>

#include "base/mem.h"
#include "stats/bound.h"
#include "stats/confidence.h"
#include "stats/cpm_tail.h"
#include "stats/normal.h"
#include "stats/quiet_policy.h"
#include "stats/sort_values.h"

const char *
figures_why(int status)
{
    switch (status) {
    case FIGURE_TOO_FEW:
        return "too few values";
    case FIGURE_SIGMA_ZERO:
        return "sigma is 0";
    case FIGURE_OUT_OF_REACH:
        return "mean too far off target";
    case FIGURE_TOO_LARGE:
        return "values too large";
    case FIGURE_NO_BOUND:
        return "no bound under test yet";
    case FIGURE_ONE_VALUE:
        return "n < 2";
    case FIGURE_NO_UPPER:
        return "no upper limit";
    case FIGURE_NO_LOWER:
        return "no lower limit";
    case FIGURE_NO_LIMITS:
        return "no limits";
    case FIGURE_NO_TARGET:
        return "no target";
    case FIGURE_TARGET_ABOVE:
        return "target above the upper limit";
    case FIGURE_TARGET_BELOW:
        return "target below the lower limit";
    default:
        return "";
    }
}

// 1e6 Phi((lsl - m) / s) and 1e6 Phi((m - usl) / s), the second written so that a limit
// far above the mean keeps its relative accuracy. s = 0 has no normal process.
void
figures_ppm(double lsl, double usl, double m, double s, PpmFigures *out)
{
    if (!(s > 0.0)) {
        *out = PpmFigures{FIGURE_SIGMA_ZERO, 0.0, 0.0, 0.0};
        return;
    }
    out->status = FIGURE_OK;
    out->below = 1e6 * normal_cdf((lsl - m) / s);
    out->above = 1e6 * normal_cdf((m - usl) / s);
    out->total = out->below + out->above;
}

// Lower alpha point of chi-square with k degrees of freedom, 2 P^-1(k/2, alpha) by
// Boost.Math's inverse incomplete gamma function (full double accuracy), k >= 1.
double
figures_chi2_lower(double k, double alpha)
{
    if (!std::isfinite(k)) return NAN;
    int saved = errno;
    double x = 2.0 * boost::math::gamma_p_inv(0.5 * k, alpha, quiet_policy::Policy());
    errno = saved;
    return x;
}

// Method: the indices and the bound of the worksheet's own routines on a repaired copy;
// ppm by erfc; Cp's bound from Boost.Math's chi-square point; Cpk's by Bissell's normal
// approximation with the exact z; the confidence by confidence_of_bound and the tail by
// cpm_tail_below. Domain: any inputs, repaired first; the last two say out of reach
// beyond n d^2 = 1e9. Accuracy: ppm and Cp's and Cpk's bounds to about 1e-14 relative,
// the confidence to 1e-6, the tail as cpm_tail_below.
void
figures_sheet(const Process *inputs, double alpha, double tested, SheetFigures *out)
{
    out->process = *inputs;
    capability_indices(&out->process, &out->indices);
    const Process *p = &out->process;
    const Indices *ix = &out->indices;
    Bound b;
    out->alpha = alpha;
    capability_bound(p, ix->cpm, &out->alpha, &b);
    const double a = out->alpha, n = p->n;

    figures_ppm(p->lsl, p->usl, p->mean, p->sigma, &out->ppm);
    // n s^2 / sigma^2 is chi-square with n - 1 degrees of freedom, s with divisor n, and
    // Cp is inversely proportional to s: the exact lower bound.
    out->cp_lower = ix->cp * std::sqrt(figures_chi2_lower(n - 1.0, a) / n);
    // Bissell (1990): the normal approximation of Cpk's sampling distribution.
    double z = normal_quantile_exact(1.0 - a);
    double cpk = ix->cpk - z * std::sqrt(1.0 / (9.0 * n) + ix->cpk * ix->cpk / (2.0 * (n - 1.0)));
    out->cpk_lower = cpk > 0.0 ? cpk : 0.0;
    out->cpm_lower = b.bound;

    out->confidence_status = confidence_of_bound(p, ix->tolerance, a, &out->confidence) == 0
                                 ? FIGURE_OK
                                 : FIGURE_OUT_OF_REACH;
    out->tested = tested;
    out->tail_below = 0.0;
    if (std::isnan(tested))
        out->tail_status = FIGURE_NO_BOUND;
    else
        out->tail_status = cpm_tail_below(p, ix->tolerance, tested, &out->tail_below) == 0
                               ? FIGURE_OK
                               : FIGURE_OUT_OF_REACH;
}

// Upper tail of the adjusted Anderson-Darling statistic when the mean and the deviation
// are estimated: D'Agostino and Stephens' four pieces, exponentials of quadratics in
// A*^2 fitted to the simulated distribution; a fit, whose pieces meet only within 0.004
// (at A*^2 = 0.34). Domain: A*^2 >= 0. Past A*^2 = 153.47 the last piece would turn up
// again; the p-value stays at its least there, about 1e-190. Kept in [0, 1].
double
figures_ad_p(double a2_star)
{
    double a = a2_star, p;
    if (a < 0.2)
        p = 1.0 - std::exp(-13.436 + 101.14 * a - 223.73 * a * a);
    else if (a < 0.34)
        p = 1.0 - std::exp(-8.318 + 42.796 * a - 59.938 * a * a);
    else if (a < 0.6)
        p = std::exp(0.9177 - 4.279 * a - 1.38 * a * a);
    else {
        const double turn = 5.709 / (2.0 * 0.0186);
        if (a > turn) a = turn;
        p = std::exp(1.2937 - 5.709 * a + 0.0186 * a * a);
    }
    return p < 0.0 ? 0.0 : p > 1.0 ? 1.0 : p;
}

// Two passes: the mean, then the central moments about it (divisor n) of the deviations
// divided by the largest, so that a sample far from 0 keeps its digits and one of any
// finite scale its moments; the ordered copy (sort_values: the values are finite) gives
// the median and the normality test. Domain: one value or more; values all equal have
// no spread, whatever the sums' rounding; a deviation that overflows gives
// FIGURE_TOO_LARGE rather than a NaN. Accuracy: that of the sums, about n x 1e-16 relative.
int
figures_sample(std::span<const double> values, double lsl, double usl, SampleFigures *out)
{
    const int n = static_cast<int>(values.size());
    if (n < 1) return -1;
    double *sorted = static_cast<double *>(mem_malloc(sizeof(double) * 2 * values.size()));
    if (sorted == nullptr) return -1;
    std::copy(values.begin(), values.end(), sorted);
    sort_values(sorted, n, sorted + n);
    if (usl < lsl) usl = lsl;

    SampleFigures f;
    f.n = n;
    // Values all equal are a sample without spread, whatever the sums' rounding makes of
    // them (0.1 three times sums to a mean a bit off 0.1 and a deviation of 1e-17).
    const bool equal = sorted[0] == sorted[n - 1];
    double sum = 0.0;
    for (double v : values)
        sum += v;
    f.mean = sum / n;
    if (!std::isfinite(f.mean)) {
        f.mean = 0.0;
        for (double v : values)
            f.mean += v / n;
    }
    if (equal) f.mean = sorted[0];
    // The moments of the deviations divided by the largest one, so that no power of them
    // overflows (deviations past 1e77 have fourth powers past the doubles) or underflows.
    double scale = 0.0;
    for (double v : values)
        scale = std::fmax(scale, std::fabs(v - f.mean));
    if (!(scale > 0.0) || !std::isfinite(scale) || equal) scale = 1.0;
    double m2 = 0.0, m3 = 0.0, m4 = 0.0;
    f.lsl_status = lsl == -INFINITY ? FIGURE_NO_LOWER : FIGURE_OK;
    f.usl_status = usl == INFINITY ? FIGURE_NO_UPPER : FIGURE_OK;
    f.below_count = f.above_count = 0;
    for (double v : values) {
        double e = equal ? 0.0 : (v - f.mean) / scale, e2 = e * e;
        m2 += e2;
        m3 += e2 * e;
        m4 += e2 * e2;
        if (v < lsl) f.below_count++;
        if (v > usl) f.above_count++;
    }
    double ss = m2;
    m2 /= n;
    m3 /= n;
    m4 /= n;
    f.sd_n = scale * std::sqrt(m2);
    f.sd_n1_status = n < 2 ? FIGURE_TOO_FEW : FIGURE_OK;
    f.sd_n1 = n < 2 ? 0.0 : scale * std::sqrt(ss / (n - 1));
    f.median = n % 2 == 1 ? sorted[n / 2] : 0.5 * sorted[n / 2 - 1] + 0.5 * sorted[n / 2];
    f.below_ppm = 1e6 * f.below_count / n;
    f.above_ppm = 1e6 * f.above_count / n;

    bool finite = std::isfinite(f.mean) && std::isfinite(m4);
    f.shape_status = n < 2         ? FIGURE_TOO_FEW
                     : !finite     ? FIGURE_TOO_LARGE
                     : !(m2 > 0.0) ? FIGURE_SIGMA_ZERO
                                   : FIGURE_OK;
    f.skewness = f.kurtosis = 0.0;
    if (f.shape_status == FIGURE_OK) {
        f.skewness = m3 / (m2 * std::sqrt(m2));
        f.kurtosis = m4 / (m2 * m2) - 3.0;
    }

    f.ad_status = n < 8                     ? FIGURE_TOO_FEW
                  : !std::isfinite(f.sd_n1) ? FIGURE_TOO_LARGE
                  : !(f.sd_n1 > 0.0)        ? FIGURE_SIGMA_ZERO
                                            : FIGURE_OK;
    f.ad_a2 = f.ad_a2_star = f.ad_p = 0.0;
    if (f.ad_status == FIGURE_OK) {
        f.ad_a2 = normal_ad_a2(sorted, n, f.mean, f.sd_n1);
        f.ad_a2_star = normal_ad_star(f.ad_a2, n);
        f.ad_p = figures_ad_p(f.ad_a2_star);
    }

    if (std::isfinite(f.sd_n))
        figures_ppm(lsl, usl, f.mean, f.sd_n, &f.ppm);
    else
        f.ppm = PpmFigures{FIGURE_TOO_LARGE, 0.0, 0.0, 0.0};
    mem_free(sorted);
    *out = f;
    return 0;
}
