#include "stats/nonnormal.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include <atomic>

#include "base/mem.h"
#include "stats/figures.h"
#include "stats/normal.h"
#include "stats/pool.h"
#include "stats/sort_values.h"

static constexpr double WEIBULL_REL_TOL = 1e-13; // shape search stops here (1e-10 asked)
static constexpr int WEIBULL_MAX_ITER = 200;     // Newton/bisection steps, ~45 at most
static constexpr double BOXCOX_GRID = 0.25;      // coarse scan before Brent's search
static constexpr double BOXCOX_TOL = 1e-8;       // Brent's tolerance: within 2e-8 (1e-6 asked)
static constexpr int BOXCOX_MAX_ITER = 200;      // Brent's steps, ~15 in practice

const char *
nonnormal_why(int status)
{
    switch (status) {
    case NN_TOO_FEW:
        return "n < 8";
    case NN_NOT_POSITIVE:
        return "values at or below 0: no fit";
    case NN_ALL_EQUAL:
        return "all values equal: no fit";
    case NN_NO_LSL:
        return "no lower limit";
    case NN_NO_USL:
        return "no upper limit";
    case NN_LSL_NOT_POSITIVE:
        return "LSL at or below 0 has no Box-Cox image";
    case NN_USL_NOT_POSITIVE:
        return "USL at or below 0 has no Box-Cox image";
    case NN_NO_TARGET:
        return "no target";
    case NN_TARGET_NOT_POSITIVE:
        return "target at or below 0 has no Box-Cox image";
    case NN_SIGMA_ZERO:
        return "sigma is 0";
    case NN_TOO_LARGE:
        return "values too large";
    case NN_NO_LIMIT:
        return "no limit";
    case NN_REJECTED:
        return "its own test rejects it";
    case NN_AT_EDGE:
        return "lambda at the end of the range searched";
    case NN_NOTHING_BELOW:
        return "the model puts nothing below an LSL of 0";
    default:
        return "";
    }
}

// ==== Normality ====

// Anderson-Darling A^2 = -n - (1/n) sum (2i - 1) (ln F(x_i) + ln(1 - F(x_(n+1-i)))),
// from ln F and ln(1 - F) of the ordered values, i from 1.
static double
anderson_darling(const double *log_f, const double *log_sf, int n)
{
    double sum = 0.0;
    for (int i = 0; i < n; i++)
        sum += (2.0 * i + 1.0) * (log_f[i] + log_sf[n - 1 - i]);
    return -n - sum / n;
}

// The program's normality p-value from an unadjusted A^2, mean and deviation estimated.
static double
normality_p(double a2, int n)
{
    return figures_ad_p(normal_ad_star(a2, n));
}

// Mean and divisor-(n - 1) deviation, two passes, the deviations divided by the largest
// so that their squares neither overflow nor underflow; values all equal give exactly
// their value and 0. A deviation beyond the doubles gives an infinite deviation.
static void
mean_sd(const double *v, int n, double *mean_out, double *sd_out)
{
    double sum = 0.0;
    bool equal = true;
    for (int i = 0; i < n; i++) {
        sum += v[i];
        equal = equal && v[i] == v[0];
    }
    double m = sum / n;
    if (!std::isfinite(m)) {
        m = 0.0;
        for (int i = 0; i < n; i++)
            m += v[i] / n;
    }
    if (equal) {
        *mean_out = v[0];
        *sd_out = 0.0;
        return;
    }
    double scale = 0.0;
    for (int i = 0; i < n; i++)
        scale = std::fmax(scale, std::fabs(v[i] - m));
    if (!std::isfinite(scale)) {
        *mean_out = m;
        *sd_out = INFINITY;
        return;
    }
    double ss = 0.0;
    for (int i = 0; i < n; i++) {
        double e = (v[i] - m) / scale;
        ss += e * e;
    }
    *mean_out = m;
    *sd_out = scale * std::sqrt(ss / (n - 1));
}

// ==== Percentile method ====

