#include "stats/chart_price.h"

#include <atomic>
#include <cmath>
#include <cstring>

#include "base/mem.h"
#include "stats/batch.h"
#include "stats/jump.h"
#include "stats/normal.h"
#include "stats/pool.h"

// Block sizes in replications, each dividing PRICE_REPLICATIONS: the largest whose
// deviates stay within BLOCK_DEVIATES is taken, so that a block is worth a hand-over and
// a step of a long sample still reports progress.
static constexpr int BLOCK_SIZES[] = {PRICE_BLOCK_REPS, 25, 10, 5, 2, 1};
static constexpr long BLOCK_DEVIATES = 50000;
// Above PRICE_DIRECT_MAX the replications shrink so that their deviates stay near
// BIG_DEVIATES, but never below BIG_MIN_REPS.
static constexpr long BIG_DEVIATES = 200000000;
static constexpr int BIG_MIN_REPS = 30;
// The most the helpers' samples may take in all: 16 threads at 10^6 values.
static constexpr size_t HELPER_SCRATCH = 128u << 20;
// The normal approximation of K is used only when stable samples flag this many points
// on average; fewer, and the replications' own share is the estimate.
static constexpr double NORMAL_MIN_MEAN = 25.0;
// A block's counts: replications with a flag, with K >= seen, with a flag at each shift;
// the sum of K and of K squared (right only where K is counted in full, for normal_k).
static constexpr int SLOT_ALARM = 0, SLOT_SEEN = 1, SLOT_SHIFT = 2, SLOT_SUM = 2 + PRICE_SHIFTS,
                     SLOT_SUM2 = SLOT_SUM + 1, SLOTS = SLOT_SUM2 + 1;

// ==== One replication ====

// Whether the run measures each sample's furthest point: with test 1 chosen, or on a
// subgroups' chart the spread's (chart_far_chosen).
static bool
far_measured(const PriceRun *run)
{
    return (run->plan.tests & 1u) != 0 ||
           (run->other.count != nullptr && (run->plan.tests & CHART_MR_BIT) != 0);
}

// Points the chosen tests flag in v, the limits from v as chart_compute takes them (mean,
// MR-bar / d2, D4 MR-bar, each sum in entry order) or from mean 0 and sigma 1; another
// chart's by its plan's count, with scratch. far_out (or nullptr) gets the furthest
// point's |v - centre| / sigma, as Chart.far measures the data's.
static int
sample_count(const double *v, int n, const PriceRun *run, int stop_first, double *scratch,
             double shift, double *far_out)
{
    const PricePlan *plan = &run->plan;
    if (far_out != nullptr) *far_out = 0.0; // a sample of equal values has none out
    if (run->other.count != nullptr)
        return run->other.count(v, n, &run->other, scratch, stop_first, shift, far_out);
    double c = 0.0, s = 1.0, mr_ucl = CHART_D4 * CHART_D2;
    if (!plan->known) {
        double sum = 0.0, mr_sum = 0.0;
        for (int i = 0; i < n; i++)
            sum += v[i];
        for (int i = 1; i < n; i++)
            mr_sum += std::fabs(v[i] - v[i - 1]);
        c = sum / n;
        const double mr_bar = mr_sum / (n - 1);
        s = mr_bar / CHART_D2;
        mr_ucl = CHART_D4 * mr_bar;
        if (!(s > 0.0)) return 0; // a chart of equal values flags nothing
    }
    if (far_out != nullptr) {
        double far = 0.0;
        for (int i = 0; i < n; i++)
            far = std::fmax(far, std::fabs(v[i] - c));
        *far_out = far / s;
    }
    return chart_flag_chosen(std::span<const double>(v, n), c, s, mr_ucl, plan->tests, stop_first,
                             nullptr);
}

static int
block_reps_of(const PriceRun *run)
{
    return run->replications / run->blocks;
}

