#pragma once
// A fixed seed for the worksheet's simulation from ZORVIK_SEED, so that a run can be
// repeated (and the browser build's run held against the terminal build's).
#include <cstdint>

// From the variable's value (or nullptr when unset): a whole number from -32768 to -1 is
// the seed word every run starts from, and 1 is returned; anything else returns 0 (the
// clock's seed stays).
int seed_wanted(const char *value, int16_t *seed_out);
// Every simulation from now on starts from the seed word seed.
void seed_fix(int16_t seed);