// The indices of a fitted distribution from its three quantiles and its tail masses
// below LSL and above USL (fractions, each used only where its limit is).
static void
percentile_indices(const NnLimits *lim, double x_low, double x_median, double x_high, double below,
                   double above, NnPercentile *out)
{
    NnPercentile r = {};
    r.x_low = x_low;
    r.x_median = x_median;
    r.x_high = x_high;
    r.lower_status = lim->has_lsl ? NN_OK : NN_NO_LSL;
    r.upper_status = lim->has_usl ? NN_OK : NN_NO_USL;
    r.pp = r.ppl = r.ppu = r.ppk = NAN;
    r.ppm_below = r.ppm_above = r.ppm_total = 0.0;
    if (r.lower_status == NN_OK) {
        r.ppl = (x_median - lim->lsl) / (x_median - x_low);
        r.ppm_below = 1e6 * below;
        r.ppk = r.ppl;
    }
    if (r.upper_status == NN_OK) {
        r.ppu = (lim->usl - x_median) / (x_high - x_median);
        r.ppm_above = 1e6 * above;
        r.ppk = r.lower_status == NN_OK ? std::fmin(r.ppl, r.ppu) : r.ppu;
    }
    if (r.lower_status == NN_OK && r.upper_status == NN_OK)
        r.pp = (lim->usl - lim->lsl) / (x_high - x_low);
    r.ppm_total = r.ppm_below + r.ppm_above;
    *out = r;
}

// ==== Lognormal ====

// ln x normal with the mean and divisor-(n - 1) deviation of ln x; logs holds ln x in
// ascending order. A^2 of ln x against that normal equals the sample's against the
// lognormal, since ln is increasing. Accuracy: that of the sums, ~n 1e-16 relative.
static void
fit_lognormal(const double *logs, int n, const NnLimits *lim, NnLognormal *out)
{
    NnLognormal f = {};
    mean_sd(logs, n, &f.meanlog, &f.sdlog);
    if (!(f.sdlog > 0.0)) {
        f.status = NN_ALL_EQUAL;
        *out = f;
        return;
    }
    f.a2 = normal_ad_a2(logs, n, f.meanlog, f.sdlog);
    f.p = normality_p(f.a2, n);
    f.accept_status = f.p >= NONNORMAL_ACCEPT_P ? NN_OK : NN_REJECTED;
    const double m = f.meanlog, s = f.sdlog;
    double below = 0.0, above = 1.0;
    if (lim->has_lsl && lim->lsl > 0.0) below = normal_cdf((std::log(lim->lsl) - m) / s);
    if (lim->has_usl && lim->usl > 0.0) above = normal_cdf((m - std::log(lim->usl)) / s);
    percentile_indices(lim, std::exp(m + s * normal_quantile_exact(NONNORMAL_P_LOW)), std::exp(m),
                       std::exp(m + s * normal_quantile_exact(NONNORMAL_P_HIGH)), below, above,
                       &f.idx);
    f.status = NN_OK;
    *out = f;
}

// ==== Sums in blocks ====

// The long sums go in blocks of a fixed size, each summed alone and the blocks' sums added
// in block order: the same figures for one thread and for many. Samples of one block
// stay on the calling thread.
static constexpr int NN_BLOCK = 16384;

namespace {
constexpr int SUM_WEIBULL = 0; // s[0..2] = sum w, sum w d, sum w d^2; w = exp(k (d - d_max))
constexpr int SUM_BOXCOX = 1;  // e = expm1(lambda d) (d at 0) - shift: s[0] = sum e, s[1] = sum e^2

struct SumJob {
    int kind;
    const double *d;
    int n;
    double a, b; // k and d_max; lambda; c
    int blocks;
    double *parts; // 3 per block
    std::atomic<int> next;
};
} // namespace

static void
sum_block(const SumJob *job, int blk)
{
    const int first = blk * NN_BLOCK, last = first + NN_BLOCK < job->n ? first + NN_BLOCK : job->n;
    const double *d = job->d;
    double s0 = 0.0, s1 = 0.0, s2 = 0.0;
    if (job->kind == SUM_WEIBULL) {
        const double k = job->a, d_max = job->b;
        for (int i = first; i < last; i++) {
            double w = std::exp(k * (d[i] - d_max));
            s0 += w;
            s1 += w * d[i];
            s2 += w * d[i] * d[i];
        }
    } else {
        const double lambda = job->a, shift = job->b;
        for (int i = first; i < last; i++) {
            double e = (lambda == 0.0 ? d[i] : std::expm1(lambda * d[i])) - shift;
            s0 += e;
            s1 += e * e;
        }
    }
    double *part = job->parts + 3 * blk;
    part[0] = s0;
    part[1] = s1;
    part[2] = s2;
}

static void
sum_task(void *ctx)
{
    SumJob *job = static_cast<SumJob *>(ctx);
    for (;;) {
        int blk = job->next.fetch_add(1, std::memory_order_relaxed);
        if (blk >= job->blocks) return;
        sum_block(job, blk);
    }
}

namespace {
// What the sums need: the thread count and room for the blocks' partial sums.
struct SumPlan {
    int threads;
    double *parts; // 3 per block of the largest n summed
};
} // namespace

