/*
 * Turns the status codes of the fits for data that are not normal into remarks on which JSON keys
 * are null. Key and status pairs first gather in a fixed table, in the order they are added; then
 * the keys that share a status are joined into one line, which goes to the caller's callback with
 * the reason after a colon.
 */
#include "shell/shell_nonnormal.h"

#include <cmath>

#include "base/fmt.h"

namespace {
// A key of the JSON and why it is null (NN_OK: it is not).
struct NullKey {
    const char *key;
    int status;
};
} // namespace

// Must cover the longest table: 4 keys for the fits and the suggestion, 5 for each of two
// percentile fits and 11 for Box-Cox make 25. A key past the end is dropped without a word.
static constexpr int MAX_KEYS = 40;

static void
add(NullKey *keys, int *count, const char *key, int status)
{
    if (*count < MAX_KEYS) keys[(*count)++] = NullKey{key, status};
}

// For a figure that one side is enough to give: null only when both sides fail, and then the lower
// side's reason is told.
static int
either(int lower, int upper)
{
    return lower == NN_OK || upper == NN_OK ? NN_OK : lower;
}

// For a figure that needs both sides: the first failure counts, the lower before the upper.
static int
both(int lower, int upper)
{
    return lower != NN_OK ? lower : upper;
}

// The keys of a percentile fit that hang on a limit.
static void
add_sides(NullKey *keys, int *count, const char *const names[5], const NnPercentile *p)
{
    // The order of names is fixed: pp, ppl, ppu, below, above. With only the lower side failing,
    // pp, ppl and below are null.
    add(keys, count, names[0], both(p->lower_status, p->upper_status));
    add(keys, count, names[1], p->lower_status);
    add(keys, count, names[2], p->upper_status);
    add(keys, count, names[3], p->lower_status);
    add(keys, count, names[4], p->upper_status);
}

void
shell_nonnormal_nulls(const NonnormalFigures *f, ShellStudyLine line, void *ctx)
{
    NullKey keys[MAX_KEYS];
    int count = 0;
    add(&keys[0], &count, "nonnormal.lognormal", f->lognormal.status);
    add(keys, &count, "nonnormal.weibull", f->weibull.status);
    add(keys, &count, "nonnormal.boxcox", f->boxcox.status);
    if (f->suggested == NN_SUGGEST_NONE)
        add(keys, &count, "nonnormal.suggested",
            f->normal_status != NN_OK ? f->normal_status : f->lognormal.status);
    static const char *const ln_keys[5] = {
        "nonnormal.lognormal.pp", "nonnormal.lognormal.ppl", "nonnormal.lognormal.ppu",
        "nonnormal.lognormal.ppm.below", "nonnormal.lognormal.ppm.above"};
    static const char *const wb_keys[5] = {"nonnormal.weibull.pp", "nonnormal.weibull.ppl",
                                           "nonnormal.weibull.ppu", "nonnormal.weibull.ppm.below",
                                           "nonnormal.weibull.ppm.above"};
    if (f->lognormal.status == NN_OK) add_sides(keys, &count, ln_keys, &f->lognormal.idx);
    if (f->weibull.status == NN_OK) add_sides(keys, &count, wb_keys, &f->weibull.idx);
    const NnBoxCox *b = &f->boxcox;
    if (b->status == NN_OK) {
        add(keys, &count, "nonnormal.boxcox.lsl", b->lsl_status);
        add(keys, &count, "nonnormal.boxcox.usl", b->usl_status);
        add(keys, &count, "nonnormal.boxcox.target", b->target_status);
        // Of the upper side's reasons only a zero sigma counts here; a2 and p are not reported for
        // a missing limit.
        const int spread = b->upper_status == NN_SIGMA_ZERO ? NN_SIGMA_ZERO : NN_OK;
        add(keys, &count, "nonnormal.boxcox.a2", spread);
        add(keys, &count, "nonnormal.boxcox.p", spread);
        add(keys, &count, "nonnormal.boxcox.cp", both(b->lower_status, b->upper_status));
        add(keys, &count, "nonnormal.boxcox.cpk", either(b->lower_status, b->upper_status));
        add(keys, &count, "nonnormal.boxcox.pp", both(b->lower_status, b->upper_status));
        add(keys, &count, "nonnormal.boxcox.ppk", either(b->lower_status, b->upper_status));
        add(keys, &count, "nonnormal.boxcox.ppm.below", b->lower_status);
        add(keys, &count, "nonnormal.boxcox.ppm.above", b->upper_status);
    }
    bool said[MAX_KEYS] = {};
    for (int k = 0; k < count; k++) {
        if (said[k] || keys[k].status == NN_OK) continue;
        char text[1024];
        int len = 0;
        // Starting at k gathers the later keys of equal status too, and said keeps them from
        // opening a line of their own.
        for (int j = k; j < count; j++) {
            if (said[j] || keys[j].status != keys[k].status) continue;
            said[j] = true;
            len += fmt_snprintf(text + len, sizeof text - len, "%s%s", len > 0 ? ", " : "",
                                keys[j].key);
            // Keeps the next offset inside text when the list was cut short.
            if (len >= static_cast<int>(sizeof text)) len = sizeof text - 1;
        }
        fmt_snprintf(text + len, sizeof text - len, ": %s", nonnormal_why(keys[k].status));
        // text lives only for this pass, so the callback must use or copy it before returning.
        line(text, ctx);
    }
}
