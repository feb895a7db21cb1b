#pragma once
// Worker threads for long computations: started once, asleep on a condition variable
// between jobs, so an idle pool costs no processor time. A job is one task function that
// each of the chosen workers runs once; the task shares out its work itself. A worker's
// stack is 2 MiB.
#include <atomic>

using PoolTask = void (*)(void *ctx);

// Starts workers until there are `workers` of them (never stops any). Returns how many
// there are, fewer when the system refuses a thread.
int pool_start(int workers);
// Wakes the first `helpers` workers (at most as many as there are) to run task(ctx), and
// returns at once; the caller works alongside them. Returns how many were woken.
int pool_run(PoolTask task, void *ctx, int helpers);
// Returns when every worker woken by the last pool_run has returned from its task.
void pool_wait();
// 1 while a worker woken by the last pool_run has not returned from its task, else 0.
int pool_busy();

// How a computation's calling thread may wait while its helpers work, where a key must
// reach it at once (the browser's threaded build): waiter(ms) sleeps up to ms, less when
// a key comes, and returns 1 when a key is waiting, else 0. With one set, that thread
// works no block beside its helpers: a thread that computes waits its turn for a core on
// a loaded machine, one that sleeps is woken by the key at once. nullptr (the start-up
// value) has it work beside them.
// waiter(0) only looks, from any thread.
using PoolWaiter = int (*)(double ms);
void pool_set_waiter(PoolWaiter waiter);
PoolWaiter pool_waiter();
// For a helper, between two pieces of its work: while a key waits for the calling thread,
// naps, leaving the cores to it (it answers the key sooner on a loaded machine); returns
// once none waits, *stop reads non-zero or 4 ms have passed; at once without a waiter or
// on a thread not of the pool.
void pool_step_aside(const std::atomic<int> *stop);
