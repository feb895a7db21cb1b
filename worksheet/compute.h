#pragma once
// The worksheet's computations: the statistics on the run state's inputs, with what goes
// around them on the screen, the keyboard and the report.
#include <cstdint>

#include "stats/deviate.h"

// Cp, Cpk and Cpm from the inputs, after their repairs. Withdraws the bound, blanks its
// two displays and drops any type-ahead first.
void compute_indices();
// Clamps alpha, computes the bound, offers it as the value the simulation tests, and
// appends the bound section to the report when one is open.
void compute_cpm_bound();
// The Monte-Carlo run on sim_bound: repairs the inputs, refreshes the bound, shows the
// counters every 10 replications (a key stops the run there) and writes the simulation
// section to the report when one is open.
void simulate_cpm_bound();

// Called every 10 replications; the worksheet installs its progress display.
using SimProgressHook = void (*)();
void simulate_set_progress_hook(SimProgressHook hook);

// Where a run takes its seed word; the program keeps time_seed. Tests install a fixed
// seed; nullptr restores time_seed.
using SeedSource = int16_t (*)();
void simulate_set_seed_source(SeedSource src);

// The worksheet's generator: it carries on from run to run (a waiting spare deviate
// survives a re-seed). Zeroed, it is the generator of a fresh process.
extern DeviateState sim_deviates;
