#pragma once
// The tests of the control chart that fired, in one line of words for the chart screen
// ("Test 1: 2 3 22 23"); the verdict on them is the study's text.
#include <cstddef>

#include "stats/chart.h"

// "Test 1: 2 3; Test 5: 8; MR test 1: 3" for the tests that fired, or "no test for special
// causes failed". When buf cannot hold it all, it ends after the last number that fits
// with " ..." (size of at least 8 for that; less gets what fits).
void chart_text_fired(const Chart *c, char *buf, size_t size);
