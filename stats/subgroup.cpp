#include "stats/subgroup.h"

#include <cerrno>
#include <cmath>
#include <cstring>

#include <boost/math/special_functions/gamma.hpp>

#include "base/mem.h"
#include "stats/normal.h"
#include "stats/quiet_policy.h"

// ==== The constants ====

// The grid of the integrals over x: the integrands are below 1e-37 past 13 standard
// deviations for every n up to 10^6, and smooth, so the trapezoid rule on this step
// converges geometrically (its error is far below the rounding of the sums).
static constexpr double GRID_STEP = 1.0 / 16.0;
static constexpr double GRID_END = 13.0;
static constexpr int GRID_POINTS = 208; // GRID_END / GRID_STEP
static_assert(GRID_POINTS * GRID_STEP == GRID_END);
// The range of n normals exceeds W_END with probability below 1e-30 for n <= 10^6.
static constexpr int W_PANELS = 18; // panels of width 1 on [0, W_END]

// Gauss-Legendre nodes and weights of order 16 on [-1, 1], the positive half (the rule is
// symmetric), to 20 digits.
static constexpr int GL_HALF = 8;
static constexpr double GL_X[GL_HALF] = {
    0.09501250983763744019, 0.28160355077925891323, 0.45801677765722738634,
    0.61787624440264374845, 0.75540440835500303390, 0.86563120238783174388,
    0.94457502307323257608, 0.98940093499164993260};
static constexpr double GL_W[GL_HALF] = {
    0.18945061045506849629, 0.18260341504492358887, 0.16915651939500253819,
    0.14959598881657673208, 0.12462897125553387205, 0.09515851168249278481,
    0.06225352393864789286, 0.02715245941175409485};

// x^k by squaring: exact to a few ulps for any whole k >= 0.
static double
power(double x, int k)
{
    double r = 1.0;
    while (k > 0) {
        if (k & 1) r *= x;
        x *= x;
        k >>= 1;
    }
    return r;
}

// d2(n) = E(R) / sigma = integral of 1 - Phi(x)^n - (1 - Phi(x))^n over the line (the
// range's expectation as the integral of P(max > x) - P(min > x)). Method: the integrand
// is even; the trapezoid rule with step 1/16 on [0, 13], whose error for this entire,
// fast-decaying function is below the rounding. Domain n >= 2 (NaN below). Accuracy: about
// 1e-15 relative against 30-digit quadrature for n from 2 to 1000 (the tests).
double
subgroup_d2(int n)
{
    if (n < 2) return NAN;
    double sum = 0.0;
    for (int j = GRID_POINTS; j >= 0; j--) {
        const double x = j * GRID_STEP;
        const double hi = normal_cdf(-x); // 1 - Phi(x), no cancellation
        const double f = -std::expm1(n * std::log1p(-hi)) - power(hi, n);
        sum += j == 0 ? 0.5 * f : f;
    }
    return 2.0 * GRID_STEP * sum;
}

// P(R > w) for a range of n normals, as the integral over the minimum x of n phi(x) times
// P(the other n - 1 lie above x, not all below x + w) = a^(n-1) - (a - b)^(n-1), a = 1 -
// Phi(x), b = 1 - Phi(x + w); written a^(n-1) (1 - (1 - b / a)^(n-1)) through expm1 and
// log1p, so that the tail keeps its relative accuracy (1 - P(R <= w) would lose it). The
// trapezoid rule on the grid of d2.
static double
range_above(int n, double w)
{
    double sum = 0.0;
    for (int j = -GRID_POINTS; j <= GRID_POINTS; j++) {
        const double x = j * GRID_STEP;
        const double a = normal_cdf(-x), b = normal_cdf(-x - w);
        if (!(a > 0.0)) continue;
        const double phi = std::exp(-0.5 * x * x) * (0.5 * M_2_SQRTPI * M_SQRT1_2);
        sum += phi * power(a, n - 1) * -std::expm1((n - 1) * std::log1p(-b / a));
    }
    return n * GRID_STEP * sum;
}

