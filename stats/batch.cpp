#include "stats/batch.h"

#include <cmath>

#include "stats/indices.h"
#include "stats/jump.h"

// Must match the one-at-a-time generator constant for constant: these are its values.
static constexpr int64_t M1 = 2147483563, A1 = 40014;
static constexpr int64_t M2 = 2147483399, A2 = 40692;
static constexpr int32_t WRAP = 2147483562;   // M1 - 1, added to a difference below 1
static constexpr double SCALE = 4.656613e-10; // about 1 / M1
static constexpr double TWO_PI = 6.2831853072;
static constexpr double S_FLOOR = 1e-06; // s of a subsample whose scatter rounds to 0

// Pairs generated per pass: the uniforms of a pass stay in the first-level cache.
static constexpr int PASS_PAIRS = 256;

void
batch_seed(DeviateState *g, int16_t *seed)
{
    if (*seed >= 0 && g->uniform_seeded != 0) return;
    // 16-bit absolute value: -32768 stays negative and so becomes 1 below.
    int16_t mag = *seed < 0 ? static_cast<int16_t>(-*seed) : *seed;
    int32_t s = mag;
    if (s < 1) s = 1;
    g->uniform_state1 = s;
    g->uniform_state2 = s;
    g->uniform_seeded = 1;
    *seed = 1;
}

// The uniforms of a pass into u. Each recurrence is serial, so most of the pass is cut
// into LANES stretches, each started by a jump, whose steps interleave and overlap; the
// last lane's state carries on through the rest. Short passes are not worth the jumps.
static constexpr int LANES = 2;
static constexpr int LANE_MIN = 16;

static void
fill_uniforms(DeviateState *g, float *u, int count)
{
    int len = count / LANES;
    if (len < LANE_MIN) len = 0;
    int64_t s1[LANES] = {g->uniform_state1};
    int64_t s2[LANES] = {g->uniform_state2};
    int last = 0; // the lane whose state goes on after the stretches
    if (len > 0) {
        const int64_t j1 = static_cast<int64_t>(jump_power_mod(A1, len, M1));
        const int64_t j2 = static_cast<int64_t>(jump_power_mod(A2, len, M2));
        for (int j = 1; j < LANES; j++) {
            s1[j] = j1 * s1[j - 1] % M1;
            s2[j] = j2 * s2[j - 1] % M2;
        }
        for (int i = 0; i < len; i++)
            for (int j = 0; j < LANES; j++) {
                s1[j] = A1 * s1[j] % M1;
                s2[j] = A2 * s2[j] % M2;
                int32_t iy = static_cast<int32_t>(s1[j] - s2[j]);
                if (iy < 1) iy += WRAP;
                u[j * len + i] = static_cast<float>(iy * SCALE);
            }
        last = LANES - 1;
    }
    int64_t t1 = s1[last], t2 = s2[last];
    for (int i = LANES * len; i < count; i++) {
        t1 = A1 * t1 % M1;
        t2 = A2 * t2 % M2;
        int32_t iy = static_cast<int32_t>(t1 - t2);
        if (iy < 1) iy += WRAP;
        u[i] = static_cast<float>(iy * SCALE);
    }
    g->uniform_state1 = static_cast<int32_t>(t1);
    g->uniform_state2 = static_cast<int32_t>(t2);
}

void
batch_normals(DeviateState *g, double *out, int count)
{
    int i = 0;
    if (count > 0 && g->normal_spare_ready == 1) {
        g->normal_spare_ready = 0;
        out[i++] = g->normal_spare;
    }
    float u[2 * PASS_PAIRS];
    int pairs = (count - i) / 2;
    while (pairs > 0) {
        int now = pairs < PASS_PAIRS ? pairs : PASS_PAIRS;
        fill_uniforms(g, u, 2 * now);
        double cosine = 0.0;
        for (int k = 0; k < now; k++) {
            double radius = std::sqrt(-2.0 * std::log(static_cast<double>(u[2 * k])));
            double angle = u[2 * k + 1] * TWO_PI;
            out[i++] = std::sin(angle) * radius;
            cosine = std::cos(angle) * radius;
            out[i++] = cosine;
        }
        // The one-at-a-time generator keeps the last cosine even once it is taken.
        g->normal_spare = cosine;
        pairs -= now;
    }
    if (i < count) {
        int16_t seeded = 1;
        out[i] = normal_deviate(g, &seeded); // a sine deviate; its cosine waits
    }
}

int
batch_count_below(const SimPlan *plan, const double *dev, int reps)
{
    const int n = plan->n;
    const double dn = n;
    const double mean = plan->mean;
    const double sigma = plan->sigma;
    const double target = plan->target;
    int below = 0;
    for (int r = 0; r < reps; r++) {
        const double *d = dev + static_cast<long>(r) * n;
        double sum = 0.0;
        double ssq = 0.0;
        for (int i = 0; i < n; i++) {
            double x = d[i] * sigma + mean;
            sum += x;
            ssq += (x - target) * (x - target);
        }
        double xbar = sum / dn;
        double off = xbar - target;
        double ss = ssq - dn * (off * off); // sum of squares about xbar
        double s = ss > 0.0 ? std::sqrt(ss / dn) : S_FLOOR;
        double cpm = capability_cpm(plan->tolerance, off, s);
        if (plan->bound > cpm) below++;
    }
    return below;
}
