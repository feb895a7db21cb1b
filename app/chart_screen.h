#pragma once
// F3: the individuals and moving-range chart of the sample just analysed, as a screen of
// its own over the statistics and histogram screens, paged for a long sample; Esc or
// Enter puts back the screen it covered. Elsewhere F3 goes to the prompt as before.
#include <span>

#include "stats/chart.h"

constexpr int CHART_PAGE = 60; // observations on one page, one column each

// Makes F3 show the chart on the analysis's screens (installs the F3 hook).
void chart_screen_install();
// Shows the chart of values and reads keys until Esc or Enter; too few values, or values
// too large, get a box saying so instead. Returns 0, or -1 when there is no memory for
// the chart or the covered screen: nothing is shown and no key is read.
int chart_screen_show(std::span<const double> values);
// Pages of a sample of n.
int chart_screen_pages(int n);
// Draws page (0 on) of the chart c of values over the whole screen, reading no key; a
// chart without limits (too few values, too large) draws nothing.
void chart_screen_draw(const Chart *c, std::span<const double> values, int page);
