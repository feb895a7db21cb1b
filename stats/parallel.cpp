#include "stats/parallel.h"

#include <atomic>
#include <pthread.h>

#include "stats/pool.h"

static constexpr int CHUNK = 10;        // replications per published count
static constexpr int MAX_REPS = 32760;  // the 16-bit counter's last multiple of 10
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
// calling thread before the helpers are woken, read-only while they run, except for the
// counters below.
struct Job {
    SimPlan plan;
    DeviateState start; // seeded, at the run's first deviate
    int total_reps;
    int block_reps;     // a multiple of CHUNK
    int blocks;
    std::atomic<int> next_block;              // the next block nobody has taken
    std::atomic<int> cancel;                  // 1 once the counts past a stop are not wanted
    std::atomic<uint8_t> block_done[MAX_CHUNKS]; // 1 once the block's chunk counts are in
    uint8_t chunk_below[MAX_CHUNKS];          // per 10 replications, written by its block
    int caller_waiting;                       // under done_lock: the caller sleeps on done_cond
};
} // namespace

static Job job;
static pthread_mutex_t done_lock = PTHREAD_MUTEX_INITIALIZER;
static pthread_cond_t done_cond = PTHREAD_COND_INITIALIZER;

// Replications of block b into its chunk counts; gives up at a chunk boundary once the
// run is cancelled. dev holds BATCH deviates.
static void
run_block(int b, double *dev)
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
        if (job.cancel.load(std::memory_order_relaxed) != 0) return;
        int below = 0;
        for (int done = 0; done < CHUNK; done += per_batch) {
            int reps = CHUNK - done < per_batch ? CHUNK - done : per_batch;
            batch_normals(&g, dev, reps * n);
            below += batch_count_below(&job.plan, dev, reps);
        }
        job.chunk_below[r / CHUNK] = static_cast<uint8_t>(below);
    }
    job.block_done[b].store(1, std::memory_order_release);
    pthread_mutex_lock(&done_lock);
    if (job.caller_waiting) pthread_cond_signal(&done_cond);
    pthread_mutex_unlock(&done_lock);
}

// A helper's share: blocks in the order they are taken, until none is left.
static void
helper_task(void *)
{
    double dev[BATCH]; // 256 KiB of the worker's 2 MiB stack
    for (;;) {
        if (job.cancel.load(std::memory_order_relaxed) != 0) return;
        int b = job.next_block.fetch_add(1, std::memory_order_relaxed);
        if (b >= job.blocks) return;
        run_block(b, dev);
    }
}

// The calling thread's wait for block k, doing blocks of its own while any are left.
static void
await_block(int k, double *dev)
{
    while (job.block_done[k].load(std::memory_order_acquire) == 0) {
        int b = job.next_block.fetch_add(1, std::memory_order_relaxed);
        if (b < job.blocks) {
            run_block(b, dev);
            continue;
        }
        pthread_mutex_lock(&done_lock);
        job.caller_waiting = 1;
        while (job.block_done[k].load(std::memory_order_acquire) == 0)
            pthread_cond_wait(&done_cond, &done_lock);
        job.caller_waiting = 0;
        pthread_mutex_unlock(&done_lock);
    }
}

void
parallel_simulate(const SimPlan *plan, int16_t total_reps, int threads, int16_t *seed,
                  DeviateState *g, ParallelTick tick, void *ctx, int16_t *reps_out,
                  int16_t *below_out)
{
    // Seeding now rather than at the first uniform changes nothing: a run draws at
    // least 20 deviates, so the loop seeds within it, and a waiting spare is untouched.
    DeviateState start = *g;
    batch_seed(&start, seed);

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
    job.caller_waiting = 0;

    int helpers = threads - 1;
    if (static_cast<long>(total) * n < PARALLEL_MIN_DEVIATES) helpers = 0;
    if (helpers > blocks - 1) helpers = blocks - 1;
    if (helpers > 0) {
        pool_start(helpers);
        pool_run(helper_task, nullptr, helpers);
    }

    static double dev[BATCH]; // only the calling thread uses this one
    int16_t reps = 0;
    int16_t below = 0;
    bool stopped = false;
    // Blocks finish in any order; their counts go out in block order, chunk by chunk, so
    // every tick sees exactly the loop's running counts.
    for (int k = 0; k < blocks && !stopped; k++) {
        await_block(k, dev);
        int first = k * block_reps;
        int last = first + block_reps < total ? first + block_reps : total;
        for (int r = first; r < last; r += CHUNK) {
            reps = static_cast<int16_t>(reps + CHUNK);
            below = static_cast<int16_t>(below + job.chunk_below[r / CHUNK]);
            if (tick(reps, below, reps >= total ? 1 : 0, ctx) != 0) {
                stopped = true;
                break;
            }
        }
    }
    job.cancel.store(1, std::memory_order_relaxed);
    if (helpers > 0) pool_wait();

    // The generator goes on from where the loop would have left it: the start jumped by
    // the deviates of the replications counted, whatever the blocks drew past them.
    jump_normals(&start, seed, static_cast<uint64_t>(reps) * n);
    *g = start;
    *reps_out = reps;
    *below_out = below;
}
