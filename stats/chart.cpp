#include "stats/chart.h"

#include <cmath>
#include <cstring>

#include "base/mem.h"

// Runs of the tests that count points in a row, and the windows of tests 5 and 6.
static constexpr int SIDE_RUN = 9, TREND_RUN = 6, ALTERNATE_RUN = 14, INSIDE_RUN = 15,
                     OUTSIDE_RUN = 8;
static constexpr int T5_WINDOW = 3, T5_NEED = 2, T6_WINDOW = 5, T6_NEED = 4;

static uint16_t
test_bit(int test)
{
    return static_cast<uint16_t>(1u << (test - 1));
}

// -1, 0 or 1 as b is below, equal to or above a.
static int
step_sign(double a, double b)
{
    return (b > a) - (b < a);
}

// The chosen tests in one pass, each point judged as the last of the pattern it would
// complete. Zones are c + k s for k = -3 .. 3, computed as the chart's limits are, and
// every comparison with them is strict, as is every comparison of neighbours: a point on
// the centre line is on neither side, equal neighbours neither rise nor fall. The
// completing point of tests 5 and 6 is the last of the points beyond, so their windows
// of 3 and 5 end at it and start no earlier than the sample; each window is kept as a
// bit history (bit 0 the newest point), its low w bits. Only the chosen tests' state is
// kept up, so that the price's many samples pay for no more. With each given, every point
// has its zones from its own sigma each[i] (the same doubles as from s where each[i] is s);
// inlined into both callers, so that the one without each keeps its constant zones.
// O(n); no allocation.
static inline __attribute__((always_inline)) int
flag_core(std::span<const double> v, double c, double s, const double *each, double mr_ucl,
          uint16_t tests, int stop_first, uint16_t *flags_out)
{
    const int n = static_cast<int>(v.size());
    double u1 = c + s, u2 = c + 2.0 * s, u3 = c + 3.0 * s;
    double l1 = c - s, l2 = c - 2.0 * s, l3 = c - 3.0 * s;
    const bool t1 = tests & 0x01, t2 = tests & 0x02, t3 = tests & 0x04, t4 = tests & 0x08,
               t5 = tests & 0x10, t6 = tests & 0x20, t7 = tests & 0x40, t8 = tests & 0x80,
               mr = tests & CHART_MR_BIT;
    const unsigned window5 = (1u << T5_WINDOW) - 1, window6 = (1u << T6_WINDOW) - 1;
    int above_run = 0, below_run = 0;    // points in a row above / below the centre line
    int up_run = 0, down_run = 0;        // points in a row, each above / below the one before
    int alternate_run = 0;               // points in a row whose steps alternate in sign
    int inside_run = 0, outside_run = 0; // points in a row within / beyond 1 sigma
    int last_step = 0;                   // sign of the step into the previous point
    unsigned above2 = 0, below2 = 0, above1 = 0, below1 = 0; // histories beyond 2 and 1 sigma
    int count = 0;
    for (int i = 0; i < n; i++) {
        const double x = v[i];
        if (each != nullptr) {
            const double si = each[i];
            u1 = c + si, u2 = c + 2.0 * si, u3 = c + 3.0 * si;
            l1 = c - si, l2 = c - 2.0 * si, l3 = c - 3.0 * si;
        }
        uint16_t f = 0;
        if (t1 && (x > u3 || x < l3)) f |= test_bit(1);
        if (t2) {
            above_run = x > c ? above_run + 1 : 0;
            below_run = x < c ? below_run + 1 : 0;
            if (above_run >= SIDE_RUN || below_run >= SIDE_RUN) f |= test_bit(2);
        }
        if (t3 || t4) {
            const int step = i > 0 ? step_sign(v[i - 1], x) : 0;
            up_run = step > 0 ? up_run + 1 : 1;
            down_run = step < 0 ? down_run + 1 : 1;
            if (t3 && (up_run >= TREND_RUN || down_run >= TREND_RUN)) f |= test_bit(3);
            if (step == 0)
                alternate_run = 1;
            else if (step == -last_step)
                alternate_run++;
            else
                alternate_run = 2;
            last_step = step;
            if (t4 && alternate_run >= ALTERNATE_RUN) f |= test_bit(4);
        }
        if (t5) {
            above2 = ((above2 << 1) | (x > u2)) & window5;
            below2 = ((below2 << 1) | (x < l2)) & window5;
            if (((above2 & 1u) && __builtin_popcount(above2) >= T5_NEED) ||
                ((below2 & 1u) && __builtin_popcount(below2) >= T5_NEED))
                f |= test_bit(5);
        }
        if (t6) {
            above1 = ((above1 << 1) | (x > u1)) & window6;
            below1 = ((below1 << 1) | (x < l1)) & window6;
            if (((above1 & 1u) && __builtin_popcount(above1) >= T6_NEED) ||
                ((below1 & 1u) && __builtin_popcount(below1) >= T6_NEED))
                f |= test_bit(6);
        }
        if (t7) {
            inside_run = x > l1 && x < u1 ? inside_run + 1 : 0;
            if (inside_run >= INSIDE_RUN) f |= test_bit(7);
        }
        if (t8) {
            outside_run = x > u1 || x < l1 ? outside_run + 1 : 0;
            if (outside_run >= OUTSIDE_RUN) f |= test_bit(8);
        }
        if (mr && i > 0 && std::fabs(x - v[i - 1]) > mr_ucl) f |= CHART_MR_BIT;
        if (f != 0) {
            if (stop_first) return 1;
            count++;
        }
        if (flags_out != nullptr) flags_out[i] = f;
    }
    return count;
}

