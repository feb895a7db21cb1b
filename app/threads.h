#pragma once
// How many threads the simulation may use: every online core, or what ZORVIK_THREADS
// says (1 keeps the one-draw-at-a-time loop).

// From the variable's value (or nullptr when unset) and the online core count: a whole
// number from 1 to 256 is taken as it is; anything else gives the core count, at least 1.
int threads_wanted(const char *value, long online);
