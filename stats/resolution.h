#pragma once
// How finely a sample was read: its distinct values and the step every value is a whole
// multiple of, and whether that rounding is coarse enough to shape the normality test and
// the fits (few distinct values, or a step above a fifth of sigma).
#include <span>

constexpr int RESOLUTION_MAX_DIVISOR = 10;    // the step is tried as the least gap / 1..10
constexpr double RESOLUTION_SIGMA_PART = 0.2; // a step above sigma / 5 is coarse
constexpr int RESOLUTION_DISTINCT_PART = 5;   // fewer than n / 5 distinct values is few

struct Resolution {
    int n;
    int distinct; // distinct values
    int has_step; // 1: every value is v_min + a whole multiple of step
    double step;  // to 6 significant digits (0.01, not 0.00999999999999801); 0 without
    double sigma; // the deviation it was compared with (divisor n - 1)
    int few;      // 1: fewer than n / 5 distinct values (n >= 8)
    int coarse;   // 1: a step above sigma / 5 (n >= 8)
    int rounded;  // few or coarse: the tests and fits react to the rounding
};

// The resolution of the values against sigma (the overall deviation). Values all equal
// or fewer than 8 are never called rounded. Returns 0, or -1 leaving *out alone when
// there is no memory for the sorted copy.
int resolution_of(std::span<const double> values, double sigma, Resolution *out);
