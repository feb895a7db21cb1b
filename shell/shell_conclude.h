#pragma once
// What a report concludes besides its figures: the fits for data that are not normal with
// the chart's verdict on stability, the rounding of the data, and a natural lower boundary
// (--lower-bound), each for the text's "Capability..." section and for the JSON.
#include <span>

#include "shell/cli.h"
#include "shell/shell_study.h"
#include "stats/nonnormal.h"
#include "stats/resolution.h"

struct ShellConclusion {
    NonnormalFigures fits;      // with fits.unstable from the chart
    Resolution resolution;      // of the values against the overall sigma
    int has_lower_bound;        // 1 with --lower-bound
    double lower_bound;         // its value
    int below_bound;            // values below it (a reading the boundary contradicts)
    char lower_bound_note[200]; // what the boundary changes, in words; "" without one
};

// Whether the chart's verdict says to look for special causes: points flagged by the
// chosen tests, as many or one as far out as a stable process rarely shows
// (chart_price_alarm; price nullptr or not computed: never). The suggestion follows it, so the two never disagree.
int shell_conclude_unstable(const Chart *c, uint16_t tests, const ChartPrice *price);

// The fits, the resolution and the boundary's note of the values against st (computed);
// with an LSL at or below --lower-bound every fit's expected below it is 0.
// Returns 0, or -1 without the memory for them.
int shell_conclude(std::span<const double> values, const CliOptions *opt, const ShellStudy *st,
                   int threads, ShellConclusion *out);

// The study's expected ppm below a natural lower boundary taken out (nothing lies below
// it): each side below LSL less 1e6 Phi((B - m) / s), at least 0; totals again. Nothing
// without --lower-bound.
void shell_conclude_bound(const CliOptions *opt, ShellStudy *st);
