#pragma once
// Monte-Carlo significance of sim_bound as a lower bound on Cpm: normal subsamples of
// the process, their Cpm estimates, the fraction below the bound, shown live through a
// progress hook and stopped by a key.
#include <cstdint>

// Called every 10 replications; the worksheet installs its progress display.
using SimProgressHook = void (*)();
void simulate_set_progress_hook(SimProgressHook hook);

// Where a run takes its seed word; the program keeps time_seed. Tests install a fixed
// seed; nullptr restores time_seed.
using SeedSource = int16_t (*)();
void simulate_set_seed_source(SeedSource src);

void simulate_cpm_bound();
