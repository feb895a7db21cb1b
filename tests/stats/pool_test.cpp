#include "stats/pool.h"

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <unistd.h>

#include <gtest/gtest.h>

static void
count_run(void *ctx)
{
    static_cast<std::atomic<int> *>(ctx)->fetch_add(1);
}

// Each job runs exactly once on each worker woken for it, never on the others, and
// pool_wait returns only once they have all finished; jobs follow each other at once.
TEST(Pool, EachHelperRunsEachJobOnce)
{
    ASSERT_GE(pool_start(5), 5);
    static constexpr int helper_counts[] = {1, 3, 5, 0, 2};
    for (int round = 0; round < 200; round++) {
        int helpers = helper_counts[round % 5];
        std::atomic<int> runs{0};
        ASSERT_EQ(pool_run(count_run, &runs, helpers), helpers);
        pool_wait();
        ASSERT_EQ(runs.load(), helpers) << "round " << round;
    }
}

// Whether thread `tid` of this process is one of the pool's workers, by its name.
static bool
is_worker(const char *tid)
{
    char path[300];
    std::snprintf(path, sizeof path, "/proc/self/task/%s/comm", tid);
    FILE *f = std::fopen(path, "r");
    if (f == nullptr) return false;
    char name[32] = "";
    bool worker =
        std::fgets(name, sizeof name, f) != nullptr && std::strcmp(name, "zorvik-pool\n") == 0;
    std::fclose(f);
    return worker;
}

// Letters from /proc/self/task/*/stat: R running, S sleeping, ...; counts the workers
// that are not asleep, and all of them into *workers_out.
static int
threads_awake(int *workers_out)
{
    int awake = 0;
    *workers_out = 0;
    DIR *d = opendir("/proc/self/task");
    if (d == nullptr) return -1;
    while (dirent *e = readdir(d)) {
        if (e->d_name[0] == '.' || !is_worker(e->d_name)) continue;
        ++*workers_out;
        char path[300];
        std::snprintf(path, sizeof path, "/proc/self/task/%s/stat", e->d_name);
        FILE *f = std::fopen(path, "r");
        if (f == nullptr) continue;
        char state = '?';
        if (std::fscanf(f, "%*d (%*[^)]) %c", &state) != 1) state = '?';
        std::fclose(f);
        if (state != 'S') awake++;
    }
    closedir(d);
    return awake;
}

// Between jobs every worker sleeps on its condition variable: an idle pool costs nothing.
TEST(Pool, IdleWorkersSleep)
{
    pool_start(4);
    std::atomic<int> runs{0};
    pool_run(count_run, &runs, 4);
    pool_wait();
    int awake = -1, workers = 0;
    for (int tries = 0; tries < 100 && awake != 0; tries++) {
        usleep(10000); // a worker just done may still be on its way back to the wait
        awake = threads_awake(&workers);
    }
    EXPECT_GE(workers, 4);
    EXPECT_EQ(awake, 0);
}

// The blocked-signal mask of every worker, from /proc/self/task/*/status; returns how
// many workers it read.
static int
worker_masks(unsigned long long *masks, int max)
{
    int count = 0;
    DIR *d = opendir("/proc/self/task");
    if (d == nullptr) return 0;
    while (dirent *e = readdir(d)) {
        if (e->d_name[0] == '.' || !is_worker(e->d_name) || count == max) continue;
        char path[300];
        std::snprintf(path, sizeof path, "/proc/self/task/%s/status", e->d_name);
        FILE *f = std::fopen(path, "r");
        if (f == nullptr) continue;
        char line[256];
        while (std::fgets(line, sizeof line, f) != nullptr)
            if (std::strncmp(line, "SigBlk:", 7) == 0)
                masks[count++] = std::strtoull(line + 7, nullptr, 16);
        std::fclose(f);
    }
    closedir(d);
    return count;
}

// Ctrl-C, job control, resizes and termination go to the main thread, whose handlers
// deal with the terminal; a worker's own fault keeps its signal open, so that the fatal
// signal handler still runs for it.
TEST(Pool, WorkersLeaveSignalsToTheMainThread)
{
    int workers = pool_start(3);
    ASSERT_GE(workers, 3);
    // A job on every worker first: a thread just created has all signals blocked until
    // its start-up sets the mask it inherits.
    std::atomic<int> runs{0};
    pool_run(count_run, &runs, workers);
    pool_wait();
    unsigned long long masks[300];
    int count = worker_masks(masks, 300);
    ASSERT_GE(count, 3);
    static constexpr int for_main[] = {SIGINT,  SIGTERM, SIGHUP,  SIGWINCH,
                                       SIGTSTP, SIGCONT, SIGXFSZ, SIGCHLD};
    static constexpr int own[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
    for (int i = 0; i < count; i++) {
        SCOPED_TRACE(testing::Message() << "thread " << i << ", SigBlk " << std::hex << masks[i]);
        for (int sig : for_main)
            EXPECT_TRUE(masks[i] >> (sig - 1) & 1) << "signal " << std::dec << sig;
        for (int sig : own)
            EXPECT_FALSE(masks[i] >> (sig - 1) & 1) << "signal " << std::dec << sig;
    }
}