// Replications of block b into out[0 .. SLOTS - 1] and their furthest points into fars
// (or nullptr), each sample drawn into x (n doubles, then the plan's scratch).
// The shifts raise its second half in place, step by step from one shift to the next, so
// that a thread needs no second copy of a long sample. Given up between replications
// once *abandon reads non-zero (the run is being ended: nothing counts any more).
static void
run_block(const PriceRun *run, int b, double *x, int64_t *out, double *fars,
          const std::atomic<int> *abandon)
{
    const PricePlan *plan = &run->plan;
    const int n = plan->n;
    const int reps = block_reps_of(run);
    // K in full only where it is needed; otherwise the first flag settles it.
    const int stop_first = !run->normal_k && plan->seen <= 1 ? 1 : 0;
    DeviateState g = {};
    int16_t seed = PRICE_SEED;
    uniform_seed(&g, &seed);
    jump_normals(&g, &seed, static_cast<uint64_t>(b) * reps * n);
    for (int k = 0; k < SLOTS; k++)
        out[k] = 0;
    const int half = run->other.shift_from > 0 ? run->other.shift_from : n / 2;
    for (int r = 0; r < reps; r++) {
        pool_step_aside(abandon);
        if (abandon->load(std::memory_order_relaxed) != 0) return;
        batch_normals(&g, x, n);
        const int64_t flagged = sample_count(x, n, run, stop_first, x + n, 0.0,
                                             fars != nullptr ? fars + r : nullptr);
        if (flagged > 0) out[SLOT_ALARM]++;
        if (flagged >= plan->seen) out[SLOT_SEEN]++;
        out[SLOT_SUM] += flagged;
        out[SLOT_SUM2] += flagged * flagged;
        double raised = 0.0;
        for (int j = 0; j < PRICE_SHIFTS; j++) {
            const double step = PRICE_SHIFT[j] - raised;
            for (int i = half; i < n; i++)
                x[i] += step;
            raised = PRICE_SHIFT[j];
            if (sample_count(x, n, run, 1, x + n, raised, nullptr) > 0) out[SLOT_SHIFT + j]++;
        }
    }
}

// ==== The run in blocks, on the pool ====

namespace {
// One step's share-out: blocks first .. last - 1, taken in any order, each written to its
// own slots, so the counts do not depend on who took which.
struct StepJob {
    const PriceRun *run;
    int64_t *counts;
    int first, last;
    std::atomic<int> next;       // the next block nobody has taken
    std::atomic<int> scratch_id; // hands each helper its own scratch
    std::atomic<int> stop;       // 1: no more blocks are taken (a key stopped the step)
    std::atomic<int> abandon;    // 1: the run is being ended; blocks are given up
    double *scratch;             // n doubles per helper; the calling thread has run->scratch
};
} // namespace

// Every block taken (next) below last is worked out, whoever took it: after a stop the
// step's blocks first .. min(next, last) - 1 are done once the helpers have returned.
static void
work_blocks(StepJob *job, double *x)
{
    for (;;) {
        if (job->stop.load(std::memory_order_relaxed) != 0) return;
        int b = job->next.fetch_add(1, std::memory_order_relaxed);
        if (b >= job->last) return;
        const long first_rep = static_cast<long>(b) * block_reps_of(job->run);
        run_block(job->run, b, x, job->counts + static_cast<long>(b) * SLOTS,
                  job->run->fars != nullptr ? job->run->fars + first_rep : nullptr, &job->abandon);
    }
}

static void
helper_task(void *ctx)
{
    StepJob *job = static_cast<StepJob *>(ctx);
    const int id = job->scratch_id.fetch_add(1, std::memory_order_relaxed);
    work_blocks(job, job->scratch + static_cast<long>(id) * (job->run->plan.n + job->run->other.scratch));
}

static int
replications_for(int n)
{
    if (n <= PRICE_DIRECT_MAX) return PRICE_REPLICATIONS;
    long reps = BIG_DEVIATES / n;
    if (reps < BIG_MIN_REPS) reps = BIG_MIN_REPS;
    return static_cast<int>(reps);
}

// Whether p of a sample of n comes from the normal K: only past PRICE_NORMAL_MIN values,
// where the share of the few replications is coarse. Every way into a price takes it here.
static int
normal_k_for(int n)
{
    return n > PRICE_NORMAL_MIN ? 1 : 0;
}

int
chart_price_begin(const PricePlan *plan, PriceRun *run)
{
    return chart_price_begin_with(plan, replications_for(plan->n), normal_k_for(plan->n), run);
}

// begin_with for the chart other counts (nullptr: the individuals chart).
static int
begin_run(const PricePlan *plan, const PriceChart *other, int replications, int normal_k,
          PriceRun *run)
{
    *run = PriceRun{};
    run->plan = *plan;
    if (other != nullptr) run->other = *other;
    run->normal_k = normal_k;
    const int least = plan->known ? 1 : 2;
    if (plan->n < least || replications < 1) return 0; // nothing to simulate: too few
    run->replications = replications;
    int size = 1;
    for (int candidate : BLOCK_SIZES)
        if (static_cast<long>(candidate) * plan->n <= BLOCK_DEVIATES &&
            run->replications % candidate == 0) {
            size = candidate;
            break;
        }
    run->blocks = run->replications / size;
    run->counts = static_cast<int64_t *>(
        mem_calloc(static_cast<size_t>(run->blocks) * SLOTS, sizeof(int64_t)));
    run->scratch = static_cast<double *>(
        mem_malloc((static_cast<size_t>(plan->n) + run->other.scratch) * sizeof(double)));
    if (far_measured(run))
        run->fars = static_cast<double *>(mem_malloc(run->replications * sizeof(double)));
    if (run->counts == nullptr || run->scratch == nullptr ||
        (far_measured(run) && run->fars == nullptr)) {
        chart_price_end(run);
        return -1;
    }
    return 0;
}

