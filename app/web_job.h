#pragma once
// Work the page asks of the program's code (the upload's reader, the HTML report of a
// stored file; browser build). The threaded build runs it on a thread of its own, so that
// the page's thread only draws, takes input and serves the file calls of the program
// meanwhile; it awaits the job's done word. Elsewhere the job runs at once.
#include <atomic>
#include <cstdint>

struct WebJob {
    std::atomic<int32_t> done; // 0 while the job runs, then 1; the page waits on it
    bool started;              // set by the first start
    void (*work)(void *ctx);   // the job; it leaves its answer in ctx
    void *ctx;
};

// Whether job still runs from its last start: its inputs are the job's until it is done.
bool web_job_busy(const WebJob *job);
// Starts work(ctx) as job. Returns the word to wait on, or nullptr while the job still
// runs or when no thread could start (the job did not run).
std::atomic<int32_t> *web_job_start(WebJob *job, void (*work)(void *), void *ctx);
