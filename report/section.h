#pragma once
// A shell section of "name = value" lines, written once for every report that has one:
// its title line, the lines, a blank line after. The figures' writers (more_figures,
// study_text, nonnormal_text) all hand their pairs to it through a MoreFigureSink.
#include <cstdio>

// Takes one figure; name and value are valid only during the call.
using MoreFigureSink = void (*)(const char *name, const char *value, void *ctx);

// failed is set by the first write that fails and stays set.
struct SectionWriter {
    FILE *out;  // where the section goes
    int failed; // 1 once a write failed
};

// Starts *w on out with the line title (such as "More figures...").
void section_begin(SectionWriter *w, FILE *out, const char *title);
// A MoreFigureSink that writes "name = value"; ctx is the SectionWriter.
void section_line(const char *name, const char *value, void *ctx);
// Ends the section with its blank line. Returns 0, or -1 when any write of it failed.
int section_end(SectionWriter *w);