// d3(n) = SD(R) / sigma = sqrt(E(R^2) - d2^2), E(R^2) = integral over w > 0 of 2 w P(R > w).
// Method: Gauss-Legendre of order 16 on unit panels of [0, 18] in w (P(R > w) is smooth
// there but not even about 0, so the trapezoid rule would converge slowly), the inner
// integral as in d2. Domain n >= 2 (NaN below). Accuracy: about 1e-13 relative (the
// subtraction loses E(R^2) / d3^2, at most 40 for n <= 1000), checked against 30-digit
// quadrature.
double
subgroup_d3(int n)
{
    if (n < 2) return NAN;
    double second = 0.0;
    for (int p = 0; p < W_PANELS; p++) {
        const double mid = p + 0.5;
        for (int k = 0; k < GL_HALF; k++)
            for (int side = -1; side <= 1; side += 2) {
                const double w = mid + 0.5 * side * GL_X[k];
                second += 0.5 * GL_W[k] * 2.0 * w * range_above(n, w);
            }
    }
    const double d2 = subgroup_d2(n);
    return std::sqrt(second - d2 * d2);
}

// c4(n) = sqrt(2 / (n - 1)) Gamma(n / 2) / Gamma((n - 1) / 2), the expectation of the
// deviation (divisor n - 1) of n normals over sigma. Method: the gamma ratio by Boost.Math's
// tgamma_delta_ratio, which keeps full accuracy for large n where a difference of log
// gammas would lose it. Domain n > 1, not necessarily whole (the pooled estimator's d + 1).
// Accuracy: a few ulps. NaN for n <= 1.
double
subgroup_c4(double n)
{
    if (!(n > 1.0)) return NAN;
    const int saved = errno;
    const double ratio =
        boost::math::tgamma_delta_ratio(0.5 * (n - 1.0), 0.5, quiet_policy::Policy());
    errno = saved;
    return std::sqrt(2.0 / (n - 1.0)) / ratio;
}

// ==== The subgroups ====

void
subgroup_free(Subgroups *g)
{
    mem_free(g->block);
    std::memset(g, 0, sizeof *g);
}

int
subgroup_size(const Subgroups *g, int i)
{
    return g->start[i + 1] - g->start[i];
}

const SubgroupSize *
subgroup_size_entry(const Subgroups *g, int n)
{
    for (int k = 0; k < g->distinct; k++)
        if (g->sizes[k].n == n) return &g->sizes[k];
    return nullptr;
}

// The sizes table and the modal size from the starts already in place.
static int
tabulate(Subgroups *g, int *start, SubgroupSize *sizes, int room)
{
    int distinct = 0;
    g->ones = 0;
    for (int i = 0; i < g->count; i++) {
        const int n = start[i + 1] - start[i];
        if (n == 1) g->ones++;
        int k = 0;
        while (k < distinct && sizes[k].n < n)
            k++;
        if (k == distinct || sizes[k].n != n) {
            if (distinct == room) return -1;
            std::memmove(sizes + k + 1, sizes + k, (distinct - k) * sizeof *sizes);
            sizes[k] = SubgroupSize{n, 0, 0.0, 0.0, 0.0};
            distinct++;
        }
        sizes[k].count++;
    }
    g->modal = 0;
    for (int k = 0; k < distinct; k++) {
        if (sizes[k].count >= sizes[g->modal].count) g->modal = k;
        if (sizes[k].n >= 2) {
            sizes[k].d2 = subgroup_d2(sizes[k].n);
            sizes[k].d3 = subgroup_d3(sizes[k].n);
            sizes[k].c4 = subgroup_c4(sizes[k].n);
        }
    }
    g->distinct = distinct;
    return 0;
}

// The block of count + 1 starts and room sizes for *g.
static int *
make_block(Subgroups *g, int count, int room, SubgroupSize **sizes_out)
{
    std::memset(g, 0, sizeof *g);
    const size_t starts = (static_cast<size_t>(count) + 2) & ~static_cast<size_t>(1);
    void *block = mem_malloc(starts * sizeof(int) + room * sizeof(SubgroupSize));
    if (block == nullptr) return nullptr;
    g->block = block;
    int *start = static_cast<int *>(block);
    *sizes_out = reinterpret_cast<SubgroupSize *>(start + starts);
    g->start = start;
    g->sizes = *sizes_out;
    g->count = count;
    return start;
}

