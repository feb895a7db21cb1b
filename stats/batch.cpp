#include "stats/batch.h"

#include <cmath>

#include "stats/indices.h"
#include "stats/jump.h"

// Pairs generated per pass: the uniforms of a pass stay in the first-level cache.
static constexpr int PASS_PAIRS = 256;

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
        const int64_t j1 = static_cast<int64_t>(jump_power_mod(DEVIATE_A1, len, DEVIATE_M1));
        const int64_t j2 = static_cast<int64_t>(jump_power_mod(DEVIATE_A2, len, DEVIATE_M2));
        for (int j = 1; j < LANES; j++) {
            s1[j] = j1 * s1[j - 1] % DEVIATE_M1;
            s2[j] = j2 * s2[j - 1] % DEVIATE_M2;
        }
        for (int i = 0; i < len; i++)
            for (int j = 0; j < LANES; j++) {
                s1[j] = DEVIATE_A1 * s1[j] % DEVIATE_M1;
                s2[j] = DEVIATE_A2 * s2[j] % DEVIATE_M2;
                int32_t iy = static_cast<int32_t>(s1[j] - s2[j]);
                if (iy < 1) iy += DEVIATE_WRAP;
                u[j * len + i] = static_cast<float>(iy * DEVIATE_SCALE);
            }
        last = LANES - 1;
    }
    int64_t t1 = s1[last], t2 = s2[last];
    for (int i = LANES * len; i < count; i++) {
        t1 = DEVIATE_A1 * t1 % DEVIATE_M1;
        t2 = DEVIATE_A2 * t2 % DEVIATE_M2;
        int32_t iy = static_cast<int32_t>(t1 - t2);
        if (iy < 1) iy += DEVIATE_WRAP;
        u[i] = static_cast<float>(iy * DEVIATE_SCALE);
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
            double angle = u[2 * k + 1] * DEVIATE_TWO_PI;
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
        if (plan->bound > capability_cpm_estimate(plan->tolerance, target, dn, sum, ssq)) below++;
    }
    return below;
}
