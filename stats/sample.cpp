#include "stats/sample.h"

#include <cmath>

// Class of x among 20 of equal width from minimum up; the maximum itself falls in 19.
// `scaled` is set when the range overflows a double; range is then a twentieth of it.
// A value on a lower limit can give a quotient just under the class number (12.2 in
// 11.8 to 13.4 gives 4.9999999999999831): the billionth of a class added before the
// truncation puts it in the class whose limit the listing shows, and moves no value that
// seven digits could tell from a limit.
static constexpr double CLASS_NUDGE = 1e-9;

static int
class_of(double x, double minimum, double range, bool scaled)
{
    double q =
        scaled ? ((x * 0.05 - minimum * 0.05) / range) * 20.0 : ((x - minimum) / range) * 20.0;
    if (!(q >= 0.0)) return 0;
    q += CLASS_NUDGE;
    if (q >= HIST_CLASSES - 1) return HIST_CLASSES - 1;
    return static_cast<int>(q);
}

// Mean as sum / n, or, when the sum overflows, as the sum of the v / n, which finite
// values cannot overflow. The deviation likewise: sqrt(sum (v - mean)^2 / n), and when
// the squares overflow (deviations beyond 1e154) or all underflow (below 1e-154) the same
// with every deviation divided by the largest |v| first. Class limits min + k range / 20, or, when the range
// overflows, min (1 - k / 20) + max k / 20.
int
sample_summarise(std::span<const double> values, SampleSummary *out)
{
    const int n = static_cast<int>(values.size());
    if (n < 1) return -1;
    double minimum = values[0], maximum = values[0];
    for (int i = 1; i < n; i++) {
        if (values[i] > maximum)
            maximum = values[i];
        else if (values[i] < minimum)
            minimum = values[i];
    }
    const bool spread = minimum < maximum;
    out->n = n;
    out->min = minimum;
    out->max = maximum;
    out->spread = spread ? 1 : 0;

    // The range of values near both ends of the doubles overflows; it is then taken a
    // twentieth at a time, which no finite values overflow.
    double range = maximum - minimum;
    bool scaled = spread && !std::isfinite(range * (HIST_CLASSES - 1));
    if (scaled) range = maximum * 0.05 - minimum * 0.05;
    for (int k = 0; k < HIST_CLASSES; k++) {
        out->hist_counts[k] = 0;
        if (!spread)
            out->hist_low[k] = minimum;
        else if (scaled)
            out->hist_low[k] = minimum * (1.0 - k * 0.05) + maximum * (k * 0.05);
        else
            out->hist_low[k] = minimum + ((k * range) * 0.05);
    }

    double mean = 0.0;
    for (int i = 0; i < n; i++) {
        mean += values[i];
        out->hist_counts[spread ? class_of(values[i], minimum, range, scaled) : 0]++;
    }
    if (std::isfinite(mean)) {
        mean /= n;
    } else {
        mean = 0.0;
        for (int i = 0; i < n; i++)
            mean += values[i] / n;
    }
    // Values all equal: their mean and deviation are the value and 0, not what the
    // rounding of the sum makes of them.
    if (!spread) mean = minimum;
    out->mean = mean;

    double sd = 0.0;
    if (n > 1 && spread) {
        for (int i = 0; i < n; i++) {
            double d = values[i] - mean;
            sd += d * d;
        }
        sd = std::sqrt(sd / n);
        // Squares that overflow, or that all underflow (deviations below 1e-154), are
        // taken again on the deviations scaled by the largest |v|.
        if (!std::isfinite(sd) || (sd == 0.0 && spread)) {
            double s = 0.0;
            for (int i = 0; i < n; i++)
                s = std::fmax(s, std::fabs(values[i]));
            double sum = 0.0;
            for (int i = 0; i < n; i++) {
                double d = values[i] / s - mean / s;
                sum += d * d;
            }
            sd = s * std::sqrt(sum / n);
        }
    }
    out->sd = sd;

    int32_t largest = 0;
    for (int k = 0; k < HIST_CLASSES; k++)
        if (out->hist_counts[k] > largest) largest = out->hist_counts[k];
    out->largest = largest;
    return 0;
}