int
chart_flag_chosen(std::span<const double> v, double c, double s, double mr_ucl, uint16_t tests,
                  int stop_first, uint16_t *flags_out)
{
    return flag_core(v, c, s, nullptr, mr_ucl, tests, stop_first, flags_out);
}

void
chart_flag_tests(std::span<const double> v, double c, double s, uint16_t *flags_out)
{
    chart_flag_chosen(v, c, s, INFINITY, CHART_SET_EIGHT, 0, flags_out);
}

void
chart_flag_tests_each(std::span<const double> v, double c, const double *sigma,
                      uint16_t *flags_out)
{
    flag_core(v, c, 0.0, sigma, INFINITY, CHART_SET_EIGHT, 0, flags_out);
}

int
chart_flag_chosen_each(std::span<const double> v, double c, const double *sigma, uint16_t tests,
                       int stop_first, uint16_t *flags_out)
{
    return flag_core(v, c, 0.0, sigma, INFINITY, tests & ~CHART_MR_BIT, stop_first, flags_out);
}

const char *
chart_name(const Chart *c, int which)
{
    if (c->kind == CHART_KIND_IMR) return which == CHART_I ? "I" : "MR";
    if (which == CHART_I) return "X-bar";
    return c->kind == CHART_KIND_XBAR_R ? "R" : "S";
}

int
chart_first_test(uint16_t flags)
{
    for (int k = 1; k <= CHART_TESTS; k++)
        if (flags & test_bit(k)) return k;
    return 0;
}

void
chart_free(Chart *c)
{
    mem_free(c->block);
    c->block = nullptr;
    c->mr = nullptr;
    c->flags = nullptr;
    c->fired_count = 0;
}

// Sum of the values / count, or, when the sum overflows, the sum of the value / count.
static double
mean_of(const double *v, int count)
{
    double sum = 0.0;
    for (int i = 0; i < count; i++)
        sum += v[i];
    if (std::isfinite(sum)) return sum / count;
    sum = 0.0;
    for (int i = 0; i < count; i++)
        sum += v[i] / count;
    return sum;
}

// Lists the observations whose flags have bit, into points; returns how many.
static int
list_flagged(const uint16_t *flags, int n, uint16_t bit, int *points)
{
    int count = 0;
    for (int i = 0; i < n; i++)
        if (flags[i] & bit) points[count++] = i;
    return count;
}

// Lists the fired tests of the flags into out->fired, their points into points.
static void
list_fired(const uint16_t *flags, int n, int *points, Chart *out)
{
    int used = 0;
    for (int k = 1; k <= CHART_TESTS + 1; k++) {
        const bool on_mr = k > CHART_TESTS;
        int count = list_flagged(flags, n, on_mr ? CHART_MR_BIT : test_bit(k), points + used);
        if (count == 0) continue;
        out->fired[out->fired_count++] =
            ChartFired{on_mr ? 1 : k, on_mr ? CHART_MR : CHART_I, count, points + used};
        used += count;
    }
}