static int
sum_blocks(int n)
{
    return n <= NN_BLOCK ? 1 : (n + NN_BLOCK - 1) / NN_BLOCK;
}

// The sums of one kind over d[0..n), into out[0..2].
static void
block_sums(const SumPlan *plan, int kind, const double *d, int n, double a, double b,
           double *out)
{
    SumJob job;
    job.kind = kind;
    job.d = d;
    job.n = n;
    job.a = a;
    job.b = b;
    job.blocks = sum_blocks(n);
    job.parts = plan->parts;
    job.next.store(0, std::memory_order_relaxed);
    int helpers = plan->threads - 1;
    if (helpers > job.blocks - 1) helpers = job.blocks - 1;
    if (helpers > 0) {
        int workers = pool_start(helpers);
        helpers = pool_run(sum_task, &job, helpers < workers ? helpers : workers);
    }
    sum_task(&job);
    if (helpers > 0) pool_wait();
    out[0] = out[1] = out[2] = 0.0;
    for (int blk = 0; blk < job.blocks; blk++) {
        out[0] += job.parts[3 * blk];
        out[1] += job.parts[3 * blk + 1];
        out[2] += job.parts[3 * blk + 2];
    }
}

// ==== Weibull ====

namespace {
// Sums of w_i = exp(k (d_i - d_max)), d_i = ln x_i - mean ln x: scaled so that none
// overflows, which the ratios below do not notice.
struct WeibullSums {
    double s0, s1, s2; // sum w, sum w d, sum w d^2
};
} // namespace

static WeibullSums
weibull_sums(const SumPlan *plan, const double *d, int n, double d_max, double k)
{
    double t[3];
    block_sums(plan, SUM_WEIBULL, d, n, k, d_max, t);
    return WeibullSums{t[0], t[1], t[2]};
}

// The score 1/k - sum(w d)/sum(w), which is the likelihood equation's left side.
static double
weibull_score_d(const SumPlan *plan, const double *d, int n, double d_max, double k)
{
    WeibullSums s = weibull_sums(plan, d, n, d_max, k);
    return 1.0 / k - s.s1 / s.s0;
}

double
nonnormal_weibull_score(std::span<const double> values, double k)
{
    const int n = static_cast<int>(values.size());
    double mean = 0.0;
    for (double x : values)
        mean += std::log(x);
    mean /= n;
    double num = 0.0, den = 0.0, t_max = -INFINITY;
    for (double x : values)
        t_max = std::fmax(t_max, std::log(x));
    for (double x : values) {
        double t = std::log(x), w = std::exp(k * (t - t_max));
        num += w * t;
        den += w;
    }
    return 1.0 / k + mean - num / den;
}

// The ML shape k: the root of the score, which falls from +inf at 0+ to -d_max < 0 as k
// grows (its derivative is -1/k^2 - the w-weighted variance of d). Bracketed by halving
// and doubling from the moment estimate pi / (sqrt 6 sd(ln x)), then Newton steps kept
// inside the bracket, bisection where a step leaves it; stops when the step or the
// bracket is below 1e-13 relative. Domain: d not all 0 (d_max > 0). Accuracy: the
// rounding of the sums, ~n 1e-16 times the root's condition; 1e-10 relative asked.
static double
weibull_shape(const SumPlan *plan, const double *d, int n, double d_max, double sd,
              int *iterations_out)
{
    double k = M_PI / (std::sqrt(6.0) * sd);
    double lo = k, hi = k;
    int iter = 0;
    while (weibull_score_d(plan, d, n, d_max, lo) <= 0.0 && lo > 1e-300)
        lo *= 0.5;
    while (weibull_score_d(plan, d, n, d_max, hi) >= 0.0 && hi < 1e300)
        hi *= 2.0;
    if (k <= lo || k >= hi) k = 0.5 * (lo + hi);
    for (iter = 0; iter < WEIBULL_MAX_ITER; iter++) {
        WeibullSums s = weibull_sums(plan, d, n, d_max, k);
        double mean_w = s.s1 / s.s0;
        double g = 1.0 / k - mean_w;
        if (g == 0.0) break;
        if (g > 0.0)
            lo = k;
        else
            hi = k;
        double slope = -1.0 / (k * k) - (s.s2 / s.s0 - mean_w * mean_w);
        double next = k - g / slope;
        if (!(next > lo && next < hi)) next = 0.5 * (lo + hi);
        double step = std::fabs(next - k);
        k = next;
        if (step <= WEIBULL_REL_TOL * k || hi - lo <= WEIBULL_REL_TOL * hi) break;
    }
    *iterations_out = iter + 1;
    return k;
}

