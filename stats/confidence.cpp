#include "stats/confidence.h"

#include <array>
#include <cmath>

#include "stats/bound.h"

namespace {
struct GaussNode {
    double x, w; // abscissa in (0, 1) of the pair +-x on [-1, 1], and its weight
};
} // namespace

// 16-point Gauss-Legendre rule on [-1, 1], the positive half of its symmetric pairs.
static constexpr std::array<GaussNode, 8> gauss16 = {{
    {0.095012509837637440185, 0.18945061045506849629},
    {0.28160355077925891323, 0.18260341504492358887},
    {0.45801677765722738634, 0.16915651939500253819},
    {0.61787624440264374845, 0.14959598881657673208},
    {0.7554044083550030339, 0.12462897125553387205},
    {0.86563120238783174388, 0.09515851168249278481},
    {0.94457502307323257608, 0.062253523938647892863},
    {0.9894009349916499326, 0.027152459411754094852},
}};

static constexpr int GRID = 512;              // angles scanned for where the mass lies
static constexpr double LOG_RANGE = 40;       // log-density below the peak still integrated
static constexpr int PANELS = 24;             // 16-point panels over the angles of that mass
static constexpr int RADIAL_PANELS = 4;       // 16-point panels over the radius
static constexpr double RADIAL_WIDTHS = 12.0; // half-widths of the radial peak covered
static constexpr double NORMAL_DOF = 100.0;   // the bound's switch to its normal factor

namespace {
// The radial density at one angle: r^k exp(-r^2 / 2 + b r), about its peak.
struct Radial {
    double k, b;
    double peak;     // where it is largest
    double log_peak; // its log there
    double lo, hi;   // the span that holds all but e^-72 of it
};
} // namespace

static Radial
radial_at(double k, double b)
{
    Radial r;
    r.k = k;
    r.b = b;
    double root = std::sqrt(b * b + 4.0 * k);
    // The positive root of r^2 - b r - k, without cancellation for b < 0.
    r.peak = b >= 0.0 ? 0.5 * (b + root) : 2.0 * k / (root - b);
    r.log_peak = k * std::log(r.peak) - 0.5 * r.peak * r.peak + b * r.peak;
    // The log-density is concave with curvature -(1 + k / r^2): 12 of these widths
    // take it 72 below its peak.
    double width = 1.0 / std::sqrt(1.0 + k / (r.peak * r.peak));
    r.lo = r.peak - RADIAL_WIDTHS * width;
    if (r.lo < 0.0) r.lo = 0.0;
    r.hi = r.peak + RADIAL_WIDTHS * width;
    return r;
}

// Integral of the radial density over [lo, hi], over its value at the peak.
static double
radial_integral(const Radial *r, double lo, double hi)
{
    if (lo < r->lo) lo = r->lo;
    if (hi > r->hi) hi = r->hi;
    if (!(hi > lo)) return 0.0;
    double half = 0.5 * (hi - lo) / RADIAL_PANELS, sum = 0.0;
    for (int p = 0; p < RADIAL_PANELS; p++) {
        double mid = lo + (2 * p + 1) * half;
        for (const GaussNode &g : gauss16)
            for (double y : {mid - half * g.x, mid + half * g.x})
                sum += g.w * std::exp(r->k * std::log(y) - 0.5 * y * y + r->b * y - r->log_peak);
    }
    return sum * half;
}

namespace {
// What the integral over the angles needs to know.
struct Setup {
    double k;     // n - 1
    double mu;    // sqrt(n) d, d = (mean - T) / sigma
    double n;     // the sample size as the bound's degrees of freedom take it
    double reach; // sqrt(n (1 + d^2)): the radius a bound factor of 1 reaches
    double alpha; // clamped
};
} // namespace

// Log of the angle's marginal density, up to a constant; *radial_out the radial density
// there and *total_out its integral over its value at the peak.
static double
log_density(const Setup *s, double theta, Radial *radial_out, double *total_out)
{
    *radial_out = radial_at(s->k, s->mu * std::cos(theta));
    *total_out = radial_integral(radial_out, radial_out->lo, radial_out->hi);
    return (s->k - 1.0) * std::log(std::sin(theta)) + radial_out->log_peak + std::log(*total_out);
}

// The share of the radial density at this angle where the bound lies above the true Cpm:
// the radius below the bound factor's reach. *log_out is the angle's log-density.
static double
share_above(const Setup *s, double theta, double *log_out)
{
    Radial r;
    double total;
    *log_out = log_density(s, theta, &r, &total);
    double t = std::cos(theta) / std::sin(theta); // the sample's own d
    double x = t * t;
    double nu = (x + 1.0) * (x + 1.0) / (2.0 * x + 1.0) * s->n;
    double factor = capability_bound_factor(nu, s->alpha, nullptr);
    return radial_integral(&r, 0.0, factor * s->reach) / total;
}

