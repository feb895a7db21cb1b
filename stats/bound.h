#pragma once
// Approximate lower confidence bound on Cpm at the desired alpha level, and its report
// section.

void compute_cpm_bound();
// The bound's terms (off_target_sq, eff_dof, chi2_value, cpm_bound) from the current
// inputs, cpm_index and an alpha already kept in [0.01, 0.5]; writes no report and
// leaves sim_bound alone. The simulation refreshes the bound through it.
void bound_refresh();
