#pragma once
// F3: the individuals and moving-range chart of the sample just analysed, as a screen of
// its own over the statistics and histogram screens, paged for a long sample; T steps
// through the chosen tests, whose price for this n fills in while the keys still work.
// Esc or Enter puts back the screen it covered. Elsewhere F3 goes to the prompt as before.
#include <cstddef>
#include <cstdint>
#include <span>

#include "stats/chart.h"
#include "stats/chart_price.h"

constexpr int CHART_PAGE = 60; // observations on one page, one column each

// Makes F3 show the chart on the analysis's screens (installs the F3 hook).
void chart_screen_install();
// Shows the chart of values and reads keys until Esc or Enter; too few values, or values
// too large, get a box saying so instead. Returns 0, or -1 when there is no memory for
// the chart or the covered screen: nothing is shown and no key is read.
int chart_screen_show(std::span<const double> values);
// Pages of a sample of n.
int chart_screen_pages(int n);
// Draws page (0 on) of the chart c of values over the whole screen with the chosen
// tests, reading no key; price is their price, or nullptr while it is not known. A chart
// without limits (too few values, too large) draws nothing.
void chart_screen_draw(const Chart *c, std::span<const double> values, int page, uint16_t tests,
                       const ChartPrice *price);

// The chosen tests of the program (run.chart_tests, test 1 alone until T is pressed).
uint16_t chart_screen_tests();
// The price's plan for the chart c and the set tests: its n, whether its limits are
// given, the points the set flags.
void chart_screen_plan(const Chart *c, uint16_t tests, PricePlan *out);
// The price of plan as computed before in this program run: 0 with it in *out (its
// method valid until a later price is kept), or -1 when it is not known.
int chart_screen_price_known(const PricePlan *plan, ChartPrice *out);
// The price of plan, known or computed now on the simulation's threads, its progress
// shown on the bottom row meanwhile (the row's cells put back after); a key pressed
// meanwhile stops the work and is left waiting. Returns 0 with *out, 1 when a key
// stopped it, -1 when there is no memory.
int chart_screen_price_now(const PricePlan *plan, ChartPrice *out);
// The chart whose count the prices of the plans to come take (the subgroups' of F3's S key),
// or nullptr for the individuals chart; a price kept belongs to the subgroup size in force.
// drawn is that chart as drawn, whose spread chart (R or S) names CHART_MR_BIT's test.
void chart_screen_set_other(const PriceChart *other, const Chart *drawn);
// Forgets every price computed so far (a benchmark's fresh start).
void chart_screen_forget_prices();
// The part of F1's text on the chart about the price of the chosen tests of the chart
// on the screen: its figures and power table, or how far the computation has come.
void chart_screen_help_price(char *buf, size_t size);

// Called after every step of a price's computation while the chart or F2 waits for it
// (for the tests: they look at the screen and type keys there); nullptr for none.
using ChartStepHook = void (*)(double progress);
void chart_screen_set_step_hook(ChartStepHook hook);
