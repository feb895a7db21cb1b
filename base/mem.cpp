/*
 * Each allocator asks the hook first and counts a block only once the C library has delivered it,
 * so a failed request leaves the count unchanged. Freeing takes the block off again, so blocks
 * must come from here and return here.
 */
#include "base/mem.h"

#include <atomic>
#include <cstdlib>

// Not atomic: set it while no other thread allocates.
static MemRefuseHook refuse_hook;        // or nullptr: nothing is refused
static std::atomic<long> live_blocks{0}; // relaxed: a count, never a lock

void
mem_set_refuse_hook(MemRefuseHook hook)
{
    refuse_hook = hook;
}

void *
mem_malloc(size_t size)
{
    if (refuse_hook != nullptr && refuse_hook(size)) return nullptr;
    void *p = std::malloc(size);
    if (p != nullptr) live_blocks.fetch_add(1, std::memory_order_relaxed);
    return p;
}

void *
mem_calloc(size_t count, size_t size)
{
    if (refuse_hook != nullptr && refuse_hook(count * size)) return nullptr;
    void *p = std::calloc(count, size);
    if (p != nullptr) live_blocks.fetch_add(1, std::memory_order_relaxed);
    return p;
}

void *
mem_realloc(void *p, size_t size)
{
    if (refuse_hook != nullptr && refuse_hook(size)) return nullptr;
    void *q = std::realloc(p, size);
    // Resizing an existing block leaves the count alone.
    if (q != nullptr && p == nullptr) live_blocks.fetch_add(1, std::memory_order_relaxed);
    return q;
}

void
mem_free(void *p)
{
    if (p == nullptr) return;
    live_blocks.fetch_sub(1, std::memory_order_relaxed);
    std::free(p);
}

long
mem_live_blocks()
{
    return live_blocks.load(std::memory_order_relaxed);
}