// logs: ln x ascending. Scale (mean x^k)^(1/k) from the same scaled sums.
static void
fit_weibull(const SumPlan *plan, const double *logs, int n, const NnLimits *lim, double *scratch,
            NnWeibull *out)
{
    NnWeibull f = {};
    double mean, sd;
    mean_sd(logs, n, &mean, &sd);
    if (!(sd > 0.0)) {
        f.status = NN_ALL_EQUAL;
        *out = f;
        return;
    }
    double *d = scratch; // n for d, then 2n for the test's logs
    for (int i = 0; i < n; i++)
        d[i] = logs[i] - mean;
    const double d_max = d[n - 1];
    f.shape = weibull_shape(plan, d, n, d_max, sd, &f.iterations);
    const double k = f.shape;
    WeibullSums s = weibull_sums(plan, d, n, d_max, k);
    const double log_scale = mean + d_max + std::log(s.s0 / n) / k;
    f.scale = std::exp(log_scale);

    double *log_f = scratch + n, *log_sf = scratch + 2 * n;
    for (int i = 0; i < n; i++) {
        double z = std::exp(k * (logs[i] - log_scale)); // (x / scale)^k
        log_f[i] = std::log(-std::expm1(-z));
        log_sf[i] = -z;
    }
    f.a2 = anderson_darling(log_f, log_sf, n);
    f.a2_modified = f.a2 * (1.0 + 0.2 / std::sqrt(static_cast<double>(n)));
    f.accept_status = f.a2_modified < WEIBULL_AD_CRITICAL ? NN_OK : NN_REJECTED;

    // X_p = scale (-ln(1 - p))^(1/k); F(x) = 1 - exp(-(x / scale)^k).
    double below = 0.0, above = 1.0;
    if (lim->has_lsl && lim->lsl > 0.0)
        below = -std::expm1(-std::exp(k * (std::log(lim->lsl) - log_scale)));
    if (lim->has_usl && lim->usl > 0.0)
        above = std::exp(-std::exp(k * (std::log(lim->usl) - log_scale)));
    percentile_indices(lim, f.scale * std::pow(-std::log1p(-NONNORMAL_P_LOW), 1.0 / k),
                       f.scale * std::pow(std::log(2.0), 1.0 / k),
                       f.scale * std::pow(-std::log1p(-NONNORMAL_P_HIGH), 1.0 / k), below, above,
                       &f.idx);
    f.status = NN_OK;
    *out = f;
}

// ==== Box-Cox ====

double
nonnormal_boxcox(double x, double lambda)
{
    if (lambda == 0.0) return std::log(x);
    return std::expm1(lambda * std::log(x)) / lambda;
}

// -(n/2) ln var_n(expm1(lambda d)/lambda), d = ln x - mean ln x: the profile
// log-likelihood less its constant -n mean(ln x), since y of x and of x / geomean differ
// by a factor exp(lambda mean ln x) and a shift. Keeps x^lambda from overflowing.
static double
boxcox_profile_d(const SumPlan *plan, const double *d, int n, double lambda)
{
    // One pass of e = expm1(lambda d) and e^2, each less e of the middle value d[n / 2]
    // (the median, d being sorted), so that the difference of the sums keeps its digits
    // even where nearly all e are alike. The division by lambda comes out of the variance
    // as the term n ln |lambda|.
    const double mid = d[n / 2], shift = lambda == 0.0 ? mid : std::expm1(lambda * mid);
    double t[3];
    block_sums(plan, SUM_BOXCOX, d, n, lambda, shift, t);
    const double m = t[0] / n;
    const double h = -0.5 * n * std::log(std::fmax(t[1] / n - m * m, 0.0));
    return lambda == 0.0 ? h : h + n * std::log(std::fabs(lambda));
}

double
nonnormal_boxcox_loglik(std::span<const double> values, double lambda)
{
    const int n = static_cast<int>(values.size());
    double sum_log = 0.0;
    for (double x : values)
        sum_log += std::log(x);
    const size_t parts = 3 * static_cast<size_t>(sum_blocks(n));
    double *d = static_cast<double *>(mem_malloc(sizeof(double) * (2 * values.size() + parts)));
    if (d == nullptr) return NAN;
    for (int i = 0; i < n; i++)
        d[i] = std::log(values[i]) - sum_log / n;
    const SumPlan plan = {1, d + 2 * n};
    double h = boxcox_profile_d(&plan, d, n, lambda) - sum_log;
    mem_free(d);
    return h;
}

