#pragma once
// The program's own heap allocations go through here, so that a test can refuse any one
// of them and walk every refusal path the screens have. The program never refuses: with
// no hook installed these are plain malloc, calloc and free.
#include <cstddef>

// Asked before each allocation; returning true refuses it (nullptr comes back).
using MemRefuseHook = bool (*)(size_t size);
// nullptr puts the default back: nothing refused.
void mem_set_refuse_hook(MemRefuseHook hook);

void *mem_malloc(size_t size);
void *mem_calloc(size_t count, size_t size);
// Like realloc: a block of size bytes holding what p held (p may be nullptr); nullptr,
// with p untouched, when refused or out of memory.
void *mem_realloc(void *p, size_t size);
// Gives back a block of mem_malloc or mem_calloc; nullptr is allowed.
void mem_free(void *p);

// Blocks handed out and not given back yet: a leak shows as a count that grows.
long mem_live_blocks();
