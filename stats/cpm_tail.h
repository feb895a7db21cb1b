#pragma once
// The exact chance that a sample's Cpm estimate falls below a bound: what the Monte-Carlo
// run estimates, computed from the non-central chi-square distribution instead, so the
// observed fraction can be held against it. Pure: numbers in, a number out.
#include "stats/indices.h"

// Largest non-centrality n d^2 handed to the distribution; beyond it the evaluation is
// refused (it would no longer end in reasonable time or give a finite answer).
constexpr double CPM_TAIL_MAX_NONCENTRALITY = 1.0e9;

// P(Cpm_hat < bound) for a sample of p->n from a normal process (p->mean, p->sigma),
// Cpm_hat the estimate tolerance / (6 sqrt((xbar - T)^2 + s^2)) with divisor n, as the
// simulation makes it; the limits are not read. Returns 0 with the probability in
// *p_out, or -1 (leaving *p_out alone) when the inputs allow no answer. Never ends the
// program and reports nothing: a caller shows the figure or says it has none.
int cpm_tail_below(const Process *p, double tolerance, double bound, double *p_out);
