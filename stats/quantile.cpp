#include "stats/quantile.h"

#include <cmath>

#include "stats/gamma.h"

// Absolute tolerance on P(a, x) - p; so small that only an exact hit ends the search
// early. It is also the least start value worth evaluating.
static constexpr double SEARCH_EPS = 1.17577e-37;
static constexpr double LOW_SWITCH = 0.05;  // p below it: step upward from 0
static constexpr double HIGH_SWITCH = 0.95; // p above it: double an upper point first
static constexpr double FIRST_UPPER = 16.0;
static constexpr double STEP_DOWN = 0.95;
static constexpr double STEP_UP = 1.05;
static constexpr double FIRST_UP = 0.05; // first upward point when the lower end is 0
static constexpr double CLOSED_FORM_LIMIT = 100.0;
static constexpr int BISECTION_STEPS = 6;
static constexpr int FALSE_POSITION_STEPS = 6;

// Standard normal lower-tail quantile z with Phi(z) = p, by the rational approximation
// 26.2.23 of Abramowitz and Stegun. Absolute error below 4.5e-4 on (0, 1). Returns 0.0
// for p = 0.5 and, having no finite answer, for p <= 0 and p >= 1.
double
normal_quantile(double p)
{
    if (p <= 0.0 || p == 0.5 || p >= 1.0) return 0.0;
    double q = p <= 0.5 ? p : 1.0 - p;
    double t = std::sqrt(-2.0 * std::log(q));
    double r = t - ((0.010328 * t + 0.802853) * t + 2.515517) /
                       (((0.001308 * t + 0.189269) * t + 1.432788) * t + 1.0);
    return p <= 0.5 ? -r : r;
}

// Normal-theory start value of the search, a (1 - z / sqrt(2a))^2. For p < 0.5 it lies
// above the root, so the search usually steps downward from it.
static double
start_value(double p, double a)
{
    double z = normal_quantile(p);
    double w = 1.0 - z / std::sqrt(2.0 * a);
    return a * w * w;
}

// Inverse of the regularized incomplete gamma function: the x with P(a, x) = p.
// Method: from a normal-theory start value (or 0, or a doubled upper point for large p)
// the bracket is stepped by 5 percent until it holds the root, then refined by 6
// bisection and 6 false-position steps. Relative accuracy better than 1e-6 for a in
// [1, 50] and p in [0.01, 0.5], the range the bound uses. Domain 0 < p < 1, a > 0.
// a = 1 has the closed form -ln(1 - p); above a = 100 the start value itself is
// returned unrefined.
double
inv_gammp(double p, double a)
{
    if (a == 1.0) return -std::log(1.0 - p);
    if (a > CLOSED_FORM_LIMIT) return start_value(p, a);

    double lo = 0.0, hi = 0.0;
    double flo = 0.0, fhi = 0.0;
    bool step_down = false;
    if (p < LOW_SWITCH) {
        lo = 0.0;
        flo = 0.0;
    } else if (p > HIGH_SWITCH) {
        hi = FIRST_UPPER;
        while ((fhi = gammp(a, hi)) < p)
            hi *= 2.0;
        step_down = true;
    } else {
        double x0 = start_value(p, a);
        if (x0 < SEARCH_EPS) {
            lo = 0.0;
            flo = 0.0;
        } else {
            double fx0 = gammp(a, x0);
            if (fx0 > p) {
                hi = x0;
                fhi = fx0;
                step_down = true;
            } else {
                lo = x0;
                flo = fx0;
            }
        }
    }

    if (step_down) {
        for (;;) {
            lo = STEP_DOWN * hi;
            flo = gammp(a, lo);
            if (flo == p) return lo;
            if (flo < p) break;
            hi = lo;
            fhi = flo;
        }
    } else {
        for (;;) {
            hi = lo <= 0.0 ? FIRST_UP : STEP_UP * lo;
            fhi = gammp(a, hi);
            if (fhi == p) return hi;
            if (fhi > p) break;
            lo = hi;
            flo = fhi;
        }
    }

    for (int i = 0; i < BISECTION_STEPS; i++) {
        double xm = (hi + lo) * 0.5;
        double fm = gammp(a, xm);
        double d = fm - p;
        if (std::fabs(d) < SEARCH_EPS) return xm;
        if (d <= 0.0) {
            lo = xm;
            flo = fm;
        } else {
            hi = xm;
            fhi = fm;
        }
    }

    double xm = lo;
    for (int i = 0; i < FALSE_POSITION_STEPS; i++) {
        xm = lo + (hi - lo) / (fhi - flo) * (p - flo);
        double fm = gammp(a, xm);
        double d = fm - p;
        if (std::fabs(d) < SEARCH_EPS) return xm;
        if (d > 0.0) {
            hi = xm;
            fhi = fm;
        } else {
            lo = xm;
            flo = fm;
        }
    }
    return xm;
}
