#pragma once
// Worker threads for long computations: started once, asleep on a condition variable
// between jobs, so an idle pool costs no processor time. A job is one task function that
// each of the chosen workers runs once; the task shares out its work itself. A worker's
// stack is 2 MiB.
using PoolTask = void (*)(void *ctx);

// Starts workers until there are `workers` of them (never stops any). Returns how many
// there are, fewer when the system refuses a thread.
int pool_start(int workers);
// Wakes the first `helpers` workers (at most as many as there are) to run task(ctx), and
// returns at once; the caller works alongside them. Returns how many were woken.
int pool_run(PoolTask task, void *ctx, int helpers);
// Returns when every worker woken by the last pool_run has returned from its task.
void pool_wait();
