#pragma once
// Inverse of the regularized incomplete gamma function (chi-square points) and the
// standard normal quantile.

double inv_gammp(double p, double a);
double normal_quantile(double p);