// Method: a sample of n from N(m, sigma^2) enters the bound only through U =
// sqrt(n) (xbar - T) / sigma, normal with mean sqrt(n) d and deviation 1, and W =
// n s^2 / sigma^2, chi-square with k = n - 1 degrees of freedom, independent of U. In
// the plane of U and V = sqrt(W), polar coordinates (R, theta) give the sample's d as
// cot theta and its sum of squares as R^2; the bound lies above the true Cpm exactly
// when R < factor(nu(cot^2 theta)) sqrt(n (1 + d^2)). The density is proportional to
// sin^(k-1) theta R^k exp(-R^2 / 2 + R sqrt(n) d cos theta): the radius is integrated
// for each angle by Gauss-Legendre panels over its peak, and the angles by panels over
// where their density is within e^-40 of its largest, cut where nu crosses 100 (the
// factor jumps there). The bound factor is the worksheet's own, for every angle.
// Domain: finite inputs, sigma > 0, n >= 2, n d^2 up to CONFIDENCE_MAX_NONCENTRALITY;
// elsewhere -1. A tolerance of 0 makes both the bound and Cpm 0: confidence 1.
// Accuracy: 1e-6, the change on eight times as many panels and four times the scan;
// within the binomial bounds of simulations of 10^6 samples.
int
confidence_of_bound(const Process *p, double tolerance, double alpha, double *conf_out)
{
    if (!std::isfinite(p->mean) || !std::isfinite(p->target) || !std::isfinite(p->sigma) ||
        !std::isfinite(tolerance) || !std::isfinite(alpha))
        return -1;
    if (!(p->sigma > 0.0) || p->n < 2 || tolerance < 0.0) return -1;
    double d = (p->mean - p->target) / p->sigma;
    if (!(p->n * d * d <= CONFIDENCE_MAX_NONCENTRALITY)) return -1;
    if (tolerance == 0.0) {
        *conf_out = 1.0;
        return 0;
    }
    Setup s = {p->n - 1.0, std::sqrt(static_cast<double>(p->n)) * d, static_cast<double>(p->n),
               std::sqrt(p->n * (1.0 + d * d)), alpha};

    // Where the angles' mass lies.
    const double step = M_PI / GRID;
    double grid[GRID];
    int top = 0;
    for (int j = 0; j < GRID; j++) {
        Radial r;
        double total;
        grid[j] = log_density(&s, (j + 0.5) * step, &r, &total);
        if (grid[j] > grid[top]) top = j;
    }
    int first = top, last = top;
    while (first > 0 && grid[first - 1] > grid[top] - LOG_RANGE)
        first--;
    while (last < GRID - 1 && grid[last + 1] > grid[top] - LOG_RANGE)
        last++;
    double from = first * step, to = (last + 1) * step;

    // The angles where nu = 100, n (1 + x)^2 = 100 (1 + 2x) for x = cot^2 theta.
    double cuts[4];
    int ncuts = 0;
    cuts[ncuts++] = from;
    if (s.n < NORMAL_DOF) {
        double x = ((NORMAL_DOF - s.n) + 10.0 * std::sqrt(NORMAL_DOF - s.n)) / s.n;
        double theta = std::atan2(1.0, std::sqrt(x));
        for (double c : {theta, M_PI - theta})
            if (c > from && c < to) cuts[ncuts++] = c;
    }
    cuts[ncuts++] = to;

    double above = 0.0, all = 0.0;
    for (int c = 0; c + 1 < ncuts; c++) {
        double len = cuts[c + 1] - cuts[c];
        int panels = static_cast<int>(std::ceil(PANELS * len / (to - from)));
        if (panels < 1) panels = 1;
        double half = 0.5 * len / panels;
        for (int k = 0; k < panels; k++) {
            double mid = cuts[c] + (2 * k + 1) * half;
            for (const GaussNode &g : gauss16)
                for (double theta : {mid - half * g.x, mid + half * g.x}) {
                    double lq;
                    double share = share_above(&s, theta, &lq);
                    double weight = half * g.w * std::exp(lq - grid[top]);
                    above += weight * share;
                    all += weight;
                }
        }
    }
    double conf = 1.0 - above / all;
    if (!std::isfinite(conf)) return -1;
    *conf_out = conf < 0.0 ? 0.0 : conf > 1.0 ? 1.0 : conf;
    return 0;
}
