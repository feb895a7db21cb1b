#include "report/chart_text.h"

#include <cmath>
#include <cstring>

#include "base/fmt.h"
#include "report/point_name.h"

static constexpr char NONE_FAILED[] = "no chosen test failed";
static constexpr char CUT[] = " ...";

void
chart_text_thousands(long long n, char *buf, size_t size)
{
    char digits[32];
    fmt_snprintf(digits, sizeof digits, "%lld", n < 0 ? -n : n);
    const int len = static_cast<int>(std::strlen(digits));
    char out[48];
    int o = 0;
    if (n < 0) out[o++] = '-';
    for (int i = 0; i < len; i++) {
        if (i > 0 && (len - i) % 3 == 0) out[o++] = ',';
        out[o++] = digits[i];
    }
    out[o] = '\0';
    fmt_snprintf(buf, size, "%s", out);
}

void
chart_text_set_name(uint16_t tests, const char *spread, char *buf, size_t size)
{
    // Items: runs of consecutive tests (three or more as "a to b"), then the spread chart's.
    char items[CHART_TESTS + 1][16];
    int count = 0, numbers = 0;
    for (int k = 1; k <= CHART_TESTS;) {
        if (!(tests & (1u << (k - 1)))) {
            k++;
            continue;
        }
        int last = k;
        while (last < CHART_TESTS && (tests & (1u << last)))
            last++;
        if (last - k >= 2) {
            fmt_snprintf(items[count++], sizeof items[0], "%d to %d", k, last);
            numbers += 2;
        } else {
            for (int j = k; j <= last; j++, numbers++)
                fmt_snprintf(items[count++], sizeof items[0], "%d", j);
        }
        k = last + 1;
    }
    const bool mr = tests & CHART_MR_BIT;
    if (count == 0) {
        if (mr)
            fmt_snprintf(buf, size, "the %s test", spread);
        else
            fmt_snprintf(buf, size, "no test");
        return;
    }
    if (mr) fmt_snprintf(items[count++], sizeof items[0], "%s", spread);
    size_t len = 0;
    len += fmt_snprintf(buf, size, "%s", numbers + (mr ? 1 : 0) > 1 ? "tests " : "test ");
    for (int i = 0; i < count && len < size; i++) {
        const char *sep = i == 0 ? "" : i == count - 1 ? " and " : ", ";
        len += fmt_snprintf(buf + len, size - len, "%s%s", sep, items[i]);
    }
}

// The piece of the listing before number j of entry k: the entry's heading for its first;
// j == cap gives the tail " and N more".
static void
piece_of(const Chart *c, const ChartFired *f, int k, int j, int cap, char *piece, size_t size)
{
    if (cap > 0 && j == cap) {
        char more[32];
        chart_text_thousands(f->count - cap, more, sizeof more);
        fmt_snprintf(piece, size, " and %s more", more);
        return;
    }
    char name[72]; // a label's 64 bytes and room to spare
    point_name(f->points[j], name, sizeof name);
    if (j == 0)
        fmt_snprintf(piece, size, "%s%s%s %d: %s", k == 0 ? "" : "; ",
                     f->chart == CHART_MR ? chart_name(c, CHART_MR) : "",
                     f->chart == CHART_MR ? " test" : "Test", f->test, name);
    else
        fmt_snprintf(piece, size, " %s", name);
}

// Pieces entry f has: its numbers up to the cap, and the tail when there are more.
static int
pieces_of(const ChartFired *f, int cap)
{
    return cap > 0 && f->count > cap ? cap + 1 : f->count;
}

void
chart_text_fired(const Chart *c, uint16_t tests, int cap, char *buf, size_t size)
{
    if (size == 0) return;
    ChartFired fired[CHART_TESTS + 1];
    const int count = c->status == FIGURE_OK ? chart_fired_chosen(c, tests, fired) : 0;
    if (count == 0) {
        fmt_snprintf(buf, size, "%s", NONE_FAILED);
        return;
    }
    char piece[96];
    size_t whole = 0;
    for (int k = 0; k < count; k++)
        for (int j = 0; j < pieces_of(&fired[k], cap); j++) {
            piece_of(c, &fired[k], k, j, cap, piece, sizeof piece);
            whole += std::strlen(piece);
        }
    // Cut short, every piece leaves room for the mark after it.
    const size_t reserve = whole < size ? 0 : sizeof CUT - 1;
    buf[0] = '\0';
    size_t len = 0;
    for (int k = 0; k < count; k++)
        for (int j = 0; j < pieces_of(&fired[k], cap); j++) {
            piece_of(c, &fired[k], k, j, cap, piece, sizeof piece);
            const size_t n = std::strlen(piece);
            if (len + n + reserve >= size) {
                fmt_snprintf(buf + len, size - len, "%s", CUT);
                return;
            }
            std::memcpy(buf + len, piece, n + 1);
            len += n;
        }
}

