#pragma once
// The text of the further figures, written once: each figure a name and its value, for
// the F2 box ("name: value" lines) and for the shell's "More figures..." section ("name =
// value" lines). A figure that cannot be had gives its reason as the value.
#include <cstdio>

#include "stats/figures.h"
#include "stats/study.h"

// Takes one figure; name and value are valid only during the call.
using MoreFigureSink = void (*)(const char *name, const char *value, void *ctx);

// The worksheet's inputs as the figures take them (only the shell report shows them).
void more_figures_inputs(const SheetFigures *f, MoreFigureSink sink, void *ctx);
// The worksheet's figures: ppm, the three bounds, the bound's confidence, the exact tail.
void more_figures_sheet(const SheetFigures *f, MoreFigureSink sink, void *ctx);
// A sample's figures: moments, median, normality, observed and expected outside.
void more_figures_sample(const SampleFigures *f, MoreFigureSink sink, void *ctx);

// A shell section of "name = value" lines: its title line, the lines, a blank line after.
// failed is set by the first write that fails and stays set.
struct SectionWriter {
    FILE *out;  // where the section goes
    int failed; // 1 once a write failed
};

// Starts *w on out with the line title (such as "More figures...").
void more_figures_section_begin(SectionWriter *w, FILE *out, const char *title);
// A MoreFigureSink that writes "name = value"; ctx is the SectionWriter.
void more_figures_section_line(const char *name, const char *value, void *ctx);
// Ends the section with its blank line. Returns 0, or -1 when any write of it failed.
int more_figures_section_end(SectionWriter *w);

// "More figures..." and the sample's, the capability study's (when study is not nullptr)
// and the worksheet's figures (when sheet is not nullptr; its inputs first) as "name =
// value" lines. Returns 0, or -1 when a write failed.
int report_more_figures(FILE *out, const SampleFigures *sample, const StudyFigures *study,
                        const SheetFigures *sheet);
