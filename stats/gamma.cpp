#include "stats/gamma.h"

#include <cmath>
#include <cstdint>
#include <limits>

#include "stats/numerr.h"

// Relative tolerance of both evaluators: about single precision, which is all the
// chi-square search needs.
static constexpr double EPS = 3.0e-7;
static constexpr double NOT_A_NUMBER = std::numeric_limits<double>::quiet_NaN();

// Lanczos coefficients for gamma = 5, six terms.
static constexpr double LANCZOS[6] = {76.18009173,  -86.50532033,   24.01409822,
                                      -1.231739516, 0.120858003e-2, -0.536382e-5};

// ln Gamma(xx) by the six-term Lanczos series.
// Domain: xx > 0; absolute error about 1e-10 for xx >= 0.5 (ln Gamma(1) comes out as
// about -3.4e-11). Below 0.5 the error grows; at xx <= 0 the logarithm is undefined and
// the result is NaN or garbage, which no caller passes.
double
log_gamma(double xx)
{
    double x = xx - 1.0;
    double tmp = x + 5.5;
    tmp -= (x + 0.5) * std::log(tmp);
    double ser = 1.0;
    for (int j = 0; j < 6; j++) {
        x += 1.0;
        ser += LANCZOS[j] / x;
    }
    return std::log(2.50662827465 * ser) - tmp;
}

// P(a, x) by its power series, sum of x^n / (a (a+1) ... (a+n)), times e^-x x^a / Gamma(a).
// Converges quickly for x < a + 1, where gammp uses it; relative error about 3e-7.
// ln Gamma(a) goes to *gln_out first. x < 0, or no convergence within ITMAX terms, is
// reported to the numeric error hook and gives NaN.
void
gser(double *gamser_out, double a, double x, double *gln_out)
{
    double gln = log_gamma(a);
    *gln_out = gln;
    if (x <= 0.0) {
        *gamser_out = 0.0;
        if (x < 0.0) {
            numerr_report("x less than 0 in routine GSER");
            *gamser_out = NOT_A_NUMBER;
        }
        return;
    }
    double ap = a;
    double del = 1.0 / a;
    double sum = del;
    for (int16_t n = 1; n <= ITMAX; n++) {
        ap += 1.0;
        del = del / ap * x;
        sum += del;
        if (std::fabs(del) < std::fabs(sum) * EPS) {
            *gamser_out = std::exp(std::log(x) * a - gln - x) * sum;
            return;
        }
    }
    numerr_report("a too large, ITMAX too small in routine GSER");
    *gamser_out = NOT_A_NUMBER;
}

// Q(a, x) = 1 - P(a, x) by its continued fraction, evaluated with the three-term
// recurrences for numerator and denominator, renormalised by the last denominator each
// step so that nothing overflows. Converges quickly for x >= a + 1, where gammp uses
// it; relative error about 3e-7. ln Gamma(a) goes to *gln_out first. No convergence
// within ITMAX steps is reported to the numeric error hook and gives NaN.
void
gcf(double *gammcf_out, double a, double x, double *gln_out)
{
    double gold = 0.0;
    double fac = 1.0;
    double b1 = 1.0;
    double b0 = 0.0;
    double a0 = 1.0;
    double gln = log_gamma(a);
    *gln_out = gln;
    double a1 = x;
    for (int16_t n = 1; n <= ITMAX; n++) {
        double an = n;
        double ana = an - a;
        double anf = an * fac;
        b0 = (ana * b0 + b1) * fac;
        b1 = x * b0 + anf * b1;
        a0 = (ana * a0 + a1) * fac;
        a1 = x * a0 + anf * a1;
        // A zero denominator cannot be renormalised; the next step goes on from it.
        if (a1 != 0.0) {
            fac = 1.0 / a1;
            double g = b1 * fac;
            if (std::fabs((g - gold) / g) < EPS) {
                *gammcf_out = std::exp(std::log(x) * a - gln - x) * g;
                return;
            }
            gold = g;
        }
    }
    numerr_report("a too large, ITMAX too small in routine GCF");
    *gammcf_out = NOT_A_NUMBER;
}

// Regularized lower incomplete gamma P(a, x) = gamma(a, x) / Gamma(a), in [0, 1].
// Series below x = a + 1, continued fraction from there on. Domain a > 0, x >= 0;
// anything else is reported to the numeric error hook and gives NaN, as does an
// evaluator that fails to converge (which does not happen for a up to 100).
double
gammp(double a, double x)
{
    if (x < 0.0 || !(a > 0.0)) {
        numerr_report("Invalid arguments in routine GAMMP");
        return NOT_A_NUMBER;
    }
    double gln;
    if (x < a + 1.0) {
        double gamser;
        gser(&gamser, a, x, &gln);
        return gamser;
    }
    double gammcf;
    gcf(&gammcf, a, x, &gln);
    return 1.0 - gammcf;
}