// The decimals that show x (> 0) to one significant digit once rounded: 0.096 rounds to
// 0.1, which needs one decimal fewer than 0.096 would.
static int
one_digit_decimals(double x)
{
    int decimals = static_cast<int>(std::ceil(-std::log10(x)));
    if (decimals < 0) decimals = 0;
    const double scale = std::pow(10.0, decimals);
    if (decimals > 0 && std::round(x * scale) >= 10.0) decimals--;
    return decimals;
}

void
chart_text_percent(double share, char *buf, size_t size)
{
    const double pct = 100.0 * share;
    if (!std::isfinite(pct))
        fmt_snprintf(buf, size, "?");
    else if (share <= 0.0)
        fmt_snprintf(buf, size, "0");
    else if (share >= 1.0)
        fmt_snprintf(buf, size, "100");
    else if (pct < 0.001) // a normal K's far tail: no digit of it means anything
        fmt_snprintf(buf, size, "less than 0.001");
    else if (pct < 0.95)
        fmt_snprintf(buf, size, "%.*f", one_digit_decimals(pct), pct);
    else if (pct > 99.05) // the rest to one digit: 99.7, 99.97; never a 100 that is not all
        fmt_snprintf(buf, size, "%.*f", one_digit_decimals(100.0 - pct), pct);
    else if (pct < 9.95)
        fmt_snprintf(buf, size, "%.1f", pct);
    else
        fmt_snprintf(buf, size, "%.0f", pct);
}

// "23 % of studies", or "none of 20,000 studies" where no replication showed it.
static void
share_of_studies(double share, int replications, char *buf, size_t size)
{
    if (share <= 0.0) {
        char reps[32];
        chart_text_thousands(replications, reps, sizeof reps);
        fmt_snprintf(buf, size, "none of %s studies", reps);
        return;
    }
    char pct[32];
    chart_text_percent(share, pct, sizeof pct);
    fmt_snprintf(buf, size, "%s %% of studies", pct);
}

// A distance in sigma for a reader: one decimal ("10.3"), three digits past 1000.
static void
sigmas_text(double far, char *buf, size_t size)
{
    if (far < 1000.0)
        fmt_snprintf(buf, size, "%.1f", far);
    else
        fmt_snprintf(buf, size, "%.3g", far);
}

void
chart_text_verdict(const Chart *c, uint16_t tests, const ChartPrice *price, char *buf, size_t size)
{
    if (c->status != FIGURE_OK) {
        // The chart's "too few values" is the study's "n < 2": one reason, said one way
        // (subgroups' charts have too few values in every subgroup, not n < 2).
        int why = c->status == FIGURE_TOO_FEW && c->kind == CHART_KIND_IMR ? FIGURE_ONE_VALUE
                                                                           : c->status;
        fmt_snprintf(buf, size, "no tests for special causes: %s", figures_why(why));
        return;
    }
    char name[64], values[32], pct[48], points[32];
    chart_text_set_name(tests, chart_name(c, CHART_MR), name, sizeof name);
    chart_text_thousands(c->n, values, sizeof values);
    const char *unit = c->kind == CHART_KIND_IMR ? (c->n == 1 ? "value" : "values") // what n counts
                       : c->n == 1               ? "subgroup"
                                                 : "subgroups";
    const int flagged = chart_count_chosen(c, tests);
    const bool priced = price != nullptr && price->status == FIGURE_OK && price->replications > 0;
    const bool single = (tests & (tests - 1)) == 0;
    if (flagged == 0) {
        if (!priced) {
            fmt_snprintf(buf, size, "%s (%s)", NONE_FAILED, name);
            return;
        }
        share_of_studies(price->false_alarm, price->replications, pct, sizeof pct);
        fmt_snprintf(buf, size, "%s (%s); a stable process of %s %s fails %s in %s",
                     NONE_FAILED, name, values, unit, single ? "it" : "one of them", pct);
        return;
    }
    chart_text_thousands(flagged, points, sizeof points);
    size_t len =
        static_cast<size_t>(fmt_snprintf(buf, size, "%s point%s fail%s %s", points,
                                         flagged == 1 ? "" : "s", flagged == 1 ? "s" : "", name));
    if (!priced || len >= size) return;
    static constexpr char LOOK[] = "look for special causes before trusting the indices";
    if (chart_price_far_alarm(price, flagged)) {
        // Few points, but one further out than stable samples put any: one gross error.
        char far[32];
        sigmas_text(price->far, far, sizeof far);
        share_of_studies(price->p_far, price->replications, pct, sizeof pct);
        fmt_snprintf(buf + len, size - len,
                     "%s %s sigma from the centre line; a stable process of %s %s shows a point "
                     "that far in %s: %s",
                     flagged == 1 ? "," : ", the furthest", far, values, unit, pct, LOOK);
        return;
    }
    share_of_studies(price->p, price->replications, pct, sizeof pct);
    fmt_snprintf(buf + len, size - len, "; a stable process of %s %s shows as many in %s: %s",
                 values, unit, pct,
                 chart_price_alarm(price, flagged) ? LOOK : "no evidence against stability");
}

