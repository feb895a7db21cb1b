// Work the page asks for, on a thread of its own in the threaded build (app/web_job.h).
#include "app/web_job.h"

#ifdef __EMSCRIPTEN_PTHREADS__
#include <emscripten/threading.h>
#include <pthread.h>
#endif

static void *
job_thread(void *arg)
{
    WebJob *job = static_cast<WebJob *>(arg);
    job->work(job->ctx);
    job->done.store(1, std::memory_order_release);
#ifdef __EMSCRIPTEN_PTHREADS__
    emscripten_futex_wake(&job->done, INT32_MAX);
#endif
    return nullptr;
}

bool
web_job_busy(const WebJob *job)
{
    return job->started && job->done.load(std::memory_order_acquire) == 0;
}

std::atomic<int32_t> *
web_job_start(WebJob *job, void (*work)(void *), void *ctx)
{
    if (web_job_busy(job)) return nullptr;
    job->started = true;
    job->work = work;
    job->ctx = ctx;
    job->done.store(0, std::memory_order_relaxed);
#ifdef __EMSCRIPTEN_PTHREADS__
    // Detached: the thread's worker goes back to the pool when the job is done.
    pthread_t t;
    if (pthread_create(&t, nullptr, job_thread, job) != 0) {
        job->done.store(1, std::memory_order_release);
        return nullptr;
    }
    pthread_detach(t);
#else
    job_thread(job);
#endif
    return &job->done;
}