// Sets up job for the next step of run and wakes its helpers; returns how many.
static int
step_start(PriceRun *run, int threads, int budget, StepJob *job)
{
    const int left = run->blocks - run->done;
    int blocks = budget <= 0 ? left : budget / block_reps_of(run);
    if (blocks < 1) blocks = 1;
    if (blocks > left) blocks = left;
    int helpers = threads - 1;
    if (helpers > blocks - 1) helpers = blocks - 1;
    if (helpers < 0) helpers = 0;

    job->run = run;
    job->counts = run->counts;
    job->first = run->done;
    job->last = run->done + blocks;
    job->next.store(job->first, std::memory_order_relaxed);
    job->scratch_id.store(0, std::memory_order_relaxed);
    job->stop.store(0, std::memory_order_relaxed);
    job->abandon.store(0, std::memory_order_relaxed);
    job->scratch = nullptr;
    const size_t per_thread = static_cast<size_t>(run->plan.n) + run->other.scratch;
    // A long sample's helpers share at most HELPER_SCRATCH bytes of samples.
    const long most = static_cast<long>(HELPER_SCRATCH / (per_thread * sizeof(double)));
    if (helpers > most) helpers = most > 0 ? static_cast<int>(most) : 0;
    if (helpers > 0) {
        job->scratch = static_cast<double *>(mem_malloc(helpers * per_thread * sizeof(double)));
        if (job->scratch == nullptr) helpers = 0; // the calling thread does it all
    }
    if (helpers > 0) {
        pool_start(helpers);
        helpers = pool_run(helper_task, job, helpers);
    }
    return helpers;
}

// The step's blocks that were taken are in; the helpers, which write into run->counts
// and read run, have returned. Returns 1 when the run is complete.
static int
step_end(PriceRun *run, StepJob *job)
{
    const int taken = job->next.load(std::memory_order_relaxed);
    run->done = taken < job->last ? taken : job->last;
    mem_free(job->scratch);
    job->scratch = nullptr;
    return run->done >= run->blocks ? 1 : 0;
}

int
chart_price_step(PriceRun *run, int threads, int budget)
{
    if (run->counts == nullptr || run->done >= run->blocks) return 1;
    StepJob job;
    const int helpers = step_start(run, threads, budget, &job);
    work_blocks(&job, run->scratch);
    if (helpers > 0) pool_wait();
    return step_end(run, &job);
}

// The interactive thread's step that a key stopped, its helpers perhaps still at work on
// the blocks they took (one such step at a time: the next step or the end settles it).
static StepJob keyed_job;
static PriceRun *keyed_run;
static constexpr double NAP_MS = 1.0;

static void
settle_keyed()
{
    if (keyed_run == nullptr) return;
    pool_wait();
    step_end(keyed_run, &keyed_job);
    keyed_run = nullptr;
}

int
chart_price_step_or_key(PriceRun *run, int threads, int budget)
{
    settle_keyed();
    PoolWaiter nap = pool_waiter();
    if (nap == nullptr) return chart_price_step(run, threads, budget);
    if (run->counts == nullptr || run->done >= run->blocks) return 1;
    if (step_start(run, threads, budget, &keyed_job) == 0) {
        work_blocks(&keyed_job, run->scratch);
        return step_end(run, &keyed_job);
    }
    while (pool_busy())
        if (nap(NAP_MS) != 0) {
            keyed_job.stop.store(1, std::memory_order_relaxed);
            keyed_run = run;
            return 0;
        }
    return step_end(run, &keyed_job);
}

double
chart_price_progress(const PriceRun *run)
{
    if (run->blocks == 0) return 1.0;
    return static_cast<double>(run->done) / run->blocks;
}

// P(K >= seen) from K's mean and sd over reps replications, with a continuity correction,
// and its standard error by the delta method (the sd's own error as for a normal sample).
static void
normal_tail(double mean, double sd, int seen, int reps, double *p_out, double *se_out)
{
    const double z = (seen - 0.5 - mean) / sd;
    *p_out = 1.0 - normal_cdf(z);
    const double density = std::exp(-0.5 * z * z) / std::sqrt(2.0 * M_PI);
    *se_out = density * std::sqrt((1.0 + 0.5 * z * z) / reps);
}

