#include "stats/pool.h"

#include <atomic>
#include <cstdio>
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

// Letters from /proc/self/task/*/stat: R running, S sleeping, ...; counts the threads
// other than this one that are not asleep.
static int
threads_awake()
{
    int awake = 0;
    DIR *d = opendir("/proc/self/task");
    if (d == nullptr) return -1;
    while (dirent *e = readdir(d)) {
        if (e->d_name[0] == '.' || atoi(e->d_name) == gettid()) continue;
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
    int awake = -1;
    for (int tries = 0; tries < 100 && awake != 0; tries++) {
        usleep(10000); // a worker just done may still be on its way back to the wait
        awake = threads_awake();
    }
    EXPECT_EQ(awake, 0);
}
