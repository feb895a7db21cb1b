/*
 * Turns subgroup statistics and index intervals into pairs of name and text, and hands each to the
 * caller's sink together with its ctx. The two writers fill local buffers and use them again for
 * the next pair, so such a text lasts no longer than the sink call. A figure that does not exist
 * is left out and gets no reason. The interval writer takes the level in its names from
 * interval_text_level, which can also be used alone.
 */
#include "report/interval_text.h"

#include <cmath>
#include <cstdlib>

#include "base/fmt.h"

static constexpr int VALUE_ROOM = 160;

void
interval_text_subgroups(const SubgroupShown *s, MoreFigureSink sink, void *ctx)
{
    const Subgroups *g = s->groups;
    char value[VALUE_ROOM];
    int len = 0;
    // The most common size first, then the others as they ascend; those past the room
    // marked "...".
    bool cut = false;
    // Pass 0 takes just the modal size and pass 1 the rest: with sizes 3, 4, 5 and modal 2 the
    // order is 5, 3, 4.
    for (int pass = 0; pass < 2 && !cut; pass++)
        for (int e = 0; e < g->distinct; e++) {
            if ((e == g->modal) != (pass == 0)) continue;
            // One piece takes at most 26 characters with positive counts (", 2147483647 of
            // 2147483647"), so up to len 128 there are 32 bytes or more left and it is written
            // whole. That keeps len equal to what stands in value.
            if (len > VALUE_ROOM - 32) {
                fmt_snprintf(value + len, sizeof value - len, ", ...");
                cut = true;
                break;
            }
            len += fmt_snprintf(value + len, sizeof value - len, "%s%d of %d", len ? ", " : "",
                                g->sizes[e].count, g->sizes[e].n);
        }
    sink("Subgroups", value, ctx);
    if (g->ones > 0) {
        fmt_snprintf(value, sizeof value, "%d, left out of the within sigma", g->ones);
        sink("Subgroups of one value", value, ctx);
    }
    const SubgroupWithin *w = s->within;
    if (w->status != FIGURE_TOO_FEW) {
        fmt_snprintf(value, sizeof value, "%.7g", w->r_bar);
        sink("Mean range R-bar", value, ctx);
        fmt_snprintf(value, sizeof value, "%.7g", w->s_bar);
        sink("Mean deviation S-bar", value, ctx);
        fmt_snprintf(value, sizeof value, "%.7g", w->pooled);
        sink("Pooled deviation Sp", value, ctx);
        fmt_snprintf(value, sizeof value, "%.7g", w->nu);
        sink("Within sigma's degrees of freedom nu", value, ctx);
    }
    if (s->limits == nullptr) return;
    const char *spread = s->kind == SUBGROUP_CHART_R ? "R" : "S";
    for (int e = 0; e < g->distinct; e++) {
        const SubgroupLimits *l = &s->limits[e];
        if (!std::isfinite(l->xbar_lcl)) continue; // no within sigma: no limits
        char name[64];
        fmt_snprintf(name, sizeof name, "X-bar chart, n = %d", l->n);
        fmt_snprintf(value, sizeof value, "LCL %.7g, centre %.7g, UCL %.7g", l->xbar_lcl,
                     s->center, l->xbar_ucl);
        sink(name, value, ctx);
        // A subgroup of one value has no range or deviation, so size 1 gets its X-bar line and no
        // spread line.
        if (l->n < 2) continue;
        fmt_snprintf(name, sizeof name, "%s chart, n = %d", spread, l->n);
        fmt_snprintf(value, sizeof value, "LCL %.7g, centre %.7g, UCL %.7g", l->spread_lcl,
                     l->spread_center, l->spread_ucl);
        sink(name, value, ctx);
    }
}

void
interval_text_level(double level, char *buf, size_t size)
{
    const double percent = 100.0 * level;
    // Tries ever more digits until the text reads back as the percentage within a relative 1e-9.
    // For 0.995 two digits miss 99.5 by 0.5, three give "99.5" and end the search; should none
    // match, the text with 15 digits stays in buf.
    for (int digits = 2; digits <= 15; digits++) {
        fmt_snprintf(buf, size, "%.*g", digits, percent);
        if (std::fabs(std::strtod(buf, nullptr) - percent) <= 1e-9 * percent) return;
    }
}

void
interval_text_study(const StudyCis *ci, MoreFigureSink sink, void *ctx)
{
    if (!(ci->level > 0.0)) return;
    const struct {
        const char *name;
        const StudyInterval *x;
    } rows[] = {
        {"Cp", &ci->within.cp},   {"CPL", &ci->within.cpl},   {"CPU", &ci->within.cpu},
        {"Cpk", &ci->within.cpk}, {"Pp", &ci->overall.cp},    {"PPL", &ci->overall.cpl},
        {"PPU", &ci->overall.cpu}, {"Ppk", &ci->overall.cpk}, {"Cpm", &ci->cpm},
    };
    for (const auto &r : rows) {
        if (r.x->status != FIGURE_OK) continue;
        char name[64], value[VALUE_ROOM], percent[32];
        interval_text_level(ci->level, percent, sizeof percent);
        fmt_snprintf(name, sizeof name, "%s, %s %% interval", r.name, percent);
        fmt_snprintf(value, sizeof value, "%.4g to %.4g (nu %.7g, %s)", r.x->lower, r.x->upper,
                     r.x->nu, r.x->method);
        sink(name, value, ctx);
    }
}
