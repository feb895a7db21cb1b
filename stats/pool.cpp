#include "stats/pool.h"

#include <csignal>
#include <cstdint>
#include <ctime>
#include <pthread.h>

static constexpr int MAX_WORKERS = 256;
// A worker's stack, whatever the stack limit says: a task may keep 256 KiB of its own.
static constexpr size_t WORKER_STACK = 2u << 20;

// Plain pthread objects, never destroyed: at exit the workers are still waiting on them.
static pthread_mutex_t lock = PTHREAD_MUTEX_INITIALIZER;
static pthread_cond_t idle_cond = PTHREAD_COND_INITIALIZER; // a worker finished its task
static pthread_cond_t work_cond[MAX_WORKERS]; // one per worker: a job for it was posted
static uint64_t born_after[MAX_WORKERS];      // job_number when each worker was started
static int started;                           // workers running; each keeps its index
static uint64_t job_number; // counts posted jobs; a worker runs each one at most once
static PoolTask job_task;   // the posted job
static void *job_ctx;
static int job_helpers;    // workers with an index below this run the posted job
static int job_unfinished; // of those, how many have not yet returned from it
static PoolWaiter waiter;  // set between jobs (at start-up in the program)
static thread_local bool pool_worker; // this thread is one of the pool's

static void *
worker_main(void *arg)
{
    const int index = static_cast<int>(reinterpret_cast<intptr_t>(arg));
    pool_worker = true;
    pthread_mutex_lock(&lock);
    uint64_t seen = born_after[index]; // jobs posted since the start are still for it
    for (;;) {
        // Only the workers a job needs are woken: a two-thread run leaves the rest asleep.
        while (job_number == seen || index >= job_helpers)
            pthread_cond_wait(&work_cond[index], &lock);
        seen = job_number;
        PoolTask task = job_task;
        void *ctx = job_ctx;
        pthread_mutex_unlock(&lock);
        task(ctx);
        pthread_mutex_lock(&lock);
        if (--job_unfinished == 0) pthread_cond_broadcast(&idle_cond);
    }
    return nullptr;
}

int
pool_start(int workers)
{
    if (workers > MAX_WORKERS) workers = MAX_WORKERS;
    pthread_mutex_lock(&lock);
    if (started < workers) {
        // Signals stay with the main thread, whose handlers restore the terminal and
        // ask about Ctrl-C: workers start with them blocked. A fault is the faulting
        // thread's own signal, and a blocked one would kill the process without those
        // handlers, so the fault signals stay open.
        sigset_t all, old;
        sigfillset(&all);
        static constexpr int FAULTS[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP, SIGSYS};
        for (int sig : FAULTS)
            sigdelset(&all, sig);
        pthread_sigmask(SIG_SETMASK, &all, &old);
        pthread_attr_t attr;
        pthread_attr_init(&attr);
        pthread_attr_setstacksize(&attr, WORKER_STACK);
        while (started < workers) {
            pthread_t t;
            void *arg = reinterpret_cast<void *>(static_cast<intptr_t>(started));
            born_after[started] = job_number;
            pthread_cond_init(&work_cond[started], nullptr);
            if (pthread_create(&t, &attr, worker_main, arg) != 0) break;
            pthread_setname_np(t, "zorvik-pool"); // so top -H and the tests know it
            pthread_detach(t);
            started++;
        }
        pthread_attr_destroy(&attr);
        pthread_sigmask(SIG_SETMASK, &old, nullptr);
    }
    int n = started;
    pthread_mutex_unlock(&lock);
    return n;
}

int
pool_run(PoolTask task, void *ctx, int helpers)
{
    pthread_mutex_lock(&lock);
    while (job_unfinished > 0)
        pthread_cond_wait(&idle_cond, &lock);
    if (helpers > started) helpers = started;
    if (helpers < 0) helpers = 0;
    if (helpers > 0) {
        job_task = task;
        job_ctx = ctx;
        job_helpers = helpers;
        job_unfinished = helpers;
        job_number++;
    }
    pthread_mutex_unlock(&lock);
    // Woken after the unlock, the workers do not queue up on the lock behind the caller.
    for (int i = 0; i < helpers; i++)
        pthread_cond_signal(&work_cond[i]);
    return helpers;
}

// Workers still finishing a job look at the waiter: it changes once they are done.
void
pool_set_waiter(PoolWaiter w)
{
    pool_wait();
    pthread_mutex_lock(&lock);
    waiter = w;
    pthread_mutex_unlock(&lock);
}

PoolWaiter
pool_waiter()
{
    return waiter;
}

// Naps of 0.5 ms, at most STEP_ASIDE_NAPS of them at a time: a key left untaken (its
// program thread blocked on the pool itself) only slows the workers down.
static constexpr int STEP_ASIDE_NAPS = 8;

void
pool_step_aside(const std::atomic<int> *stop)
{
    if (waiter == nullptr || !pool_worker) return;
    for (int naps = 0; naps < STEP_ASIDE_NAPS && stop->load(std::memory_order_relaxed) == 0 &&
                       waiter(0) == 1;
         naps++) {
        struct timespec nap = {0, 500000};
        nanosleep(&nap, nullptr);
    }
}

int
pool_busy()
{
    pthread_mutex_lock(&lock);
    int busy = job_unfinished > 0 ? 1 : 0;
    pthread_mutex_unlock(&lock);
    return busy;
}

void
pool_wait()
{
    pthread_mutex_lock(&lock);
    while (job_unfinished > 0)
        pthread_cond_wait(&idle_cond, &lock);
    pthread_mutex_unlock(&lock);
}