// lambda maximising the profile: a scan of [-5, 5] in steps of 0.25, then Brent's search
// (parabolic steps, golden sections where they do not shrink the bracket) over the two
// cells beside the best grid point, to 1e-8; an end of the range wins when its value is
// at least the interior's. Assumes one maximum within those cells; a second, higher
// peak narrower than a cell would go unseen.
static double
boxcox_lambda(const SumPlan *plan, const double *d, int n)
{
    const int cells = static_cast<int>((BOXCOX_LAMBDA_MAX - BOXCOX_LAMBDA_MIN) / BOXCOX_GRID);
    int best = 0;
    double best_h = -INFINITY;
    for (int j = 0; j <= cells; j++) {
        double h = boxcox_profile_d(plan, d, n, BOXCOX_LAMBDA_MIN + j * BOXCOX_GRID);
        if (h > best_h) {
            best_h = h;
            best = j;
        }
    }
    double a = BOXCOX_LAMBDA_MIN + (best > 0 ? best - 1 : 0) * BOXCOX_GRID;
    double b = BOXCOX_LAMBDA_MIN + (best < cells ? best + 1 : cells) * BOXCOX_GRID;
    // Brent's minimisation of f = -h; x the best point so far, w the second, v the third.
    const double golden = 0.5 * (3.0 - std::sqrt(5.0));
    double x = BOXCOX_LAMBDA_MIN + best * BOXCOX_GRID, w = x, v = x;
    double fx = -best_h, fw = fx, fv = fx;
    double step = 0.0, prev_step = 0.0;
    for (int iter = 0; iter < BOXCOX_MAX_ITER; iter++) {
        const double mid = 0.5 * (a + b), tol1 = BOXCOX_TOL, tol2 = 2.0 * tol1;
        if (std::fabs(x - mid) <= tol2 - 0.5 * (b - a)) break;
        bool parabolic = false;
        if (std::fabs(prev_step) > tol1) {
            double r = (x - w) * (fx - fv), q = (x - v) * (fx - fw);
            double p = (x - v) * q - (x - w) * r;
            q = 2.0 * (q - r);
            if (q > 0.0) p = -p;
            q = std::fabs(q);
            if (std::fabs(p) < std::fabs(0.5 * q * prev_step) && p > q * (a - x) &&
                p < q * (b - x)) {
                prev_step = step;
                step = p / q;
                double u = x + step;
                if (u - a < tol2 || b - u < tol2) step = x < mid ? tol1 : -tol1;
                parabolic = true;
            }
        }
        if (!parabolic) {
            prev_step = x < mid ? b - x : a - x;
            step = golden * prev_step;
        }
        double u = std::fabs(step) >= tol1 ? x + step : x + (step > 0.0 ? tol1 : -tol1);
        double fu = -boxcox_profile_d(plan, d, n, u);
        if (fu <= fx) {
            if (u < x)
                b = x;
            else
                a = x;
            v = w;
            fv = fw;
            w = x;
            fw = fx;
            x = u;
            fx = fu;
        } else {
            if (u < x)
                a = u;
            else
                b = u;
            if (fu <= fw || w == x) {
                v = w;
                fv = fw;
                w = u;
                fw = fu;
            } else if (fu <= fv || v == x || v == w) {
                v = u;
                fv = fu;
            }
        }
    }
    double lambda = x, h = -fx;
    const double ends[2] = {BOXCOX_LAMBDA_MIN, BOXCOX_LAMBDA_MAX};
    for (double end : ends)
        if (std::fabs(lambda - end) <= 2.0 * BOXCOX_GRID && boxcox_profile_d(plan, d, n, end) >= h)
            lambda = end;
    return lambda;
}

// u = expm1(lambda (ln x - ln g)) / lambda, g the geometric mean: y = y(g) + g^lambda u,
// an increasing affine map, so the indices, the ppm and A^2 of u are those of y. u keeps
// its digits where y's scatter is a tiny part of y (lambda = -5 on values near 50 leaves
// y's spread in its 10th digit).
static double
boxcox_u(double log_x, double mean_log, double lambda)
{
    double d = log_x - mean_log;
    return lambda == 0.0 ? d : std::expm1(lambda * d) / lambda;
}