// One block of 46 n bytes for the ranges, the flags and the worst case of points listed
// (every test flagging every observation), laid out in that order; nullptr without memory.
static void *
chart_block(int n)
{
    const size_t max_points = static_cast<size_t>(n) * (CHART_TESTS + 1);
    return mem_malloc(n * sizeof(double) + max_points * sizeof(int) + n * sizeof(uint16_t));
}

// Where the block's flags start: after n ranges and the room for the points.
static uint16_t *
block_flags(void *block, int n)
{
    int *points = reinterpret_cast<int *>(static_cast<double *>(block) + n);
    return reinterpret_cast<uint16_t *>(points + static_cast<size_t>(n) * (CHART_TESTS + 1));
}

// The moving ranges of the values into the block's first n doubles, mr[0] = 0. Returns
// false when one overflows.
static bool
moving_ranges(std::span<const double> values, void *block)
{
    double *mr = static_cast<double *>(block);
    mr[0] = 0.0;
    bool finite = true;
    for (size_t i = 1; i < values.size(); i++) {
        mr[i] = std::fabs(values[i] - values[i - 1]);
        if (!std::isfinite(mr[i])) finite = false;
    }
    return finite;
}

// The chart, its limits set, takes the block: every test on the individuals and test 1 on
// the ranges, and the tests that fired listed.
static void
flag_and_list(std::span<const double> values, void *block, Chart *out)
{
    const int n = static_cast<int>(values.size());
    double *mr = static_cast<double *>(block);
    int *points = reinterpret_cast<int *>(mr + n);
    uint16_t *flags = block_flags(block, n);
    out->block = block;
    out->mr = mr;
    out->flags = flags;
    out->status = FIGURE_OK;
    out->far = 0.0;
    for (int i = 0; i < n; i++) {
        const double d = std::fabs(values[i] - out->center) / out->sigma_w;
        if (d > out->far || out->far_point < 0) {
            out->far = d;
            out->far_point = i;
        }
    }
    chart_flag_tests(values, out->center, out->sigma_w, flags);
    for (int i = 1; i < n; i++)
        if (mr[i] > out->mr_ucl) flags[i] |= CHART_MR_BIT;
    list_fired(flags, n, points, out);
}

// Centre line the mean, limits mean +- 3 MR-bar / d2 and 0 .. D4 MR-bar: the
// individuals and moving-range chart for span 2. Every finite sample of at least 2 gets
// its figures, unless a moving range or a limit overflows a double (TOO_LARGE). All
// values equal have MR-bar 0: the centre is then the common value itself, so that no
// rounding of the mean puts the points on a side.
int
chart_compute(std::span<const double> values, Chart *out)
{
    const int n = static_cast<int>(values.size());
    std::memset(out, 0, sizeof *out);
    out->n = n;
    out->center = out->sigma_w = out->ucl = out->lcl = out->mr_bar = out->mr_ucl = NAN;
    out->far = out->far_spread = NAN;
    out->far_point = out->far_spread_point = -1;
    if (n < 2) {
        out->status = FIGURE_TOO_FEW;
        if (n == 1) out->center = values[0];
        return 0;
    }
    void *block = chart_block(n);
    if (block == nullptr) {
        std::memset(out, 0, sizeof *out);
        return -1;
    }
    out->center = mean_of(values.data(), n);
    bool overflow = !moving_ranges(values, block);
    if (!overflow) {
        out->mr_bar = mean_of(static_cast<double *>(block) + 1, n - 1);
        out->sigma_w = out->mr_bar / CHART_D2;
        out->ucl = out->center + 3.0 * out->sigma_w;
        out->lcl = out->center - 3.0 * out->sigma_w;
        out->mr_ucl = CHART_D4 * out->mr_bar;
        overflow =
            !std::isfinite(out->ucl) || !std::isfinite(out->lcl) || !std::isfinite(out->mr_ucl);
    }
    if (overflow) {
        mem_free(block);
        out->status = FIGURE_TOO_LARGE;
        out->sigma_w = out->ucl = out->lcl = out->mr_bar = out->mr_ucl = NAN;
        return 0;
    }
    if (out->mr_bar == 0.0) {
        uint16_t *flags = block_flags(block, n);
        std::memset(flags, 0, n * sizeof(uint16_t));
        out->block = block;
        out->mr = static_cast<double *>(block);
        out->flags = flags;
        out->status = FIGURE_SIGMA_ZERO;
        out->center = out->ucl = out->lcl = values[0];
        return 0;
    }
    flag_and_list(values, block, out);
    return 0;
}

