#pragma once
// The tests of the control chart in words: the chosen set's name, the tests of the set
// that fired ("Test 1: 2 3 22 23") with each list capped, and the verdict on them with
// their price at the sample's n.
#include <cstddef>
#include <cstdint>

#include "stats/chart.h"
#include "stats/chart_price.h"

// Numbers listed per test in the text report, on F3 and in the HTML before "and N more".
constexpr int CHART_TEXT_CAP = 40;

// The set's name: "test 1", "tests 1 and 5", "tests 1, 2, 5 and 6", "tests 1 to 8",
// "tests 1 to 8 and MR", "the MR test"; runs of three or more tests as "a to b";
// "no test" for the empty set. spread names the second chart, whose test 1 CHART_MR_BIT
// is: "MR" under individuals, "R" or "S" under subgroups' means (chart_name).
void chart_text_set_name(uint16_t tests, const char *spread, char *buf, size_t size);

// "Test 1: 2 3; Test 5: 8; MR test 1: 3" ("R test 1", "S test 1" under subgroups) for the tests of the set that fired, each list
// ending after cap numbers (cap <= 0: no cap) with " and 31,995 more", or "no chosen test
// failed". When buf cannot hold it all, it ends after the last piece that fits with
// " ..." (size of at least 8 for that; less gets what fits).
void chart_text_fired(const Chart *c, uint16_t tests, int cap, char *buf, size_t size);

// n with a comma between thousands: "31,995", "-1,000,000".
void chart_text_thousands(long long n, char *buf, size_t size);
// A share as a percentage for a reader, without the sign: two digits ("23", "31", "4.5"),
// below 1 % one significant digit ("0.2", "0.05"), above 99 % one of the rest ("99.7");
// 0 and 1 exactly as "0" and "100".
void chart_text_percent(double share, char *buf, size_t size);

// The verdict on the chosen tests with their price (price->status FIGURE_OK) at c->n:
//   "no chosen test failed (test 1); a stable process of 100 values fails it in 23 % of
//   studies", or "3 points fail test 1; a stable process of 100 values shows as many in
//   31 % of studies: no evidence against stability" (p >= 0.05), or "...: look for special
//   causes before trusting the indices" (p < 0.05). Where only the furthest point makes
//   the alarm (p_far < PRICE_FAR_ALPHA, p >= 0.05): "1 point fails test 1, 10.3 sigma from
//   the centre line; a stable process of 100 values shows a point that far in none of
//   20,000 studies: look for ..." ("3 points fail ..., the furthest 10.3 sigma ..."). A
//   chart without limits gets why.
void chart_text_verdict(const Chart *c, uint16_t tests, const ChartPrice *price, char *buf,
                        size_t size);
// Where the normality test rejects the data (normal_p < 0.05) and there is a price: "the
// price is that of normal data, which the normality test rejects here (p = 6.6e-005): the
// verdict may be far off"; else "". The price simulates normal samples only.
void chart_text_price_note(const ChartPrice *price, double normal_p, char *buf, size_t size);
// The furthest point and its price, where the price has p_far: "10.3 sigma from the
// centre line (point 42); a stable process of 100 values shows a point that far in 0.4 %
// of studies" (the point by point_name; on a subgroups' chart "(subgroup 7)" from 1, its
// mean in sigma / sqrt(n_i), or "(subgroup 7, its range)" where the chosen R or S test's
// point is further, "... of 20 subgroups ..."); else "".
void chart_text_far(const Chart *c, uint16_t tests, const ChartPrice *price, char *buf,
                    size_t size);
// The false alarm's standard error: "se 0.3 %", or "se below 0.005 %" where every
// replication agreed (a binomial se of 0; one replication's weight bounds it).
void chart_text_se(const ChartPrice *price, char *buf, size_t size);
// The price in one line: "false alarm 23 % (se 0.3 %); power at a shift of 0.5 1 1.5 2 3
// sigma: 30 % 62 % ...; simulation, 20,000 replications".
void chart_text_price(const ChartPrice *price, char *buf, size_t size);