// The image of a limit or target in u: where given and above 0. A limit at 0 (zero_ok)
// has the image -1/lambda for lambda > 0, as y has: the definition's own value at x = 0;
// for lambda <= 0 the image is -infinity and the model puts nothing below it.
static int
boxcox_image(int given, double v, double lambda, double mean_log, int none, int not_positive,
             int zero_ok, double *u_out)
{
    *u_out = NAN;
    if (!given) return none;
    if (zero_ok && v == 0.0) {
        if (!(lambda > 0.0)) return NN_NOTHING_BELOW;
        *u_out = -1.0 / lambda;
        return NN_OK;
    }
    if (!(v > 0.0)) return not_positive;
    *u_out = boxcox_u(std::log(v), mean_log, lambda);
    return NN_OK;
}

// A study figure's value, NaN where it is missing.
static double
value_of(StudyFigure f)
{
    return f.status == FIGURE_OK ? f.value : NAN;
}

// values: in the order entered; logs: ln x ascending (u keeps that order). The normal
// figures of u, Cp to Ppk and the ppm, are the study's of u against the limits' images.
static void
fit_boxcox(const SumPlan *plan, std::span<const double> values, const double *logs, int n,
           const NnLimits *lim, double *scratch, NnBoxCox *out)
{
    NnBoxCox f = {};
    double mean_log, sd_log;
    mean_sd(logs, n, &mean_log, &sd_log);
    if (!(sd_log > 0.0)) {
        f.status = NN_ALL_EQUAL;
        *out = f;
        return;
    }
    double *d = scratch;
    for (int i = 0; i < n; i++)
        d[i] = logs[i] - mean_log;
    f.lambda = boxcox_lambda(plan, d, n);
    f.lambda_rounded = 0.5 * std::round(2.0 * f.lambda);
    f.lambda_at_edge = f.lambda == BOXCOX_LAMBDA_MIN || f.lambda == BOXCOX_LAMBDA_MAX;
    const double lam = f.lambda;

    double *u = scratch;               // ascending, as the logs are
    double *u_order = scratch + 3 * n; // in the order entered, for the moving ranges
    for (int i = 0; i < n; i++) {
        u[i] = boxcox_u(logs[i], mean_log, lam);
        u_order[i] = boxcox_u(std::log(values[i]), mean_log, lam);
    }
    NnLimits images = {};
    double target;
    f.lsl_status = boxcox_image(lim->has_lsl, lim->lsl, lam, mean_log, NN_NO_LSL,
                                NN_LSL_NOT_POSITIVE, 1, &images.lsl);
    f.usl_status = boxcox_image(lim->has_usl, lim->usl, lam, mean_log, NN_NO_USL,
                                NN_USL_NOT_POSITIVE, 0, &images.usl);
    f.target_status = boxcox_image(lim->has_target, lim->target, lam, mean_log, NN_NO_TARGET,
                                   NN_TARGET_NOT_POSITIVE, 0, &target);
    images.has_lsl = f.lsl_status == NN_OK;
    images.has_usl = f.usl_status == NN_OK;
    StudyFigures st;
    study_figures(std::span<const double>(u_order, n), &images, &st);
    const double mean = st.mean, so = st.overall.sigma.value, sw = st.within.sigma.value;
    const double scale = std::exp(lam * mean_log), y_g = nonnormal_boxcox(std::exp(mean_log), lam);
    f.mean = y_g + scale * mean;
    f.sigma_overall = scale * so;
    f.sigma_within = scale * sw;
    if (!std::isfinite(mean) || !std::isfinite(so) || !std::isfinite(f.mean) ||
        !std::isfinite(f.sigma_overall)) {
        f.status = NN_TOO_LARGE;
        *out = f;
        return;
    }
    f.status = NN_OK;
    f.lsl = f.lsl_status != NN_OK ? NAN
            : lim->lsl == 0.0     ? -1.0 / lam
                                  : nonnormal_boxcox(lim->lsl, lam);
    f.usl = f.usl_status == NN_OK ? nonnormal_boxcox(lim->usl, lam) : NAN;
    f.target = f.target_status == NN_OK ? nonnormal_boxcox(lim->target, lam) : NAN;

    const bool spread = st.overall.sigma.status == FIGURE_OK &&
                        st.within.sigma.status == FIGURE_OK && so > 0.0 && sw > 0.0;
    f.lower_status = !spread ? NN_SIGMA_ZERO : f.lsl_status;
    f.upper_status = !spread ? NN_SIGMA_ZERO : f.usl_status;
    if (spread) {
        f.a2 = normal_ad_a2(u, n, mean, so);
        f.p = normality_p(f.a2, n);
    }
    // At an end of the range the search was stopped, not the likelihood's maximum
    // found (a shift in the process does that): said as such whatever the test gives.
    f.accept_status = !spread                       ? NN_SIGMA_ZERO
                      : f.lambda_at_edge             ? NN_AT_EDGE
                      : !(f.p >= NONNORMAL_ACCEPT_P) ? NN_REJECTED
                                                     : NN_OK;
    // The study's figures of u are those of y: the same within and overall indices.
    f.cp = value_of(st.within.cp);
    f.cpl = value_of(st.within.cpl);
    f.cpu = value_of(st.within.cpu);
    f.cpk = value_of(st.within.cpk);
    f.pp = value_of(st.overall.cp);
    f.ppl = value_of(st.overall.cpl);
    f.ppu = value_of(st.overall.cpu);
    f.ppk = value_of(st.overall.cpk);
    f.ppm_below = f.lower_status == NN_OK ? value_of(st.overall.ppm_below) : 0.0;
    f.ppm_above = f.upper_status == NN_OK ? value_of(st.overall.ppm_above) : 0.0;
    f.ppm_total = f.ppm_below + f.ppm_above;
    *out = f;
}

