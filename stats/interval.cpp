#include "stats/interval.h"

#include <cerrno>
#include <cmath>

#include <boost/math/special_functions/gamma.hpp>

#include "stats/normal.h"
#include "stats/quiet_policy.h"

// The lower-tail chi-square point chi2(p; nu) = 2 P^-1(nu / 2, p). Method: Boost.Math's
// inverse of the regularized incomplete gamma function (the program's own inv_gammp is
// held to 1e-6 and a <= 100, too little for the nu of long samples). Domain: nu > 0,
// 0 < p < 1, nu need not be whole. Accuracy: full double, about 1e-15 relative.
static double
chi2_point(double p, double nu)
{
    const int saved = errno;
    const double x = 2.0 * boost::math::gamma_p_inv(0.5 * nu, p, quiet_policy::Policy());
    errno = saved;
    return x;
}

// The start of an interval: the index's reason, or FIGURE_TOO_FEW for no degrees of freedom.
static int
begin(const StudyFigure *index, double nu, double level, const char *method, StudyInterval *out)
{
    *out = StudyInterval{index->status, NAN, NAN, nu, method};
    if (out->status == FIGURE_OK && !(nu > 0.0 && std::isfinite(nu))) out->status = FIGURE_TOO_FEW;
    if (out->status == FIGURE_OK && !(level > 0.0 && level < 1.0)) out->status = FIGURE_TOO_FEW;
    return out->status;
}

// Method: the chi-square points above; exact for Cp of a normal sample when nu is the
// sigma's own degrees of freedom. Domain: a finite index, nu > 0, 0 < level < 1.
void
interval_chi2(const StudyFigure *index, double nu, double level, StudyInterval *out)
{
    if (begin(index, nu, level, INTERVAL_CHI2, out) != FIGURE_OK) return;
    const double alpha = 1.0 - level;
    out->lower = index->value * std::sqrt(chi2_point(0.5 * alpha, nu) / nu);
    out->upper = index->value * std::sqrt(chi2_point(1.0 - 0.5 * alpha, nu) / nu);
    if (!std::isfinite(out->lower) || !std::isfinite(out->upper)) out->status = FIGURE_TOO_LARGE;
}

// Method: the first-order normal approximation of Bissell, with the exact normal point.
// Domain: a finite index, n >= 1, nu > 0. Its coverage is near the level for n of 30 and
// more; the interval may reach below 0.
void
interval_normal(const StudyFigure *index, int n, double nu, double level, StudyInterval *out)
{
    if (begin(index, nu, level, INTERVAL_NORMAL, out) != FIGURE_OK) return;
    const double z = normal_quantile_exact(1.0 - 0.5 * (1.0 - level));
    const double c = index->value;
    const double half = z * std::sqrt(1.0 / (9.0 * n) + c * c / (2.0 * nu));
    out->lower = c - half;
    out->upper = c + half;
    // An index near the largest double has a C^2 that overflows: no interval of it.
    if (!std::isfinite(out->lower) || !std::isfinite(out->upper)) out->status = FIGURE_TOO_LARGE;
}

void
interval_sigma(const StudySigma *s, int n, double nu, double level, StudyIntervals *out)
{
    interval_chi2(&s->cp, nu, level, &out->cp);
    interval_normal(&s->cpl, n, nu, level, &out->cpl);
    interval_normal(&s->cpu, n, nu, level, &out->cpu);
    interval_normal(&s->cpk, n, nu, level, &out->cpk);
}

double
interval_boyles_nu(int n, double mean, double target, double s)
{
    const double a = (mean - target) / s;
    const double a2 = a * a;
    return n * (1.0 + a2) * (1.0 + a2) / (1.0 + 2.0 * a2);
}

// Method: Cpm's estimate of sigma_T^2 is taken as a scaled chi-square on Boyles' nu; then
// as interval_chi2. Domain: a finite Cpm and s > 0. A mean far off target gives nu near
// n / 2, on target n.
void
interval_cpm(const StudyFigure *cpm, int n, double mean, double target, double s, double level,
             StudyInterval *out)
{
    const double nu = cpm->status == FIGURE_OK && s > 0.0 ? interval_boyles_nu(n, mean, target, s)
                                                          : NAN;
    if (cpm->status == FIGURE_OK && !std::isfinite(nu)) {
        *out = StudyInterval{FIGURE_TOO_LARGE, NAN, NAN, nu, INTERVAL_BOYLES};
        return;
    }
    interval_chi2(cpm, nu, level, out);
    out->method = INTERVAL_BOYLES;
}

void
interval_study(const StudyFigures *f, double nu_within, int has_target, double target,
               double level, StudyCis *out)
{
    *out = StudyCis{};
    out->level = level;
    if (!(level > 0.0)) return;
    interval_sigma(&f->within, f->n, nu_within, level, &out->within);
    interval_sigma(&f->overall, f->n, f->n - 1.0, level, &out->overall);
    const double s = f->overall.sigma.status == FIGURE_OK ? f->overall.sigma.value : NAN;
    interval_cpm(&f->cpm, f->n, f->mean, has_target ? target : NAN, s, level, &out->cpm);
}
