#pragma once
// Regularized lower incomplete gamma function P(a, x) by series and continued fraction;
// failures go to the numeric error hook (stats/numerr.h).

constexpr int ITMAX = 100;

double log_gamma(double xx);
void gser(double *gamser_out, double a, double x, double *gln_out);
void gcf(double *gammcf_out, double a, double x, double *gln_out);
double gammp(double a, double x);
