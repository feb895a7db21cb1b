#include "stats/parallel.h"

#include <atomic>

#include "stats/pool.h"

static constexpr int CHUNK = 10;       // replications per published count
static constexpr int MAX_REPS = 32760; // the 16-bit counter's last multiple of 10
static constexpr int MAX_CHUNKS = MAX_REPS / CHUNK;
// Deviates a thread generates at a time: 10 replications of n up to 3276, fewer
// replications of larger n, one of the largest (32767).
static constexpr int BATCH = 32768;
// A block holds whole chunks of 10 replications: a run is cut into about 4 blocks per
// thread, so that threads finishing at different times still share it out evenly, but
// a block stays between these many deviates, large enough that its jump and hand-over
// cost nothing much, small enough that a stop wastes little.
static constexpr long BLOCK_MIN_DEVIATES = 2000;
static constexpr long BLOCK_MAX_DEVIATES = 20000;
static constexpr int BLOCKS_PER_THREAD = 4;
// Below this many deviates in a run, waking workers costs more than they save.
static constexpr long PARALLEL_MIN_DEVIATES = 20000;

namespace {
// The run in progress, shared by the calling thread and its helpers. Written by the
// calling thread before the helpers are woken and while none is left over from an
// earlier run, read-only while they run, except for the counters below.
struct Job {
    SimPlan plan;
    DeviateState start; // seeded, at the run's first deviate
    int total_reps;
    int block_reps; // a multiple of CHUNK
    int blocks;
    std::atomic<int> next_block;             // the next block nobody has taken
    std::atomic<int> cancel;                 // 1 once no more counts are wanted
    std::atomic<int> block_done[MAX_CHUNKS]; // 1 once the block's chunk counts are in
    uint8_t chunk_below[MAX_CHUNKS];         // per 10 replications, by the block's taker
};
} // namespace

static Job job;
// The calling thread's own counts of blocks it worked out beside their helper.
static uint8_t caller_below[MAX_CHUNKS];

// Replications of block b into below[] (indexed by chunk), giving up at a chunk boundary
// as soon as *give_up reads non-zero. Returns 1 when the block is complete. dev holds
// BATCH deviates.
static int
run_block(int b, double *dev, uint8_t *below, const std::atomic<int> *give_up)
{
    const int n = job.plan.n;
    const int first = b * job.block_reps;
    int last = first + job.block_reps;
    if (last > job.total_reps) last = job.total_reps;

    DeviateState g = job.start;
    int16_t seed = 1; // the start state is seeded already
    jump_normals(&g, &seed, static_cast<uint64_t>(first) * n);
    const int per_batch = BATCH / n < CHUNK ? BATCH / n : CHUNK;
    for (int r = first; r < last; r += CHUNK) {
        pool_step_aside(give_up);
        if (give_up->load(std::memory_order_acquire) != 0) return 0;
        int count = 0;
        for (int done = 0; done < CHUNK; done += per_batch) {
            int reps = CHUNK - done < per_batch ? CHUNK - done : per_batch;
            batch_normals(&g, dev, reps * n);
            count += batch_count_below(&job.plan, dev, reps);
        }
        below[r / CHUNK] = static_cast<uint8_t>(count);
    }
    return 1;
}

// Takes the next block nobody has and works it out; returns 0 when none is left.
static int
take_block(double *dev)
{
    int b = job.next_block.fetch_add(1, std::memory_order_relaxed);
    if (b >= job.blocks) return 0;
    if (run_block(b, dev, job.chunk_below, &job.cancel))
        job.block_done[b].store(1, std::memory_order_release);
    return 1;
}

// A helper's share: blocks in the order they are taken, until none is left.
static void
helper_task(void *)
{
    double dev[BATCH]; // 256 KiB of the worker's 2 MiB stack
    while (job.cancel.load(std::memory_order_relaxed) == 0 && take_block(dev))
        ;
}

