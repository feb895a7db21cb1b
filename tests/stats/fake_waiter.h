#pragma once
// A pool waiter for the tests (stats/pool.h), as the browser's threaded build has one:
// each nap of the calling thread sleeps 0.1 ms, and with every > 0 a key is typed after
// every `every` naps; it waits until the test takes it (key back to 0).
#include <atomic>
#include <ctime>

#include "stats/pool.h"

inline std::atomic<int> fake_key;  // 1 while a typed key waits
inline std::atomic<int> fake_naps; // the calling thread's naps so far
inline int fake_every;             // naps between keys; 0: no key

inline int
fake_wait(double ms)
{
    if (ms <= 0 || fake_key.load() != 0) return fake_key.load();
    struct timespec nap = {0, 100000};
    nanosleep(&nap, nullptr);
    if (fake_every > 0 && fake_naps.fetch_add(1) % fake_every == fake_every - 1) fake_key.store(1);
    return fake_key.load();
}

// Installs the waiter with keys every `every` naps, or takes it away (every < 0).
inline void
fake_waiter(int every)
{
    fake_key.store(0);
    fake_naps.store(0);
    fake_every = every;
    pool_set_waiter(every < 0 ? nullptr : fake_wait);
}