// Consecutive subgroups have at most two sizes.
int
subgroup_consecutive(int total, int size, Subgroups *out)
{
    std::memset(out, 0, sizeof *out);
    if (total < 1 || size < 1) return -1;
    const int count = total / size + (total % size != 0);
    SubgroupSize *sizes;
    int *start = make_block(out, count, 2, &sizes);
    if (start == nullptr) return -1;
    for (int i = 0; i < count; i++)
        start[i] = i * size;
    start[count] = total;
    out->total = total;
    if (tabulate(out, start, sizes, 2) != 0) {
        subgroup_free(out);
        return -1;
    }
    return 0;
}

int
subgroup_from_starts(const int *starts, int count, int total, Subgroups *out)
{
    std::memset(out, 0, sizeof *out);
    if (count < 1 || total < count || starts[0] != 0) return -1;
    for (int i = 1; i < count; i++)
        if (starts[i] <= starts[i - 1] || starts[i] >= total) return -1;
    // At most as many sizes as there are subgroups, and no more than sqrt(2 N) + 1 of them
    // can differ; count is a safe room.
    int room = 1;
    while (room < count && static_cast<long>(room) * (room + 1) / 2 <= total)
        room++;
    SubgroupSize *sizes;
    int *start = make_block(out, count, room, &sizes);
    if (start == nullptr) return -1;
    std::memcpy(start, starts, count * sizeof(int));
    start[count] = total;
    out->total = total;
    if (tabulate(out, start, sizes, room) != 0) {
        subgroup_free(out);
        return -1;
    }
    return 0;
}

// ==== Each subgroup's figures ====

void
subgroup_stats_free(SubgroupStats *s)
{
    mem_free(s->block);
    std::memset(s, 0, sizeof *s);
}

// Method: per subgroup the mean of its values, then the sum of squares about it (two
// passes over a few values: no cancellation), max - min; a subgroup of equal values has
// its value as mean and deviation 0 exactly, whatever the sum's rounding (0.1 three times
// sums to a mean a bit off 0.1). Accuracy: a few ulps of each.
void
subgroup_stats_into(std::span<const double> values, const Subgroups *g, double *mean_out,
                    double *range_out, double *sd_out)
{
    const double *v = values.data();
    for (int i = 0; i < g->count; i++) {
        const int a = g->start[i], n = g->start[i + 1] - a;
        double sum = 0.0, lo = v[a], hi = v[a];
        for (int j = a; j < a + n; j++) { // finite values: plain comparisons, inlined
            sum += v[j];
            lo = v[j] < lo ? v[j] : lo;
            hi = v[j] > hi ? v[j] : hi;
        }
        const double m = lo == hi ? lo : sum / n;
        double ss = 0.0;
        for (int j = a; lo != hi && j < a + n; j++)
            ss += (v[j] - m) * (v[j] - m);
        mean_out[i] = m;
        range_out[i] = hi - lo;
        sd_out[i] = n > 1 ? std::sqrt(ss / (n - 1)) : 0.0;
    }
}

int
subgroup_stats(std::span<const double> values, const Subgroups *g, SubgroupStats *out)
{
    std::memset(out, 0, sizeof *out);
    void *block = mem_malloc(3 * static_cast<size_t>(g->count) * sizeof(double));
    if (block == nullptr) return -1;
    out->block = block;
    out->mean = static_cast<double *>(block);
    out->range = out->mean + g->count;
    out->sd = out->range + g->count;
    subgroup_stats_into(values, g, out->mean, out->range, out->sd);
    return 0;
}

// ==== The within sigma ====

double
subgroup_sbar_f(double n_bar)
{
    const long n = std::lround(n_bar);
    if (n <= 2) return 0.88;
    if (n == 3) return 0.92;
    if (n == 4) return 0.94;
    if (n == 5) return 0.95;
    if (n <= 7) return 0.96;
    if (n <= 9) return 0.97;
    if (n <= 17) return 0.98;
    if (n <= 64) return 0.99;
    return 1.0;
}

