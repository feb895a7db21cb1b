// Every figure the program computes, for a table of inputs, printed as the program
// formats it, and each double also bit for bit on a line of its own that begins "bits":
// the native and the browser build each print this, and the comparison holds one text
// against the other line by line.
// The simulations, the fits of a long sample and the price of the tests run on 1, 4 and
// 16 threads: each build holds every count against its one-thread text itself, and
// prints the text once.
// `zorvik_figures --bench` instead times 10000 replications at n = 999 on one thread;
// `--bench-price` the price of all eight tests at n = 1100 on every core (at most 16).
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

#include "base/fmt.h"
#include "report/chart_text.h"
#include "report/more_figures.h"
#include "report/report.h"
#include "stats/bound.h"
#include "stats/chart_price.h"
#include "stats/cpm_tail.h"
#include "stats/deviate.h"
#include "stats/figures.h"
#include "stats/indices.h"
#include "stats/nonnormal.h"
#include "stats/sample.h"
#include "stats/simulate.h"

namespace {
struct InputSet {
    double lsl, usl, target, mean, sigma;
    int16_t n;
    double alpha;
};
struct SimSet {
    InputSet in;
    int16_t seed; // the seed word a run starts from
};
} // namespace

// Worksheet inputs: the defaults, off target, the nu > 100 branch, repairs (inverted
// limits, sigma 0, n 1, alpha out of range), tiny and huge scales.
static constexpr InputSet input_sets[] = {
    {0, 100, 50, 50, 10, 10, 0.05},
    {0, 100, 50, 55, 10, 10, 0.05},
    {0, 100, 50, 70, 8, 5, 0.01},
    {0, 100, 50, 50, 10, 999, 0.05},
    {0, 100, 40, 50, 10, 150, 0.10},
    {10, 2, 5, 6, 1, 30, 0.25},
    {0, 100, 50, 50, 0, 1, 0.7},
    {-3.5, 3.5, 0, 0.25, 1.1, 2, 0.001},
    {1e-6, 3e-6, 2e-6, 2.1e-6, 3e-7, 25, 0.05},
    {0, 1e9, 5e8, 4e8, 1e8, 60, 0.5},
    {49.5, 50.5, 50, 50.02, 0.15, 60, 0.05},
    {0, 100, 50, 95, 30, 2, 0.05},
};

// Simulations of 10000 replications at fixed seeds: n = 2, 10 and 999.
static constexpr SimSet sim_sets[] = {
    {{0, 100, 50, 50, 10, 2, 0.05}, -1},       {{0, 100, 50, 50, 10, 10, 0.05}, -4321},
    {{0, 100, 50, 55, 12, 10, 0.05}, -13},     {{0, 100, 50, 50, 10, 999, 0.05}, -29000},
    {{-3.5, 3.5, 0, 0.5, 1.2, 999, 0.10}, -7}, {{0, 100, 50, 70, 8, 2, 0.01}, -32768},
};

static void
print_bits(const char *what, double v)
{
    fmt_fprintf(stdout, "bits %s = %a\n", what, v);
}

// One further figure as F2 and --details print it.
static void
print_more(const char *name, const char *value, void *)
{
    fmt_fprintf(stdout, "more %s = %s\n", name, value);
}

static void
print_inputs(const InputSet *in)
{
    Process p = {in->lsl, in->usl, in->target, in->mean, in->sigma, in->n};
    Indices ix;
    capability_indices(&p, &ix);
    double alpha = in->alpha;
    Bound b;
    capability_bound(&p, ix.cpm, &alpha, &b);
    report_bound(stdout, &p, &ix, alpha, &b);
    fmt_fprintf(stdout, "\n");
    print_bits("tolerance", ix.tolerance);
    print_bits("cp", ix.cp);
    print_bits("cpk", ix.cpk);
    print_bits("cpm", ix.cpm);
    print_bits("nu", b.eff_dof);
    print_bits("chi2", b.chi2_value);
    print_bits("bound", b.bound);
    double tail;
    if (cpm_tail_below(&p, ix.tolerance, b.bound, &tail) == 0) {
        fmt_fprintf(stdout, "exact P(Cpm_hat < bound) = %.6g\n", tail);
        print_bits("exact", tail);
    } else {
        fmt_fprintf(stdout, "exact P(Cpm_hat < bound): none\n");
    }
    // F2's figures, with the bound itself under test: the integration of the bound's
    // confidence and the normal tails go through the web C library's log, exp and erf.
    SheetFigures f;
    figures_sheet(&p, in->alpha, b.bound, &f);
    more_figures_sheet(&f, print_more, nullptr);
    print_bits("cp_lower", f.cp_lower);
    print_bits("cpk_lower", f.cpk_lower);
    print_bits("confidence", f.confidence);
    print_bits("ppm_below", f.ppm.below);
    print_bits("ppm_above", f.ppm.above);
}

// The thread counts every threaded figure is computed on; the first is the reference.
static constexpr int THREAD_COUNTS[] = {1, 4, 16};

