#pragma once
// How often the worksheet's approximate lower bound on Cpm really lies at or below the
// true Cpm, for a process that is exactly normal: the true confidence of the bound, by
// numerical integration over the two independent parts of a sample.
#include "stats/indices.h"

// P(L <= Cpm) for samples of p->n from a normal process (p->mean, p->sigma), L the bound
// the worksheet computes from a sample's mean and divisor-n deviation at the clamped
// alpha, Cpm the process's own. *p must be repaired as capability_indices leaves it.
// Returns 0 with the probability in *conf_out, or -1 leaving it alone when the inputs
// allow no answer (not finite, or n d^2 beyond CONFIDENCE_MAX_NONCENTRALITY).
int confidence_of_bound(const Process *p, double tolerance, double alpha, double *conf_out);

constexpr double CONFIDENCE_MAX_NONCENTRALITY = 1.0e9;