// ==== All of it ====

// The normal model's A^2, p and overall Ppk, for the suggestion; sorted ascending.
static void
fit_normal(std::span<const double> values, const NnLimits *lim, const double *sorted,
           NonnormalFigures *f)
{
    const int n = f->n;
    double m, s;
    mean_sd(values.data(), n, &m, &s);
    f->normal_a2 = f->normal_p = 0.0;
    f->normal_ppk = NAN;
    f->normal_status = n < NONNORMAL_MIN_N ? NN_TOO_FEW
                       : !std::isfinite(s) ? NN_TOO_LARGE
                       : !(s > 0.0)        ? NN_ALL_EQUAL
                                           : NN_OK;
    if (f->normal_status != NN_OK) return;
    f->normal_a2 = normal_ad_a2(sorted, n, m, s);
    f->normal_p = normality_p(f->normal_a2, n);
    if (lim->has_lsl) f->normal_ppk = (m - lim->lsl) / (3.0 * s);
    if (lim->has_usl) {
        double ppu = (lim->usl - m) / (3.0 * s);
        f->normal_ppk = lim->has_lsl ? std::fmin(f->normal_ppk, ppu) : ppu;
    }
}

// Each fit's status before it is tried: the same for all three.
static int
sample_status(std::span<const double> values)
{
    for (double x : values)
        if (!(x > 0.0)) return NN_NOT_POSITIVE;
    if (values.size() < static_cast<size_t>(NONNORMAL_MIN_N)) return NN_TOO_FEW;
    // ln x of a positive x is finite unless x is infinite.
    for (double x : values)
        if (!std::isfinite(x)) return NN_TOO_LARGE;
    // A sample without spread has no shape to fit (an exact mean would give a Weibull
    // shape of 2^52).
    for (double x : values)
        if (x != values[0]) return NN_OK;
    return NN_ALL_EQUAL;
}

static void
suggest(const NnLimits *lim, NonnormalFigures *f)
{
    f->suggested = NN_SUGGEST_NONE;
    f->suggested_a2 = NAN;
    f->suggested_ppk = NAN;
    f->suggested_ppk_status = lim->has_lsl || lim->has_usl ? NN_OK : NN_NO_LIMIT;
    if (f->normal_status == NN_OK && f->normal_p >= FIGURES_NORMAL_DOUBT) {
        f->suggested = NN_SUGGEST_NORMAL;
        f->suggested_a2 = f->normal_a2;
        f->suggested_ppk = f->normal_ppk;
        return;
    }
    if (f->lognormal.status == NN_OK && f->lognormal.accept_status == NN_OK) {
        f->suggested = NN_SUGGEST_LOGNORMAL;
        f->suggested_a2 = f->lognormal.a2;
        f->suggested_ppk = f->lognormal.idx.ppk;
    }
    if (f->weibull.status == NN_OK && f->weibull.accept_status == NN_OK &&
        !(f->weibull.a2 >= f->suggested_a2)) {
        f->suggested = NN_SUGGEST_WEIBULL;
        f->suggested_a2 = f->weibull.a2;
        f->suggested_ppk = f->weibull.idx.ppk;
    }
    const NnBoxCox *b = &f->boxcox;
    if (b->status == NN_OK && b->accept_status == NN_OK && !(b->a2 >= f->suggested_a2)) {
        f->suggested = NN_SUGGEST_BOXCOX;
        f->suggested_a2 = b->a2;
        f->suggested_ppk = b->ppk;
        if (f->suggested_ppk_status == NN_OK && b->lower_status != NN_OK &&
            b->upper_status != NN_OK)
            f->suggested_ppk_status = b->lower_status;
    }
}

