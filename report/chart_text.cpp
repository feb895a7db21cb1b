#include "report/chart_text.h"

#include <cstring>

#include "base/fmt.h"

static constexpr char NONE_FAILED[] = "no test for special causes failed";
static constexpr char CUT[] = " ...";

void
chart_text_fired(const Chart *c, char *buf, size_t size)
{
    if (size == 0) return;
    if (c->fired_count == 0) {
        fmt_snprintf(buf, size, "%s", NONE_FAILED);
        return;
    }
    buf[0] = '\0';
    size_t len = 0;
    for (int k = 0; k < c->fired_count; k++) {
        const ChartFired *f = &c->fired[k];
        char piece[48];
        for (int j = 0; j < f->count; j++) {
            if (j == 0)
                fmt_snprintf(piece, sizeof piece, "%s%s %d: %d", k == 0 ? "" : "; ",
                             f->chart == CHART_MR ? "MR test" : "Test", f->test, f->points[0]);
            else
                fmt_snprintf(piece, sizeof piece, " %d", f->points[j]);
            const size_t n = std::strlen(piece);
            const bool last = k == c->fired_count - 1 && j == f->count - 1;
            // Room for the piece, and unless it is the last for the cut's mark after it.
            if (len + n + (last ? 0 : sizeof CUT - 1) >= size) {
                fmt_snprintf(buf + len, size - len, "%s", CUT);
                return;
            }
            std::memcpy(buf + len, piece, n + 1);
            len += n;
        }
    }
}

int
chart_text_flagged_count(const Chart *c)
{
    int count = 0;
    for (int i = 0; c->flags != nullptr && i < c->n; i++)
        if (c->flags[i] != 0) count++;
    return count;
}

void
chart_text_verdict(const Chart *c, char *buf, size_t size)
{
    if (c->status == FIGURE_TOO_FEW || c->status == FIGURE_TOO_LARGE) {
        fmt_snprintf(buf, size, "no tests for special causes: %s", figures_why(c->status));
        return;
    }
    const int count = chart_text_flagged_count(c);
    if (count == 0)
        fmt_snprintf(buf, size, "%s", NONE_FAILED);
    else
        fmt_snprintf(buf, size,
                     "%d %s tests for special causes: the indices describe no stable process",
                     count, count == 1 ? "point fails" : "points fail");
}
