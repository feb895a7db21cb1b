/*
 * Formats a sample's values, summary and histogram as short pieces of text, handed to the caller's
 * emit function in reading order. Pieces mostly begin with their line break instead of ending with
 * one, so they must be joined as they come, with nothing added between.
 */
#include "report/listing.h"

#include <cstdarg>

#include "base/fmt.h"

static constexpr const char *RULE =
    "\n\t -------- --- --------------------------------------------------";

static void emit_f(ListingEmit emit, void *ctx, const char *fmt, ...)
    __attribute__((format(printf, 3, 4)));

static void
emit_f(ListingEmit emit, void *ctx, const char *fmt, ...)
{
    char buf[128]; // the longest piece is a rule or a figure line
    va_list ap;
    va_start(ap, fmt);
    fmt_vsnprintf(buf, sizeof buf, fmt, ap);
    va_end(ap);
    // buf is gone after the return, so emit must use or copy the text before it returns.
    emit(buf, 0, ctx);
}

void
listing_figures(const double *values, const SampleSummary *s, ListingEmit emit, void *ctx)
{
    emit("\n\t", 0, ctx);
    int column = 1;
    for (int i = 0; i < s->n; i++) {
        emit_f(emit, ctx, "%9.7g\t", values[i]);
        // After four values the next row is begun at once, so a count of 4 or 8 leaves an empty
        // row before the figures.
        if (++column > 4) {
            emit("\n\t", 0, ctx);
            column = 1;
        }
    }
    emit_f(emit, ctx, "\n\n\tNumber of Data Values   = %4d", s->n);
    emit_f(emit, ctx, "\n\tMaximum Data Value      = %9.7g", s->max);
    emit_f(emit, ctx, "\n\tMinimum Data Value      = %9.7g", s->min);
    emit_f(emit, ctx, "\n\tData Mean Value         = %9.7g", s->mean);
    if (s->n > 1) emit_f(emit, ctx, "\n\tData Standard Deviation = %9.7g", s->sd);
}

void
listing_histogram(const SampleSummary *s, ListingEmit emit, void *ctx)
{
    static const char stars[] = "**************************************************";
    emit("\n\t LowLimit Freq", 0, ctx);
    emit(RULE, 0, ctx);
    for (int k = HIST_CLASSES - 1; k >= 0; k--) {
        emit_f(emit, ctx, "\n\t%9.7g %3d ", s->hist_low[k], s->hist_counts[k]);
        // The largest class gets the 50 stars of the rule; 50 x 1100 fits a long.
        long bar = s->largest > 0 ? 50L * s->hist_counts[k] / s->largest : 0;
        // The bar is the tail of the star string: 12 against a largest of 40 gives 15, so printing
        // starts at offset 35. Division rounds down, so 1 against 60 draws no star.
        if (bar > 0) emit(stars + (50 - bar), 1, ctx);
    }
    emit(RULE, 0, ctx);
}
