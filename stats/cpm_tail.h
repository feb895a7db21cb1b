#pragma once
// The exact chance that a sample's Cpm estimate falls below a bound: what the Monte-Carlo
// run estimates, computed from the non-central chi-square distribution instead, so the
// observed fraction can be held against it. Pure: numbers in, a number out.

// Largest non-centrality n d^2 handed to the distribution; beyond it the evaluation is
// refused (it would no longer end in reasonable time or give a finite answer).
constexpr double CPM_TAIL_MAX_NONCENTRALITY = 1.0e9;

// P(Cpm_hat < bound) for a sample of n from a normal process (mean, sigma), Cpm_hat the
// worksheet's estimate tolerance / (6 sqrt((xbar - T)^2 + s^2)) with divisor n.
// Returns 0 with the probability in *p_out, or -1 (leaving *p_out alone) when the inputs
// allow no answer.
int cpm_tail_below(int n, double mean, double target, double sigma, double tolerance,
                   double bound, double *p_out);
