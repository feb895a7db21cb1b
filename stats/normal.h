#pragma once
// The standard normal distribution as the figures, the non-normal fits and their tests of
// normality use it: Phi, ln Phi, the quantile, and the Anderson-Darling A^2 of ordered
// values against a normal and its adjusted A*^2. Pure: numbers in, a number out.

// Phi(z), the standard normal distribution function.
double normal_cdf(double z);

// ln Phi(z), finite where Phi(z) underflows.
double normal_log_cdf(double z);

// z(p), the standard normal quantile to full accuracy (quantile.h has the worksheet's
// 4.5e-4 approximation), for 0 < p < 1.
double normal_quantile_exact(double p);

// A^2 of the n ascending values sorted[] against the normal of mean m and deviation s > 0.
double normal_ad_a2(const double *sorted, int n, double m, double s);
// A*^2, the A^2 of n values adjusted for the mean and deviation estimated from them.
double normal_ad_star(double a2, int n);
