#pragma once
// The text of the analysis's listing, figures and histogram, as pieces for the dialogue
// window (which shows them) or for the command line's --histogram (which prints them).
#include "stats/sample.h"

// One piece of text; raw is 1 for pieces the window shows byte by byte (the bars).
using ListingEmit = void (*)(const char *text, int raw, void *ctx);

// The values four to a line, then the count, extremes and mean, and the standard
// deviation when there is more than one value.
void listing_figures(const double *values, const SampleSummary *s, ListingEmit emit, void *ctx);
// The heading, the 20 classes from the highest down with their bars, and the rule.
void listing_histogram(const SampleSummary *s, ListingEmit emit, void *ctx);
