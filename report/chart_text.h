#pragma once
// The words of the control chart, written once for the chart screen, the F2 box and the
// shell's reports: the tests that fired ("Test 1: 2 3 22 23") and the verdict on them.
#include <cstddef>

#include "stats/chart.h"

// "Test 1: 2 3; Test 5: 8; MR test 1: 3" for the tests that fired, or "no test for special
// causes failed". When buf cannot hold it all, it ends after the last number that fits
// with " ..." (size of at least 8 for that; less gets what fits).
void chart_text_fired(const Chart *c, char *buf, size_t size);
// The observations flagged by any test, on either chart.
int chart_text_flagged_count(const Chart *c);
// "no test for special causes failed", "N points fail tests for special causes: the
// indices describe no stable process" (N = 1: "1 point fails"), or for a chart that
// cannot be had "no tests for special causes: " and the reason.
void chart_text_verdict(const Chart *c, char *buf, size_t size);