// Method: the sums of each size first (sum of R, of s, of (n_i - 1) s_i^2 over the
// subgroups of that size), then the weighted means over the sizes, so that the constants
// enter once per size. Domain: finite subgroup figures; subgroups of one value have no
// spread and are left out. Accuracy: that of the sums, about k 1e-16 relative.
void
subgroup_within(const SubgroupStats *s, const Subgroups *g, int method, SubgroupWithin *out)
{
    *out = SubgroupWithin{FIGURE_TOO_FEW, method, NAN, NAN, NAN, NAN, NAN};
    double r_sum[2] = {}, s_sum[2] = {}; // the whole, then the current size
    double ss = 0.0, d = 0.0;
    double num_r = 0.0, den_r = 0.0, num_s = 0.0, den_s = 0.0;
    int k = 0;
    long values = 0;
    for (int e = 0; e < g->distinct; e++) {
        const SubgroupSize *z = &g->sizes[e];
        if (z->n < 2) continue;
        r_sum[1] = s_sum[1] = 0.0;
        for (int i = 0; i < g->count; i++) {
            if (subgroup_size(g, i) != z->n) continue;
            r_sum[1] += s->range[i];
            s_sum[1] += s->sd[i];
            ss += (z->n - 1) * s->sd[i] * s->sd[i];
        }
        r_sum[0] += r_sum[1];
        s_sum[0] += s_sum[1];
        d += static_cast<double>(z->n - 1) * z->count;
        k += z->count;
        values += static_cast<long>(z->n) * z->count;
        const double f = z->d2 * z->d2 / (z->d3 * z->d3);
        num_r += f * r_sum[1] / z->d2;
        den_r += f * z->count;
        const double h = z->c4 * z->c4 / (1.0 - z->c4 * z->c4);
        num_s += h * s_sum[1] / z->c4;
        den_s += h * z->count;
    }
    if (k == 0) return;
    const double n_bar = static_cast<double>(values) / k;
    out->pooled = std::sqrt(ss / d);
    out->r_bar = r_sum[0] / k;
    out->s_bar = s_sum[0] / k;
    if (method == SUBGROUP_RBAR) {
        out->sigma = num_r / den_r;
        out->nu = 0.9 * k * (n_bar - 1.0);
    } else if (method == SUBGROUP_SBAR) {
        out->sigma = num_s / den_s;
        out->nu = subgroup_sbar_f(n_bar) * k * (n_bar - 1.0);
    } else {
        out->sigma = out->pooled / subgroup_c4(d + 1.0);
        out->nu = d;
    }
    out->status = std::isfinite(out->sigma) ? FIGURE_OK : FIGURE_TOO_LARGE;
}

// ==== The charts ====

void
subgroup_chart_free(SubgroupChart *c)
{
    chart_free(&c->chart);
    c->means = nullptr;
    c->limits = nullptr;
}

double
subgroup_spread_out(const SubgroupSize *z, double sigma, int kind, double s)
{
    if (kind == SUBGROUP_CHART_R) return std::fabs(s - z->d2 * sigma) / (z->d3 * sigma);
    return std::fabs(s - z->c4 * sigma) / (std::sqrt(1.0 - z->c4 * z->c4) * sigma);
}

// The limits of size n for sigma.
static SubgroupLimits
limits_of(const SubgroupSize *z, double center, double sigma, int kind)
{
    SubgroupLimits l;
    l.n = z->n;
    const double half = 3.0 * sigma / std::sqrt(static_cast<double>(z->n));
    l.xbar_lcl = center - half;
    l.xbar_ucl = center + half;
    if (z->n < 2) {
        l.spread_center = l.spread_lcl = l.spread_ucl = NAN;
    } else if (kind == SUBGROUP_CHART_R) {
        l.spread_center = z->d2 * sigma;
        l.spread_ucl = (z->d2 + 3.0 * z->d3) * sigma;
        l.spread_lcl = std::fmax(0.0, (z->d2 - 3.0 * z->d3) * sigma);
    } else {
        const double b = 3.0 * std::sqrt(1.0 - z->c4 * z->c4);
        l.spread_center = z->c4 * sigma;
        l.spread_ucl = (z->c4 + b) * sigma;
        l.spread_lcl = std::fmax(0.0, (z->c4 - b) * sigma);
    }
    return l;
}