// As chart_compute, the limits from mean and sigma instead of the data; the moving
// ranges are still the data's. Only a moving range that overflows makes TOO_LARGE.
int
chart_compute_known(std::span<const double> values, double mean, double sigma, Chart *out)
{
    const int n = static_cast<int>(values.size());
    std::memset(out, 0, sizeof *out);
    out->n = n;
    out->historical = 1;
    out->center = out->sigma_w = out->ucl = out->lcl = out->mr_bar = out->mr_ucl = NAN;
    out->far = out->far_spread = NAN;
    out->far_point = out->far_spread_point = -1;
    if (n < 1) {
        out->status = FIGURE_TOO_FEW;
        return 0;
    }
    out->center = mean;
    out->sigma_w = sigma;
    out->ucl = mean + 3.0 * sigma;
    out->lcl = mean - 3.0 * sigma;
    out->mr_bar = CHART_D2 * sigma;
    out->mr_ucl = CHART_D4 * out->mr_bar;
    if (!(sigma > 0.0) || !std::isfinite(out->ucl) || !std::isfinite(out->lcl) ||
        !std::isfinite(out->mr_ucl)) {
        out->status = sigma == 0.0 ? FIGURE_SIGMA_ZERO : FIGURE_TOO_LARGE;
        out->sigma_w = out->ucl = out->lcl = out->mr_bar = out->mr_ucl = NAN;
        return 0;
    }
    void *block = chart_block(n);
    if (block == nullptr) {
        std::memset(out, 0, sizeof *out);
        return -1;
    }
    if (!moving_ranges(values, block)) {
        mem_free(block);
        out->status = FIGURE_TOO_LARGE;
        return 0;
    }
    flag_and_list(values, block, out);
    return 0;
}

uint16_t
chart_fired_bit(const ChartFired *f)
{
    return f->chart == CHART_MR ? CHART_MR_BIT : test_bit(f->test);
}

int
chart_count_chosen(const Chart *c, uint16_t tests)
{
    if (c->flags == nullptr) return 0;
    int count = 0;
    for (int i = 0; i < c->n; i++)
        if (c->flags[i] & tests) count++;
    return count;
}

int
chart_fired_chosen(const Chart *c, uint16_t tests, ChartFired *out)
{
    int count = 0;
    for (int k = 0; k < c->fired_count; k++)
        if (chart_fired_bit(&c->fired[k]) & tests) out[count++] = c->fired[k];
    return count;
}

uint16_t
chart_set_next(uint16_t tests)
{
    constexpr int sets = sizeof CHART_SET_CYCLE / sizeof CHART_SET_CYCLE[0];
    for (int k = 0; k < sets; k++)
        if (CHART_SET_CYCLE[k] == tests) return CHART_SET_CYCLE[(k + 1) % sets];
    return CHART_SET_CYCLE[0];
}

void
chart_list_fired(Chart *c, int *points)
{
    c->fired_count = 0;
    list_fired(c->flags, c->n, points, c);
}

double
chart_far_chosen(const Chart *c, uint16_t tests, int *point_out, int *chart_out)
{
    double far = NAN;
    int point = -1, chart = CHART_I;
    if ((tests & 1u) && c->far_point >= 0) {
        far = c->far;
        point = c->far_point;
    }
    if ((tests & CHART_MR_BIT) && c->kind != CHART_KIND_IMR && c->far_spread_point >= 0 &&
        !(c->far_spread <= far)) {
        far = c->far_spread;
        point = c->far_spread_point;
        chart = CHART_MR;
    }
    if (point_out != nullptr) *point_out = point;
    if (chart_out != nullptr) *chart_out = chart;
    return far;
}