// Cost: one sort, the Weibull root (~10 passes of exp), the Box-Cox scan and search (~55
// passes of expm1) and the three A^2.
int
nonnormal_fit_threads(std::span<const double> values, const NnLimits *limits, int threads,
                      NonnormalFigures *out)
{
    const int n = static_cast<int>(values.size());
    const size_t parts = 3 * static_cast<size_t>(sum_blocks(n));
    double *buf =
        static_cast<double *>(mem_malloc(sizeof(double) * (5 * (values.size() + 1) + parts)));
    if (buf == nullptr) return -1;
    double *sorted = buf, *scratch = buf + n;
    const SumPlan plan = {threads < 1 ? 1 : threads, buf + 5 * (values.size() + 1)};
    NonnormalFigures f = {};
    f.n = n;
    for (int i = 0; i < n; i++)
        sorted[i] = values[i];
    // NaN, which no ordering holds, last.
    double *nan_from = std::partition(sorted, sorted + n, [](double x) { return x == x; });
    sort_values(sorted, static_cast<int>(nan_from - sorted), scratch);
    if (n >= 2) {
        fit_normal(values, limits, sorted, &f);
    } else {
        f.normal_status = NN_TOO_FEW;
        f.normal_ppk = NAN;
    }
    const int status = sample_status(values);
    f.lognormal.status = f.weibull.status = f.boxcox.status = status;
    if (status == NN_OK) {
        // ln x ascending, as the values are.
        for (int i = 0; i < n; i++)
            sorted[i] = std::log(sorted[i]);
        fit_lognormal(sorted, n, limits, &f.lognormal);
        fit_weibull(&plan, sorted, n, limits, scratch, &f.weibull);
        fit_boxcox(&plan, values, sorted, n, limits, scratch, &f.boxcox);
    }
    // A fit that could not be had is not accepted, for the reason it could not.
    if (f.lognormal.status != NN_OK) f.lognormal.accept_status = f.lognormal.status;
    if (f.weibull.status != NN_OK) f.weibull.accept_status = f.weibull.status;
    if (f.boxcox.status != NN_OK) f.boxcox.accept_status = f.boxcox.status;
    suggest(limits, &f);
    mem_free(buf);
    *out = f;
    return 0;
}

int
nonnormal_fit(std::span<const double> values, const NnLimits *limits, NonnormalFigures *out)
{
    return nonnormal_fit_threads(values, limits, 1, out);
}

// The side statuses, indices and ppm of the fit that leads, into *h.
static void
headline_sides(NnHeadline *h, const int status[2], const double index[3], const double ppm[3])
{
    h->lower_status = status[0];
    h->upper_status = status[1];
    h->ppl = index[0];
    h->ppu = index[1];
    h->ppk = index[2];
    h->ppm_below = ppm[0];
    h->ppm_above = ppm[1];
    h->ppm_total = ppm[2];
}

void
nonnormal_headline(const NonnormalFigures *f, NnHeadline *out)
{
    NnHeadline h = {};
    h.model = f->suggested;
    h.normal_p = f->normal_status == NN_OK ? f->normal_p : NAN;
    h.normal_rejected = f->normal_status == NN_OK && f->normal_p < FIGURES_NORMAL_DOUBT;
    h.ppl = h.ppu = h.ppk = NAN;
    h.lower_status = h.upper_status = NN_NO_LIMIT;
    h.leads = h.normal_rejected && f->suggested >= NN_SUGGEST_LOGNORMAL;
    if (f->suggested == NN_SUGGEST_LOGNORMAL || f->suggested == NN_SUGGEST_WEIBULL) {
        const NnPercentile *p =
            f->suggested == NN_SUGGEST_LOGNORMAL ? &f->lognormal.idx : &f->weibull.idx;
        const int status[2] = {p->lower_status, p->upper_status};
        const double index[3] = {p->ppl, p->ppu, p->ppk};
        const double ppm[3] = {p->ppm_below, p->ppm_above, p->ppm_total};
        headline_sides(&h, status, index, ppm);
    } else if (f->suggested == NN_SUGGEST_BOXCOX) {
        const NnBoxCox *b = &f->boxcox;
        const int status[2] = {b->lower_status, b->upper_status};
        const double index[3] = {b->ppl, b->ppu, b->ppk};
        const double ppm[3] = {b->ppm_below, b->ppm_above, b->ppm_total};
        headline_sides(&h, status, index, ppm);
    }
    *out = h;
}