// One block holds the means, the spreads, each point's sigma, the flags, the limits and
// the worst case of points listed.
int
subgroup_chart(const SubgroupStats *s, const Subgroups *g, double grand_mean, int sigma_status,
               double sigma, int kind, SubgroupChart *out)
{
    std::memset(out, 0, sizeof *out);
    const int n = g->count;
    const size_t max_points = static_cast<size_t>(n) * (CHART_TESTS + 1);
    const size_t bytes = 3 * static_cast<size_t>(n) * sizeof(double) +
                         g->distinct * sizeof(SubgroupLimits) + max_points * sizeof(int) +
                         n * sizeof(uint16_t);
    void *block = mem_malloc(bytes);
    if (block == nullptr) return -1;
    double *means = static_cast<double *>(block);
    double *spread = means + n;
    double *each = spread + n;
    SubgroupLimits *limits = reinterpret_cast<SubgroupLimits *>(each + n);
    int *points = reinterpret_cast<int *>(limits + g->distinct);
    uint16_t *flags = reinterpret_cast<uint16_t *>(points + max_points);

    Chart *c = &out->chart;
    out->kind = kind;
    c->kind = kind == SUBGROUP_CHART_R ? CHART_KIND_XBAR_R : CHART_KIND_XBAR_S;
    out->means = means;
    out->limits = limits;
    c->block = block;
    c->n = n;
    c->center = grand_mean;
    c->mr = spread;
    c->flags = flags;
    std::memcpy(means, s->mean, n * sizeof(double));
    for (int i = 0; i < n; i++)
        spread[i] = subgroup_size(g, i) < 2                ? NAN
                    : kind == SUBGROUP_CHART_R ? s->range[i]
                                               : s->sd[i];
    std::memset(flags, 0, n * sizeof(uint16_t));
    c->sigma_w = c->ucl = c->lcl = c->mr_bar = c->mr_ucl = c->far = c->far_spread = NAN;
    c->far_point = c->far_spread_point = -1;
    if (sigma_status != FIGURE_OK) {
        c->status = sigma_status;
        for (int e = 0; e < g->distinct; e++)
            limits[e] = SubgroupLimits{g->sizes[e].n, NAN, NAN, NAN, NAN, NAN};
        return 0;
    }
    for (int e = 0; e < g->distinct; e++)
        limits[e] = limits_of(&g->sizes[e], grand_mean, sigma, kind);
    const SubgroupLimits *m = &limits[g->modal];
    c->sigma_w = sigma;
    c->ucl = m->xbar_ucl;
    c->lcl = m->xbar_lcl;
    c->mr_bar = m->spread_center;
    c->mr_ucl = m->spread_ucl;
    if (!(sigma > 0.0)) {
        c->status = FIGURE_SIGMA_ZERO;
        return 0;
    }
    c->status = FIGURE_OK;
    // Each point's sigma and spread limits through its size's entry, found once per size.
    int entry_of_size[2] = {-1, -1}; // the last size looked up and its entry
    for (int i = 0; i < n; i++) {
        const int size = subgroup_size(g, i);
        if (size != entry_of_size[0]) {
            entry_of_size[0] = size;
            entry_of_size[1] = static_cast<int>(subgroup_size_entry(g, size) - g->sizes);
        }
        each[i] = sigma / std::sqrt(static_cast<double>(size));
        const double d = std::fabs(means[i] - grand_mean) / each[i];
        if (c->far_point < 0 || d > c->far) {
            c->far = d;
            c->far_point = i;
        }
        const SubgroupLimits *l = &limits[entry_of_size[1]];
        if (size < 2) continue;
        if (spread[i] > l->spread_ucl || spread[i] < l->spread_lcl) flags[i] = CHART_MR_BIT;
        const double away =
            subgroup_spread_out(&g->sizes[entry_of_size[1]], sigma, kind, spread[i]);
        if (c->far_spread_point < 0 || away > c->far_spread) {
            c->far_spread = away;
            c->far_spread_point = i;
        }
    }
    uint16_t *tests = reinterpret_cast<uint16_t *>(points); // the X-bar tests, then merged
    chart_flag_tests_each(std::span<const double>(means, n), grand_mean, each, tests);
    for (int i = 0; i < n; i++)
        flags[i] |= tests[i];
    chart_list_fired(c, points);
    return 0;
}