// Prints what print(out, ctx) writes on each of THREAD_COUNTS' counts (set_threads(k)
// before each) once, or every text when one differs from the one-thread one.
static void
print_on_threads(const char *what, void (*set_threads)(int), void (*print)(FILE *, const void *),
                 const void *ctx)
{
    char *first = nullptr;
    size_t first_len = 0;
    for (int k : THREAD_COUNTS) {
        char *text = nullptr;
        size_t len = 0;
        FILE *out = open_memstream(&text, &len);
        if (out == nullptr) return;
        set_threads(k);
        print(out, ctx);
        std::fclose(out);
        if (first == nullptr) {
            first = text;
            first_len = len;
            std::fwrite(text, 1, len, stdout);
            continue;
        }
        if (len != first_len || std::memcmp(text, first, len) != 0) {
            fmt_fprintf(stdout, "%s on %d threads differs from one thread:\n", what, k);
            std::fwrite(text, 1, len, stdout);
        }
        std::free(text);
    }
    std::free(first);
    set_threads(1);
}

static void
print_simulation(FILE *out, const void *ctx)
{
    const SimSet *s = static_cast<const SimSet *>(ctx);
    Process p = {s->in.lsl, s->in.usl, s->in.target, s->in.mean, s->in.sigma, s->in.n};
    Indices ix;
    capability_indices(&p, &ix);
    double alpha = s->in.alpha;
    Bound b;
    capability_bound(&p, ix.cpm, &alpha, &b);
    int16_t seed = s->seed;
    DeviateState g = {};
    report_sim_head(out, &p, ix.tolerance, seed);
    SimCounts c;
    capability_simulate(&p, ix.tolerance, b.bound, 10000, &seed, &g, nullptr, nullptr, &c);
    report_sim_result(out, &c, b.bound);
    fmt_fprintf(out, "\nreps %d below %d\n", c.reps, c.below);
    fmt_fprintf(out, "bits fraction = %a\n", c.fraction);
    // Where the generator stands after the run: every deviate drawn went into it.
    fmt_fprintf(out, "state %d %d spare %d\n", static_cast<int>(g.uniform_state1),
                static_cast<int>(g.uniform_state2), g.normal_spare_ready);
    fmt_fprintf(out, "bits spare = %a\n", g.normal_spare);
}

// The fits of a long skewed sample (its sums over several blocks) on the chosen threads.
static int fit_threads = 1;
static void
set_fit_threads(int k)
{
    fit_threads = k;
}

static void
print_fits(FILE *out, const void *)
{
    static double x[100000];
    int16_t seed = -555;
    DeviateState g = {};
    for (double &v : x)
        v = std::exp(1.0 + 0.4 * normal_deviate(&g, &seed));
    NnLimits limits = {1, 0.5, 1, 12.0, 1, 2.7};
    NonnormalFigures f;
    if (nonnormal_fit_threads(std::span<const double>(x, sizeof x / sizeof x[0]), &limits,
                              fit_threads, &f) != 0)
        return;
    const double figures[] = {f.normal_a2,        f.normal_p,          f.normal_ppk,
                              f.lognormal.meanlog, f.lognormal.sdlog,  f.lognormal.a2,
                              f.lognormal.p,      f.lognormal.idx.ppk, f.weibull.shape,
                              f.weibull.scale,    f.weibull.a2,        f.weibull.idx.ppk,
                              f.boxcox.lambda,    f.boxcox.mean,       f.boxcox.sigma_within,
                              f.boxcox.sigma_overall, f.boxcox.a2,     f.boxcox.p,
                              f.boxcox.cpk,       f.boxcox.ppk,        f.suggested_ppk};
    fmt_fprintf(out, "fits of 100000 values: suggested %d, %d Weibull iterations\n", f.suggested,
                f.weibull.iterations);
    for (double v : figures)
        fmt_fprintf(out, "fit %.6g\nbits fit %a\n", v, v);
}

// The first deviates of a few seeds, Box-Muller's sine and cosine among them.
static void
print_deviates()
{
    static constexpr int16_t seeds[] = {-1, -2, -999, -32768};
    for (int16_t s0 : seeds) {
        int16_t seed = s0;
        DeviateState g = {};
        fmt_fprintf(stdout, "bits deviates of seed %d:", s0);
        for (int i = 0; i < 12; i++)
            fmt_fprintf(stdout, " %a", normal_deviate(&g, &seed));
        fmt_fprintf(stdout, "\n");
    }
}

static void
print_sample(const char *what, const double *v, int n)
{
    SampleSummary s;
    fmt_fprintf(stdout, "sample %s\n", what);
    if (sample_summarise(std::span<const double>(v, static_cast<size_t>(n)), &s) != 0) return;
    report_sample(stdout, &s);
    print_bits("mean", s.mean);
    print_bits("sd", s.sd);
    for (int k = 0; k < HIST_CLASSES; k++)
        fmt_fprintf(stdout, "%9.7g %d\nbits low %a\n", s.hist_low[k], s.hist_counts[k],
                    s.hist_low[k]);
    // F2's sample figures against limits that cut the sample's range.
    SampleFigures f;
    std::span<const double> values(v, static_cast<size_t>(n));
    if (figures_sample(values, s.min + 0.1 * (s.max - s.min), s.max - 0.2 * (s.max - s.min), &f) !=
        0)
        return;
    more_figures_sample(&f, print_more, nullptr);
    print_bits("skewness", f.skewness);
    print_bits("kurtosis", f.kurtosis);
    print_bits("ad_a2", f.ad_a2);
    print_bits("ad_p", f.ad_p);
}

