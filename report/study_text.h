#pragma once
// The text of a capability study, written once: the within and overall figures and the
// tests for special causes as name/value pairs through a MoreFigureSink, for the F2 box,
// for --details and for the shell's "Capability..." section. Values stay short (a number
// or a reason) so that a name and its value fit one line of the box.
#include <cstdio>

#include "report/interval_text.h"
#include "report/section.h"
#include "stats/chart.h"
#include "stats/chart_price.h"
#include "stats/nonnormal.h"
#include "stats/resolution.h"
#include "stats/study.h"

// The short-term figures: MR-bar, within sigma, Cp, CPL, CPU, Cpk, expected ppm.
void study_text_within(const StudyFigures *f, MoreFigureSink sink, void *ctx);
// The overall figures: sigma, Pp, PPL, PPU, Ppk, Cpm, expected ppm.
void study_text_overall(const StudyFigures *f, MoreFigureSink sink, void *ctx);
// Observed outside the limits: count and ppm of n for each side that exists.
void study_text_observed(const StudyFigures *f, MoreFigureSink sink, void *ctx);
// All three above in that order: the within and overall table.
void study_text_figures(const StudyFigures *f, MoreFigureSink sink, void *ctx);

// The chosen tests ("Tests chosen" / "test 1") and where the limits come from, the chosen
// tests that fired, one pair each ("I chart, test 1" / "2 3 22 23", at most CHART_TEXT_CAP
// numbers and "and N more"), then "Verdict" (chart_text_verdict) and "Price of the tests"
// (chart_text_price) when price is there (nullptr: not computed), and "Furthest point"
// (chart_text_far) where the price has p_far.
void study_text_tests(const Chart *c, uint16_t tests, const ChartPrice *price,
                      MoreFigureSink sink, void *ctx);

// What the "Capability..." section says of the limits beside the figures.
struct StudyShown {
    const StudyLimits *limits;
    int target_is_midpoint;       // 1 when the target was not given but taken between the limits
    const NonnormalFigures *fits; // or nullptr: the fits whose headline leads the figures
    const Resolution *resolution; // or nullptr: the rounding note's figures
    const char *lower_bound_note; // or nullptr: what a natural lower boundary changes
    uint16_t tests;               // the chosen set of the chart's tests; 0: CHART_SET_DEFAULT
    const ChartPrice *price;      // their price at n, or nullptr
    const SubgroupShown *sub;     // the subgroups, or nullptr for individual values
    const StudyCis *ci;           // the intervals, or nullptr
};

// "Capability..." and the limits, the headline of the fits (where the normal model is
// rejected and a fit accepted, its figures before the normal ones), the figures and the
// tests as "name = value" lines, an empty line at the end. Returns 0, or -1 when a write failed.
int report_study(FILE *out, const StudyShown *shown, const StudyFigures *f, const Chart *c);
