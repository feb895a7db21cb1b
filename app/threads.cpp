/*
 * Clamps the core count first, so every rejected text falls back to the same value.
 */
#include "app/threads.h"

#include <cerrno>
#include <cstdlib>

static constexpr long MAX_THREADS = 256;

int
threads_wanted(const char *value, long online)
{
    long cores = online < 1 ? 1 : online > MAX_THREADS ? MAX_THREADS : online;
    if (value == nullptr || *value == '\0') return static_cast<int>(cores);
    char *end = nullptr;
    // strtol reports overflow through errno, which it never clears itself.
    errno = 0;
    long n = std::strtol(value, &end, 10);
    if (errno != 0 || *end != '\0' || n < 1 || n > MAX_THREADS) return static_cast<int>(cores);
    return static_cast<int>(n);
}