static void
print_samples()
{
    static const double two[] = {12.5, 3};
    static const double shift[] = {49.82, 50.11, 50.34, 49.67, 50.02, 49.95, 50.21, 49.88,
                                   50.07, 49.73, 50.15, 49.99, 50.28, 49.91, 50.04};
    static const double wide[] = {1e-5, 2.5, 1.234568e8, -7.25, 0.1, 0.2, 0.3};
    print_sample("two", two, 2);
    print_sample("shift", shift, static_cast<int>(sizeof shift / sizeof shift[0]));
    print_sample("wide", wide, static_cast<int>(sizeof wide / sizeof wide[0]));
    // Normal values drawn at a fixed seed, as a recording of a long session would hold.
    static double drawn[999];
    int16_t seed = -77;
    DeviateState g = {};
    for (double &x : drawn)
        x = 50.0 + 10.0 * normal_deviate(&g, &seed);
    print_sample("drawn", drawn, 999);
}

// The price of the chosen tests, every figure to the last bit and the verdict's words,
// on the chosen threads (the page's one-thread build has no worker threads: there all
// on one).
static int price_threads = 1;
static void
set_price_threads(int k)
{
    price_threads = k;
}

static void
print_price(FILE *out, const void *ctx)
{
    const PricePlan &plan = *static_cast<const PricePlan *>(ctx);
    ChartPrice price;
    if (chart_price(&plan, price_threads, &price) != 0) return;
    fmt_fprintf(out, "price n %d tests 0x%03x known %d seen %d: %d reps, %s\n", plan.n, plan.tests,
                plan.known, plan.seen, price.replications, price.method);
    fmt_fprintf(out, "false alarm %.17g se %.17g p %.17g p_se %.17g p_far %.17g\npower",
                price.false_alarm, price.se, price.p, price.p_se, price.p_far);
    for (int j = 0; j < PRICE_SHIFTS; j++)
        fmt_fprintf(out, " %.17g", price.power[j]);
    char line[256];
    chart_text_price(&price, line, sizeof line);
    fmt_fprintf(out, "\n%s\n", line);
}

static void
print_prices()
{
    static const PricePlan plans[] = {
        {100, CHART_SET_EIGHT, 0, 3, 3.4},
        {25, CHART_SET_ZONES, 1, 0, 2.5},
        {60, CHART_SET_DEFAULT, 0, 1, 3.9},
        {1100, CHART_SET_ALL, 0, 40, 4.2},
    };
    for (const PricePlan &plan : plans)
        print_on_threads("the price", set_price_threads, print_price, &plan);
}

static int
bench()
{
    Process p = {0, 100, 50, 50, 10, 999};
    Indices ix;
    capability_indices(&p, &ix);
    double best = 1e300;
    for (int rep = 0; rep < 5; rep++) {
        int16_t seed = -1;
        DeviateState g = {};
        SimCounts c;
        auto t0 = std::chrono::steady_clock::now();
        capability_simulate(&p, ix.tolerance, 1.046, 10000, &seed, &g, nullptr, nullptr, &c);
        double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0)
                        .count();
        if (ms < best) best = ms;
    }
    fmt_fprintf(stdout, "%.1f\n", best);
    return 0;
}

static int
bench_price()
{
    long cores = sysconf(_SC_NPROCESSORS_ONLN);
    int threads = cores < 1 ? 1 : cores > 16 ? 16 : static_cast<int>(cores);
    PricePlan plan = {1100, CHART_SET_EIGHT, 0, 3};
    double best = 1e300;
    for (int rep = 0; rep < 3; rep++) {
        ChartPrice c;
        auto t0 = std::chrono::steady_clock::now();
        if (chart_price(&plan, threads, &c) != 0) return 1;
        double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0)
                        .count();
        if (ms < best) best = ms;
    }
    fmt_fprintf(stdout, "%.1f %d\n", best, threads);
    return 0;
}

int
main(int argc, char **argv)
{
    if (argc > 1 && std::strcmp(argv[1], "--bench") == 0) return bench();
    if (argc > 1 && std::strcmp(argv[1], "--bench-price") == 0) return bench_price();
    for (const InputSet &in : input_sets)
        print_inputs(&in);
    for (const SimSet &s : sim_sets)
        print_on_threads("the simulation", simulate_set_threads, print_simulation, &s);
    print_on_threads("the fits", set_fit_threads, print_fits, nullptr);
    print_deviates();
    print_samples();
    print_prices();
    return 0;
}