void
chart_price_result(const PriceRun *run, ChartPrice *out)
{
    std::memset(out, 0, sizeof *out);
    for (int j = 0; j < PRICE_SHIFTS; j++) {
        out->shift[j] = PRICE_SHIFT[j];
        out->power[j] = NAN;
    }
    out->false_alarm = out->p = out->se = out->p_se = out->p_far = NAN;
    out->far = run->plan.far;
    out->method = "";
    if (run->counts == nullptr) {
        out->status = FIGURE_TOO_FEW;
        return;
    }
    // Sums in block order; the counts are integers, so any order would give them too.
    int64_t total[SLOTS] = {};
    for (int b = 0; b < run->done; b++)
        for (int k = 0; k < SLOTS; k++)
            total[k] += run->counts[static_cast<long>(b) * SLOTS + k];
    const int reps = run->done * block_reps_of(run);
    out->status = FIGURE_OK;
    out->replications = reps;
    out->method = PRICE_DIRECT;
    if (reps == 0) return;
    const double r = reps;
    out->false_alarm = total[SLOT_ALARM] / r;
    out->se = std::sqrt(out->false_alarm * (1.0 - out->false_alarm) / r);
    for (int j = 0; j < PRICE_SHIFTS; j++)
        out->power[j] = total[SLOT_SHIFT + j] / r;
    out->p = total[SLOT_SEEN] / r;
    out->p_se = std::sqrt(out->p * (1.0 - out->p) / r);
    if (!std::isnan(run->plan.far)) out->p_far = chart_price_p_far(run, run->plan.far);
    const double mean = total[SLOT_SUM] / r;
    const double var = reps > 1 ? (total[SLOT_SUM2] - total[SLOT_SUM] * mean) / (r - 1.0) : 0.0;
    if (run->normal_k && mean >= NORMAL_MIN_MEAN && var > 0.0 && run->plan.seen > 0) {
        normal_tail(mean, std::sqrt(var), run->plan.seen, reps, &out->p, &out->p_se);
        out->method = PRICE_NORMAL_K;
    }
}

double
chart_price_p_far(const PriceRun *run, double far)
{
    if (run->fars == nullptr) return NAN;
    const long reps = static_cast<long>(run->done) * block_reps_of(run);
    if (reps == 0) return NAN;
    long at_least = 0;
    for (long r = 0; r < reps; r++)
        at_least += run->fars[r] >= far;
    return static_cast<double>(at_least) / reps;
}

int
chart_price_alarm(const ChartPrice *price, int seen)
{
    if (seen <= 0 || price == nullptr || price->status != FIGURE_OK || price->replications == 0)
        return 0;
    return price->p < PRICE_ALPHA || price->p_far < PRICE_FAR_ALPHA ? 1 : 0;
}

int
chart_price_far_alarm(const ChartPrice *price, int seen)
{
    return chart_price_alarm(price, seen) && !(price->p < PRICE_ALPHA) ? 1 : 0;
}

void
chart_price_end(PriceRun *run)
{
    if (run == keyed_run) { // its helpers write into counts: they give up their blocks
        keyed_job.abandon.store(1, std::memory_order_relaxed);
        settle_keyed();
    }
    mem_free(run->counts);
    mem_free(run->scratch);
    mem_free(run->fars);
    run->counts = nullptr;
    run->scratch = nullptr;
    run->fars = nullptr;
}

int
chart_price_begin_with(const PricePlan *plan, int replications, int normal_k, PriceRun *run)
{
    return begin_run(plan, nullptr, replications, normal_k, run);
}

int
chart_price_begin_other(const PricePlan *plan, const PriceChart *other, PriceRun *run)
{
    return begin_run(plan, other, replications_for(plan->n), normal_k_for(plan->n), run);
}

int
chart_price(const PricePlan *plan, int threads, ChartPrice *out)
{
    return chart_price_other(plan, nullptr, threads, out);
}

int
chart_price_other(const PricePlan *plan, const PriceChart *other, int threads, ChartPrice *out)
{
    PriceRun run;
    if (begin_run(plan, other, replications_for(plan->n), normal_k_for(plan->n), &run) != 0) {
        std::memset(out, 0, sizeof *out);
        return -1;
    }
    while (chart_price_step(&run, threads, 0) == 0)
        ;
    chart_price_result(&run, out);
    chart_price_end(&run);
    return 0;
}