void
chart_text_far(const Chart *c, uint16_t tests, const ChartPrice *price, char *buf, size_t size)
{
    if (size == 0) return;
    buf[0] = '\0';
    int at = c->far_point, on = CHART_I;
    if (c->kind != CHART_KIND_IMR) chart_far_chosen(c, tests, &at, &on);
    if (c->status != FIGURE_OK || at < 0 || price == nullptr || price->status != FIGURE_OK ||
        price->replications == 0 || std::isnan(price->p_far))
        return;
    char far[32], point[96], values[32], pct[48]; // a label is at most 64 bytes
    sigmas_text(price->far, far, sizeof far);
    // A subgroups' chart: the subgroup's number from 1; its mean in sigma / sqrt(n_i), its
    // range or deviation in its own sigma.
    const bool points = c->kind == CHART_KIND_IMR;
    if (points)
        point_name(at, point, sizeof point);
    else if (on == CHART_MR)
        fmt_snprintf(point, sizeof point, "%d, its %s", at + 1,
                     c->kind == CHART_KIND_XBAR_R ? "range" : "deviation");
    else
        fmt_snprintf(point, sizeof point, "%d", at + 1);
    chart_text_thousands(c->n, values, sizeof values);
    share_of_studies(price->p_far, price->replications, pct, sizeof pct);
    fmt_snprintf(buf, size,
                 "%s sigma from the centre line (%s %s); a stable process of %s %s shows a "
                 "point that far in %s",
                 far, points ? "point" : "subgroup", point, values,
                 points ? (c->n == 1 ? "value" : "values") : (c->n == 1 ? "subgroup" : "subgroups"),
                 pct);
}

void
chart_text_se(const ChartPrice *price, char *buf, size_t size)
{
    // Every replication alike has a binomial se of 0; one replication's weight bounds it.
    const double se_pct = 100.0 * price->se;
    if (se_pct > 0.0) {
        fmt_snprintf(buf, size, "se %.*f %%", one_digit_decimals(se_pct), se_pct);
    } else {
        const double bound = 100.0 / price->replications;
        fmt_snprintf(buf, size, "se below %.*f %%", one_digit_decimals(bound), bound);
    }
}

void
chart_text_price_note(const ChartPrice *price, double normal_p, char *buf, size_t size)
{
    if (size == 0) return;
    buf[0] = '\0';
    if (price == nullptr || price->status != FIGURE_OK || price->replications == 0) return;
    if (!(normal_p < PRICE_ALPHA)) return; // NaN: no test, no note
    fmt_snprintf(buf, size,
                 "the price is that of normal data, which the normality test rejects here (p = "
                 "%.2g): the verdict may be far off",
                 normal_p);
}

void
chart_text_price(const ChartPrice *price, char *buf, size_t size)
{
    if (price->status != FIGURE_OK || price->replications == 0) {
        fmt_snprintf(buf, size, "no price: %s",
                     figures_why(price->status == FIGURE_OK ? FIGURE_TOO_FEW : price->status));
        return;
    }
    char pct[32], se[48], reps[32];
    chart_text_percent(price->false_alarm, pct, sizeof pct);
    chart_text_se(price, se, sizeof se);
    size_t len = static_cast<size_t>(
        fmt_snprintf(buf, size, "false alarm %s %% (%s); power at a shift of", pct, se));
    for (int j = 0; j < PRICE_SHIFTS && len < size; j++)
        len += fmt_snprintf(buf + len, size - len, " %g", price->shift[j]);
    if (len < size) len += fmt_snprintf(buf + len, size - len, " sigma:");
    for (int j = 0; j < PRICE_SHIFTS && len < size; j++) {
        chart_text_percent(price->power[j], pct, sizeof pct);
        len += fmt_snprintf(buf + len, size - len, " %s %%", pct);
    }
    chart_text_thousands(price->replications, reps, sizeof reps);
    // The method's words after "simulation" say how p was found, if not by the share.
    const size_t head = sizeof PRICE_DIRECT - 1;
    const char *rest =
        std::strncmp(price->method, PRICE_DIRECT, head) == 0 ? price->method + head : "";
    if (len < size)
        fmt_snprintf(buf + len, size - len, "; simulation, %s replications%s", reps, rest);
}
