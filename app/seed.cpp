/*
 * Checks a text value as a seed word and makes the simulation draw its seed from a function
 * returning that word.
 */
#include "app/seed.h"

#include <cerrno>
#include <cstdlib>

#include "worksheet/compute.h"

static int16_t fixed_word;

static int16_t
fixed_seed()
{
    return fixed_word;
}

int
seed_wanted(const char *value, int16_t *seed_out)
{
    if (value == nullptr || *value == '\0') return 0;
    char *end = nullptr;
    errno = 0;
    long n = std::strtol(value, &end, 10);
    // The range keeps the int16_t cast exact; "-5x" fails at the x.
    if (errno != 0 || *end != '\0' || n < -32768 || n > -1) return 0;
    *seed_out = static_cast<int16_t>(n);
    return 1;
}

void
seed_fix(int16_t seed)
{
    fixed_word = seed;
    simulate_set_seed_source(fixed_seed);
}