// The counts of block k, indexed by chunk, for the calling thread to publish. It takes
// blocks of its own while any are left, up to LATE_BLOCKS of them: a helper on its core
// finishes a block in about the time the caller takes for one. After that, rather than
// wait for block k's helper (which another process may keep off its core, holding back
// every tick and so the key that would stop the run), it works the block out too and
// keeps whichever result is ready first: both are the same numbers.
// With a pool waiter (stats/pool.h) and helpers at work, the calling thread works no
// block: it sleeps until block k's counts are in, and returns nullptr as soon as a key is
// waiting (once it has given counts: the tick is asked again with them, and stops the run
// there), so that on a loaded machine the key need not wait for a core to come free.
static constexpr int LATE_BLOCKS = 2;
static constexpr double NAP_MS = 1.0;
static PoolWaiter napper; // the pool's waiter while helpers work this run, else nullptr
static const uint8_t *
await_block(int k, double *dev, int counted)
{
    for (int own = 0; job.block_done[k].load(std::memory_order_acquire) == 0; own++) {
        if (napper != nullptr) {
            if (napper(NAP_MS) == 0) continue;
            if (counted) return nullptr;
        } else if (own < LATE_BLOCKS && take_block(dev)) {
            continue;
        }
        // Given up as soon as the helper's counts are in.
        if (run_block(k, dev, caller_below, &job.block_done[k])) return caller_below;
    }
    return job.chunk_below;
}

void
parallel_simulate(const SimPlan *plan, int16_t total_reps, int threads, int16_t *seed,
                  DeviateState *g, ParallelTick tick, void *ctx, int16_t *reps_out,
                  int16_t *below_out)
{
    // A helper may still be finishing a chunk of the last run, which did not wait for
    // work it no longer needed; the job record is rewritten only once it is done.
    pool_wait();

    // Seeding now rather than at the first uniform changes nothing: a run draws at
    // least 20 deviates, so the loop seeds within it, and a waiting spare is untouched.
    DeviateState start = *g;
    uniform_seed(&start, seed);

    const int n = plan->n;
    int total = total_reps > MAX_REPS ? MAX_REPS : total_reps;
    long block_deviates = static_cast<long>(total) * n / (BLOCKS_PER_THREAD * threads);
    if (block_deviates < BLOCK_MIN_DEVIATES) block_deviates = BLOCK_MIN_DEVIATES;
    if (block_deviates > BLOCK_MAX_DEVIATES) block_deviates = BLOCK_MAX_DEVIATES;
    int block_reps = static_cast<int>((block_deviates / n + CHUNK - 1) / CHUNK * CHUNK);
    if (block_reps < CHUNK) block_reps = CHUNK;
    int blocks = (total + block_reps - 1) / block_reps;

    job.plan = *plan;
    job.start = start;
    job.total_reps = total;
    job.block_reps = block_reps;
    job.blocks = blocks;
    job.next_block.store(0, std::memory_order_relaxed);
    job.cancel.store(0, std::memory_order_relaxed);
    for (int b = 0; b < blocks; b++)
        job.block_done[b].store(0, std::memory_order_relaxed);

    int helpers = threads - 1;
    if (static_cast<long>(total) * n < PARALLEL_MIN_DEVIATES) helpers = 0;
    if (helpers > blocks - 1) helpers = blocks - 1;
    if (helpers > 0) {
        pool_start(helpers);
        helpers = pool_run(helper_task, nullptr, helpers);
    }
    napper = helpers > 0 ? pool_waiter() : nullptr;

    static double dev[BATCH]; // only the calling thread uses this one
    int16_t reps = 0;
    int16_t below = 0;
    bool stopped = false;
    // Blocks finish in any order; their counts go out in block order, chunk by chunk, so
    // every tick sees exactly the loop's running counts.
    for (int k = 0; k < blocks && !stopped; k++) {
        const uint8_t *counts = await_block(k, dev, reps > 0);
        if (counts == nullptr) { // a key while block k is worked: the counts so far
            stopped = tick(reps, below, 0, ctx) != 0;
            k--;
            continue;
        }
        int first = k * block_reps;
        int last = first + block_reps < total ? first + block_reps : total;
        for (int r = first; r < last; r += CHUNK) {
            reps = static_cast<int16_t>(reps + CHUNK);
            below = static_cast<int16_t>(below + counts[r / CHUNK]);
            if (tick(reps, below, reps >= total ? 1 : 0, ctx) != 0) {
                stopped = true;
                break;
            }
        }
    }
    // Helpers still at work stop at their next chunk; the next run waits for them.
    job.cancel.store(1, std::memory_order_release);

    // The generator goes on from where the loop would have left it: the start jumped by
    // the deviates of the replications counted, whatever the blocks drew past them.
    jump_normals(&start, seed, static_cast<uint64_t>(reps) * n);
    *g = start;
    *reps_out = reps;
    *below_out = below;
}
