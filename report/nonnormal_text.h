#pragma once
// The text of the fits for a sample that is not normal, written once: every figure as a
// name and its value for the shell's "Not normal..." section, the cells of the F2 page's
// table (one column per fit), and the one line that suggests a model.
#include <cstddef>
#include <cstdio>

#include "report/section.h"
#include "stats/nonnormal.h"
#include "stats/resolution.h"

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
constexpr int NN_TEXT_ROWS = 8; // of the page's table
// The page's rows: the two parameters, A^2, p, Pp, Ppk, ppm outside and whether the fit's
// own test accepts it. A figure that is
// absent says why in a few words ("no LSL"), a fit that cannot be had "no fit".
void nonnormal_text_cells(const NonnormalFigures *f, NnCellSink sink, void *ctx);

// The suggestion ("the Weibull fit describes these data best (A^2 0.21); its Ppk is
// 0.91") into buf, always NUL-terminated: only a fit its own test accepts; none accepted
// says where to look; an unstable process (f->unstable) is to be made stable first.
void nonnormal_text_suggestion(const NonnormalFigures *f, char *buf, size_t size);

// Why a fit is or is not accepted ("yes: p of ln x 0.34, at least 0.05"), into buf.
void nonnormal_text_accepted(const NonnormalFigures *f, int fit, char *buf, size_t size);

// "normal model rejected (p = 6.6e-005)" into buf, or "" when the test does not reject.
void nonnormal_text_rejected(const NonnormalFigures *f, char *buf, size_t size);

// The rounding note ("6 distinct values in 50, read to 0.01, above sigma/5: the normality
// test and the fits react to the rounding") into buf, or "" when r is not rounded.
void nonnormal_text_rounding(const Resolution *r, char *buf, size_t size);

// What leads the "Capability..." section when the normality test rejects: the accepted
// fit's PPL, PPU, Ppk and expected ppm (the sides that exist), the suggestion, and the
// normal figures marked as a rejected model; the rounding note where r (or nullptr) says
// so. Nothing when the test does not reject and the data are not rounded.
void nonnormal_text_headline(const NonnormalFigures *f, const Resolution *r, MoreFigureSink sink,
                             void *ctx);

// "Not normal..." and nonnormal_text_figures as "name = value" lines, a blank line after.
// Returns 0, or -1 when a write failed.
int report_nonnormal(FILE *out, const NonnormalFigures *f);
