#pragma once
// The text of the fits for a sample that is not normal, written once: every figure as a
// name and its value for the shell's "Not normal..." section, the cells of the F2 page's
// table (one column per fit), and the one line that suggests a model.
#include <cstddef>
#include <cstdio>

#include "report/more_figures.h"
#include "stats/nonnormal.h"

// The fits in the order of the page's columns.
constexpr int NN_TEXT_FITS = 3; // lognormal, Weibull, Box-Cox
// The fits' names as the texts use them: "Lognormal", "Weibull", "Box-Cox".
const char *nonnormal_text_fit_name(int fit);

// Every figure of the three fits as name/value pairs ("Weibull shape", "1.84"), a fit
// that cannot be had as one pair with its reason, then "Suggestion".
void nonnormal_text_figures(const NonnormalFigures *f, MoreFigureSink sink, void *ctx);

// Takes one cell of the page's table: the row's name, the fit (0 to 2) and the value,
// each valid only during the call; every row gives its three cells in order.
using NnCellSink = void (*)(const char *row, int fit, const char *value, void *ctx);
// The page's rows: the two parameters, A^2, p, Pp, Ppk and ppm outside. A figure that is
// absent says why in a few words ("no LSL"), a fit that cannot be had "no fit".
void nonnormal_text_cells(const NonnormalFigures *f, NnCellSink sink, void *ctx);

// The suggestion ("the Weibull fit describes these data best (A^2 0.21); its Ppk is
// 0.91") into buf, always NUL-terminated.
void nonnormal_text_suggestion(const NonnormalFigures *f, char *buf, size_t size);

// "Not normal..." and nonnormal_text_figures as "name = value" lines, a blank line after.
// Returns 0, or -1 when a write failed.
int report_nonnormal(FILE *out, const NonnormalFigures *f);
