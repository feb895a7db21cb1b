#pragma once
// The text of the further figures, written once: each figure a name and its value, for
// the F2 box ("name: value" lines) and for the shell's "More figures..." section ("name =
// value" lines). A figure that cannot be had gives its reason as the value.
#include <cstdio>

#include "report/section.h"
#include "stats/figures.h"
#include "stats/study.h"

// The worksheet's inputs as the figures take them (only the shell report shows them).
void more_figures_inputs(const SheetFigures *f, MoreFigureSink sink, void *ctx);
// The worksheet's figures: ppm, the three bounds, the bound's confidence, the exact tail.
void more_figures_sheet(const SheetFigures *f, MoreFigureSink sink, void *ctx);
// A sample's figures: moments, median, normality, observed and expected outside.
void more_figures_sample(const SampleFigures *f, MoreFigureSink sink, void *ctx);

// "More figures..." and the sample's, the capability study's (when study is not nullptr)
// and the worksheet's figures (when sheet is not nullptr; its inputs first) as "name =
// value" lines. Returns 0, or -1 when a write failed.
int report_more_figures(FILE *out, const SampleFigures *sample, const StudyFigures *study,
                        const SheetFigures *sheet);
