#pragma once
// Summary of a sample: size, extremes, mean, the divisor-n standard deviation, and a
// histogram of 20 classes of equal width from the minimum up.
#include <cstdint>
#include <span>

constexpr int HIST_CLASSES = 20; // lines of the histogram

struct SampleSummary {
    int n;                             // number of values
    double min, max;                   // extremes
    double mean;                       // finite for finite values, however large
    double sd;                         // divisor n; 0 for a single value
    int spread;                        // 1 when min < max, so the classes have a width
    double hist_low[HIST_CLASSES];     // lower class limits (all min when no spread)
    int32_t hist_counts[HIST_CLASSES]; // values per class (all in class 0 when no spread);
                                       // 32 bits: the shell reads samples of any size
    int32_t largest;                   // the highest class count
};

// Summarises the values; returns -1 and leaves *out alone for an empty sample.
int sample_summarise(std::span<const double> values, SampleSummary *out);
