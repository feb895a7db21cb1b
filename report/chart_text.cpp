/*
 * Writes the tests that fired on a control chart as one line of text in the caller's buffer. The
 * listing is built twice from the same pieces, once to add up its full length and once to copy it,
 * so it is known before the first copy whether room must be kept for the cut mark.
 */
#include "report/chart_text.h"

#include <cstring>

#include "base/fmt.h"

static constexpr char NONE_FAILED[] = "no test for special causes failed";
static constexpr char CUT[] = " ...";

// The piece of the listing before number j of entry k: the entry's heading for its first.
static void
piece_of(const Chart *c, int k, int j, char *piece, size_t size)
{
    const ChartFired *f = &c->fired[k];
    // The heading carries the first number, so a cut never parts them.
    if (j == 0)
        fmt_snprintf(piece, size, "%s%s %d: %d", k == 0 ? "" : "; ",
                     f->chart == CHART_MR ? "MR test" : "Test", f->test, f->points[0]);
    else
        fmt_snprintf(piece, size, " %d", f->points[j]);
}

void
chart_text_fired(const Chart *c, char *buf, size_t size)
{
    if (size == 0) return;
    if (c->fired_count == 0) {
        fmt_snprintf(buf, size, "%s", NONE_FAILED);
        return;
    }
    char piece[48];
    size_t whole = 0;
    for (int k = 0; k < c->fired_count; k++)
        for (int j = 0; j < c->fired[k].count; j++) {
            piece_of(c, k, j, piece, sizeof piece);
            whole += std::strlen(piece);
        }
    // Cut short, every piece leaves room for the mark after it.
    const size_t reserve = whole < size ? 0 : sizeof CUT - 1;
    buf[0] = '\0';
    size_t len = 0;
    for (int k = 0; k < c->fired_count; k++)
        for (int j = 0; j < c->fired[k].count; j++) {
            piece_of(c, k, j, piece, sizeof piece);
            const size_t n = std::strlen(piece);
            // With size 14, "Test 1: 2 3 4 5" (15) is too long: 9 + 2 + 4 >= 14 stops before " 3",
            // giving "Test 1: 2 ...".
            if (len + n + reserve >= size) {
                fmt_snprintf(buf + len, size - len, "%s", CUT);
                return;
            }
            std::memcpy(buf + len, piece, n + 1);
            len += n;
        }
}
