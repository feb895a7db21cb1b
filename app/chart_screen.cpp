#include "app/chart_screen.h"

#include <cctype>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "app/box_text.h"
#include "app/help.h"
#include "app/subgroup_view.h"
#include "base/colour.h"
#include "base/fmt.h"
#include "base/keys.h"
#include "base/mem.h"
#include "platform/platform.h"
#include "report/chart_text.h"
#include "state/run_state.h"
#include "stats/simulate.h"
#include "tui/help_box.h"
#include "tui/kbd.h"
#include "tui/scr.h"

// ==== Layout ====
// Title, the I chart (heading, plot, observation numbers), the MR chart (heading, plot;
// its columns are the I chart's), the chosen tests with their price, rows of the verdict
// and the tests that fired, the keys. Each chart has a margin naming its lines, and a row
// outside each limit that only points beyond it take.
static constexpr int ROW_TITLE = 0;
static constexpr int ROW_I_HEAD = 1, I_TOP = 2, I_ROWS = 10, ROW_I_AXIS = 12;
static constexpr int ROW_MR_HEAD = 13, MR_TOP = 14, MR_ROWS = 5;
static constexpr int ROW_SET = 19;                 // the line under the charts
static constexpr int ROW_LIST = 20, LIST_ROWS = 4; // the verdict, then the tests that fired
static constexpr int ROW_KEYS = 24;
static constexpr int PLOT_LEFT = 16;   // column of the page's first observation
static constexpr int LABEL_VALUE = 11; // characters a line's value gets in the margin
static constexpr int NUMBER_STEP = 10; // observations between two numbers on the axis
static constexpr int TEXT_LEFT = 1, TEXT_WIDTH = PLAT_COLS - 2; // the text rows

static constexpr int FG = CLR_LIGHT_GREY, BG = CLR_BLUE;
static constexpr int BAR_FG = CLR_BLACK, BAR_BG = CLR_CYAN; // title and keys
static constexpr int POINT_FG = CLR_WHITE;
static constexpr int FLAG_FG = CLR_YELLOW; // the digit of a flagged point: shows in mono too
static constexpr int LIMIT_FG = CLR_LIGHT_RED, CENTRE_FG = CLR_LIGHT_GREEN;
static constexpr int SET_FG = CLR_WHITE; // the chosen tests' name, which a tap steps as T does
static constexpr int POINT = 0x07;       // CP437 bullet
static constexpr int CENTRE_LINE = 0xC4; // single rule
static constexpr int LIMIT_LINE = 0xCD;  // double rule, told from the centre without colour
static constexpr int DONE_MARK = 0xDB, TODO_MARK = 0xB0; // full block, light shade
static constexpr int PROGRESS_CELLS = 20;                // the progress mark's width

static constexpr char SET_LEAD[] = " Chosen (T): "; // before the set's name on ROW_SET

namespace {
// One chart's rows: the value at the first and at the last row inside the reserved ones,
// and the limits, beyond which a point goes to a row of its own.
struct Scale {
    int top, rows;
    int below;     // 1: a row kept under the lower limit; 0: nothing lies below it
    double hi, lo; // values of rows top + 1 and top + rows - 1 - below
    double ucl, lcl;
};
} // namespace

// Row of y on the scale, the limit's own row where y is a limit: the nearest of the
// inner rows spread evenly from hi down to lo, the middle one when hi = lo. Halves first,
// so that limits near the ends of the doubles do not overflow the span.
static int
scale_nearest(const Scale *s, double y)
{
    const int first = s->top + 1, count = s->rows - 1 - s->below;
    const double span = s->hi * 0.5 - s->lo * 0.5;
    if (!(span > 0.0)) return first + count / 2;
    double r = std::round((s->hi * 0.5 - y * 0.5) / span * (count - 1));
    if (r < 0.0) r = 0.0;
    if (r > count - 1) r = count - 1;
    return first + static_cast<int>(r);
}

// Row of a point y: as scale_nearest, but a point beyond a limit never on the limit's
// row; the row kept outside the limit takes it when it would be.
static int
scale_row(const Scale *s, double y)
{
    int r = scale_nearest(s, y);
    if (y > s->ucl) {
        const int limit = scale_nearest(s, s->ucl);
        if (r >= limit) r = limit - 1;
    }
    if (y < s->lcl && s->below) {
        const int limit = scale_nearest(s, s->lcl);
        if (r <= limit) r = limit + 1;
    }
    return r;
}

// ==== Drawing ====

static void
put_text(const char *s, int fg, int bg, int row, int col)
{
    scr_puts_at(s, fg, bg, row, col);
}

static void
fill_row(int row, int fg, int bg)
{
    cursor_set(row, 0);
    scr_put_cells(PLAT_COLS, ' ', fg, bg);
}

// %.7g of v, or fewer digits until it fits in width characters.
static void
fit_value(char *buf, size_t size, double v, int width)
{
    for (int digits = 7; digits >= 1; digits--) {
        fmt_snprintf(buf, size, "%.*g", digits, v);
        if (static_cast<int>(std::strlen(buf)) <= width) return;
    }
}

// A horizontal line across the page's columns at the row of y, named in the margin.
static void
draw_line(const Scale *s, double y, const char *name, int ch, int fg)
{
    const int row = scale_nearest(s, y);
    cursor_set(row, PLOT_LEFT);
    scr_put_cells(CHART_PAGE, ch, fg, BG);
    char value[24], label[PLOT_LEFT + 1];
    fit_value(value, sizeof value, y, LABEL_VALUE);
    fmt_snprintf(label, sizeof label, "%-3s %*s", name, LABEL_VALUE, value);
    put_text(label, fg, BG, row, 0);
}

static void
draw_axis(int row, int first, int last, bool grouped)
{
    put_text(grouped ? "subgroup" : "observation", FG, BG, row, 0);
    for (int i = first; i <= last; i++) {
        if (i % NUMBER_STEP != 0) continue;
        char number[12];
        fmt_snprintf(number, sizeof number, "%d", i);
        put_text(number, FG, BG, row, PLOT_LEFT + i - first);
    }
}

int
chart_screen_pages(int n)
{
    return n <= 0 ? 1 : (n + CHART_PAGE - 1) / CHART_PAGE;
}

uint16_t
chart_screen_tests()
{
    return run.chart_tests != 0 ? run.chart_tests : CHART_SET_DEFAULT;
}

// ==== The rows of text under the charts ====
// The verdict and the list of the chosen tests that fired, broken at blanks into rows of
// the text's width, LIST_ROWS of them to a list page.

static constexpr int LIST_LINES = 96;  // rows the longest text takes: 9 tests of 40 numbers
static constexpr int LIST_TEXT = 4096; // bytes of that text

namespace {
struct ListLines {
    char text[LIST_TEXT];                   // the verdict, '\n', the tests that fired
    int count;                              // lines in use
    int start[LIST_LINES], len[LIST_LINES]; // each line's first byte and length in text
};
} // namespace

// text broken into lines, each of its own '\n'-separated parts starting a line.
static void
list_break(ListLines *l)
{
    l->count = 0;
    const char *t = l->text;
    while (*t != '\0' && l->count < LIST_LINES) {
        const char *end = std::strchr(t, '\n');
        const size_t part = end != nullptr ? static_cast<size_t>(end - t) : std::strlen(t);
        char piece[LIST_TEXT];
        fmt_snprintf(piece, sizeof piece, "%.*s", static_cast<int>(part), t);
        const char *p = piece;
        while (*p != '\0' && l->count < LIST_LINES) {
            // A percentage stays with its sign: a line never starts with "%".
            const char *next;
            int room = TEXT_WIDTH, take;
            for (;;) {
                take = box_text_line(p, room, &next);
                if (*next != '%' || take < 2) break;
                room = take - 1;
            }
            l->start[l->count] = static_cast<int>(t - l->text + (p - piece));
            l->len[l->count] = take;
            l->count++;
            p = next;
        }
        t += part;
        if (*t == '\n') t++;
    }
}

// The verdict (with a price) and the list of the chosen tests that fired, as lines.
static void
list_make(const Chart *c, uint16_t tests, const ChartPrice *price, ListLines *l)
{
    l->text[0] = '\0';
    size_t len = 0;
    if (price != nullptr) {
        chart_text_verdict(c, tests, price, l->text, sizeof l->text - 2);
        len = std::strlen(l->text);
        if (len > 0) {
            l->text[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(l->text[0])));
            l->text[len++] = '.';
            l->text[len++] = '\n';
            l->text[len] = '\0';
        }
    }
    if (chart_count_chosen(c, tests) > 0)
        chart_text_fired(c, tests, CHART_TEXT_CAP, l->text + len, sizeof l->text - len);
    list_break(l);
}

static int
list_pages(const ListLines *l)
{
    return l->count <= LIST_ROWS ? 1 : (l->count + LIST_ROWS - 1) / LIST_ROWS;
}

// ==== The line under the charts: the chosen tests and their price ====

// p as a reader takes it, two significant digits ("0.31", "0.044", "1"), and below
// 0.0001 (fewer than 2 in 20,000 stable samples show as many) as such.
static void
p_text(double p, char *buf, size_t size)
{
    if (p >= 0.0001)
        fmt_snprintf(buf, size, "= %.2g", p);
    else
        fmt_snprintf(buf, size, "< 0.0001");
}

// Columns of the set's name on ROW_SET, for a tap to step it.
static int
set_name_end(const Chart *c, uint16_t tests)
{
    char name[48];
    chart_text_set_name(tests, chart_name(c, CHART_MR), name, sizeof name);
    return static_cast<int>(std::strlen(SET_LEAD) + std::strlen(name));
}

// The progress mark at (row, col): PROGRESS_CELLS cells, full blocks for the share done,
// shades for the rest, then the percentage.
static void
draw_progress(double progress, int row, int col, int fg, int bg)
{
    const int done = static_cast<int>(progress * PROGRESS_CELLS);
    // scr_put_cells leaves the cursor where it was: each run placed on its own.
    cursor_set(row, col);
    scr_put_cells(done, DONE_MARK, fg, bg);
    cursor_set(row, col + done);
    scr_put_cells(PROGRESS_CELLS - done, TODO_MARK, fg, bg);
    char text[16];
    fmt_snprintf(text, sizeof text, "%3d %%", static_cast<int>(progress * 100.0));
    put_text(text, fg, bg, row, col + 1 + PROGRESS_CELLS);
}

// The chosen set, then its price: the false-alarm probability, its standard error, p and
// far p (where there is one), or the progress mark while it is computed (progress < 0: no
// memory for it). A long set name leaves narrower gaps, then no se (F1 gives it).
static void
draw_set_line(const Chart *c, uint16_t tests, const ChartPrice *price, double progress)
{
    fill_row(ROW_SET, FG, BG);
    char name[48], text[2 * PLAT_COLS], fa[16], se[48], p[24], far[40];
    chart_text_set_name(tests, chart_name(c, CHART_MR), name, sizeof name);
    put_text(SET_LEAD, FG, BG, ROW_SET, 0);
    put_text(name, SET_FG, BG, ROW_SET, static_cast<int>(std::strlen(SET_LEAD)));
    const int col = set_name_end(c, tests) + 3;
    if (price != nullptr && price->status == FIGURE_OK) {
        chart_text_percent(price->false_alarm, fa, sizeof fa);
        chart_text_se(price, se, sizeof se);
        p_text(price->p, p, sizeof p);
        far[0] = '\0';
        if (!std::isnan(price->p_far)) {
            char pf[24];
            p_text(price->p_far, pf, sizeof pf);
            fmt_snprintf(far, sizeof far, "far p %s", pf);
        }
        for (int form = 0; form < 3; form++) {
            const char *sep = form == 0 ? "   " : "  ";
            if (form < 2)
                fmt_snprintf(text, sizeof text, "false alarm %s %% (%s)%sp %s%s%s", fa, se, sep, p,
                             far[0] != '\0' ? sep : "", far);
            else
                fmt_snprintf(text, sizeof text, "false alarm %s %%%sp %s%s%s", fa, sep, p,
                             far[0] != '\0' ? sep : "", far);
            if (col + static_cast<int>(std::strlen(text)) <= PLAT_COLS) break;
        }
        put_text(text, FG, BG, ROW_SET, col);
    } else if (price != nullptr) {
        fmt_snprintf(text, sizeof text, "no price: %s", figures_why(price->status));
        put_text(text, FG, BG, ROW_SET, col);
    } else if (progress < 0.0) {
        put_text("no price: no memory for it", FG, BG, ROW_SET, col);
    } else {
        put_text("price", FG, BG, ROW_SET, col);
        draw_progress(progress, ROW_SET, col + 6, FG, BG);
    }
}

// ==== The whole screen ====

namespace {
// What one chart screen shows: the chart, its pages, the chosen set and its price.
struct View {
    const Chart *c;
    std::span<const double> values;
    int page, pages;    // the chart's page shown, and how many there are
    uint16_t tests;     // the chosen set
    ListLines list;     // the verdict and the tests that fired, in lines
    int list_page;      // the list's page shown
    PriceRun price_run; // the price under way, while running
    int running;        // 1 while price_run computes the set's price
    int priced;         // 1 when price holds the set's price
    int no_memory;      // 1 when the set's price could not be begun
    ChartPrice price;   // the set's price, once priced
    int budget;         // replications the next step asks for
    SubgroupView *sub;  // the subgroups shown (S), or nullptr for individual values
    PriceChart sub_chart; // their price's count, while sub is shown
};
} // namespace

static View *shown; // the chart screen waiting for keys, or nullptr (for its pointer hook)

static void
draw_keys(const View *v)
{
    fill_row(ROW_KEYS, BAR_FG, BAR_BG);
    char text[PLAT_COLS + 1], list[24] = "";
    const int pages = list_pages(&v->list);
    if (pages > 1) fmt_snprintf(list, sizeof list, "  L: list %d/%d", v->list_page + 1, pages);
    fmt_snprintf(text, sizeof text,
                 " PgDn PgUp Home End: page  T: tests  S: size%s  F1: help  Esc: back", list);
    put_text(text, BAR_FG, BAR_BG, ROW_KEYS, 0);
}

static void
draw_list(const View *v)
{
    for (int k = 0; k < LIST_ROWS; k++) {
        fill_row(ROW_LIST + k, FG, BG);
        const int line = v->list_page * LIST_ROWS + k;
        if (line >= v->list.count) continue;
        char text[PLAT_COLS + 1];
        fmt_snprintf(text, sizeof text, "%.*s", v->list.len[line],
                     v->list.text + v->list.start[line]);
        put_text(text, FG, BG, ROW_LIST + k, TEXT_LEFT);
    }
}

// The charts of the page: heading, limits, centre lines and points, the chosen tests'
// digits on the points they flag.
// The charts of c: its points values, one a column; a subgroups' chart (its kind, sub its
// subgroups) has the subgroup means there, their ranges or deviations below, the lines those
// of the most common size and a subgroup of another size its own limits in its column.
static void
draw_charts(const Chart *c, std::span<const double> values, int page, uint16_t tests,
            const SubgroupView *sub)
{
    const bool grouped = c->kind != CHART_KIND_IMR && sub != nullptr;
    const SubgroupLimits *modal = grouped ? &sub->chart.limits[sub->groups.modal] : nullptr;
    const double spread_lcl =
        modal != nullptr && std::isfinite(modal->spread_lcl) ? modal->spread_lcl : 0.0;
    const int n = static_cast<int>(values.size());
    const int pages = chart_screen_pages(n);
    const int first = page * CHART_PAGE;
    const int last = first + CHART_PAGE - 1 < n - 1 ? first + CHART_PAGE - 1 : n - 1;

    // One scale for every page, so that the pages can be compared.
    Scale is = {I_TOP, I_ROWS, 1, c->ucl, c->lcl, c->ucl, c->lcl};
    double mr_top = c->mr_ucl;
    for (int i = 0; i < n; i++) {
        if (values[i] > is.hi) is.hi = values[i];
        if (values[i] < is.lo) is.lo = values[i];
        if ((i > 0 || grouped) && c->mr[i] > mr_top) mr_top = c->mr[i];
    }
    for (int e = 0; grouped && e < sub->groups.distinct; e++) { // every size's limits fit
        const SubgroupLimits *l = &sub->chart.limits[e];
        if (std::isfinite(l->xbar_ucl)) is.hi = std::fmax(is.hi, l->xbar_ucl);
        if (std::isfinite(l->xbar_lcl)) is.lo = std::fmin(is.lo, l->xbar_lcl);
        if (std::isfinite(l->spread_ucl)) mr_top = std::fmax(mr_top, l->spread_ucl);
    }
    Scale ms = {MR_TOP, MR_ROWS, 0, mr_top, 0.0, c->mr_ucl, 0.0};

    for (int row = 0; row < ROW_SET; row++)
        fill_row(row, FG, BG);
    char text[2 * PLAT_COLS + 1], a[24], b[24], d[24], e[24];
    fill_row(ROW_TITLE, BAR_FG, BAR_BG);
    if (grouped) {
        const int size = subgroup_view_size(), tail = subgroup_size(&sub->groups, n - 1);
        char short_last[32] = ""; // a sample that leaves the last subgroup short says so
        if (n > 1 && tail < size)
            fmt_snprintf(short_last, sizeof short_last, "; the last holds %d", tail);
        fmt_snprintf(text, sizeof text,
                     " Subgroups of %d (S): %d subgroups, %d to %d%s, page %d of %d", size, n,
                     first, last, short_last, page + 1, pages);
    } else {
        fmt_snprintf(text, sizeof text,
                     " Control chart of the sample: n = %d, observations %d to %d, page %d of %d",
                     n, first, last, page + 1, pages);
    }
    put_text(text, BAR_FG, BAR_BG, ROW_TITLE, 0);

    fmt_snprintf(a, sizeof a, "%.7g", c->ucl);
    fmt_snprintf(b, sizeof b, "%.7g", c->center);
    fmt_snprintf(d, sizeof d, "%.7g", c->lcl);
    fmt_snprintf(e, sizeof e, "%.7g", c->sigma_w);
    fmt_snprintf(text, sizeof text, "%s chart: UCL = %s, CL = %s, LCL = %s, sigma_w = %s",
                 chart_name(c, CHART_I), a, b, d, e);
    put_text(text, FG, BG, ROW_I_HEAD, 0);
    fmt_snprintf(a, sizeof a, "%.7g", c->mr_ucl);
    fmt_snprintf(b, sizeof b, "%.7g", c->mr_bar);
    if (grouped) {
        fmt_snprintf(d, sizeof d, "%.7g", spread_lcl);
        fmt_snprintf(text, sizeof text, "%s chart: UCL = %s, CL = %s, LCL = %s",
                     chart_name(c, CHART_MR), a, b, d);
    } else {
        fmt_snprintf(text, sizeof text, "MR chart: UCL = %s, CL = MR-bar = %s, LCL = 0", a, b);
    }
    put_text(text, FG, BG, ROW_MR_HEAD, 0);

    // Limits first, the centre over them where they share a row, the points over both.
    draw_line(&is, c->lcl, "LCL", LIMIT_LINE, LIMIT_FG);
    draw_line(&is, c->ucl, "UCL", LIMIT_LINE, LIMIT_FG);
    draw_line(&is, c->center, "CL", CENTRE_LINE, CENTRE_FG);
    draw_line(&ms, spread_lcl, "LCL", LIMIT_LINE, LIMIT_FG);
    draw_line(&ms, c->mr_ucl, "UCL", LIMIT_LINE, LIMIT_FG);
    draw_line(&ms, c->mr_bar, "CL", CENTRE_LINE, CENTRE_FG);
    // A subgroup of another size: the lines' cells of its column give way to its own limits.
    for (int i = first; grouped && i <= last; i++) {
        const SubgroupSize *z = subgroup_size_entry(&sub->groups, subgroup_size(&sub->groups, i));
        const SubgroupLimits *own = &sub->chart.limits[z - sub->groups.sizes];
        if (own == modal || !std::isfinite(own->xbar_ucl)) continue;
        const int col = PLOT_LEFT + i - first;
        const double gone[4] = {c->ucl, c->lcl, c->mr_ucl, spread_lcl};
        for (int k = 0; k < 4; k++) {
            cursor_set(scale_nearest(k < 2 ? &is : &ms, gone[k]), col);
            scr_write_char(' ', FG, BG);
        }
        const double mine[4] = {own->xbar_ucl, own->xbar_lcl, own->spread_ucl, own->spread_lcl};
        for (int k = 0; k < 4; k++) {
            if (!std::isfinite(mine[k])) continue;
            cursor_set(scale_nearest(k < 2 ? &is : &ms, mine[k]), col);
            scr_write_char(LIMIT_LINE, LIMIT_FG, BG);
        }
    }
    for (int i = first; i <= last; i++) {
        const int col = PLOT_LEFT + i - first;
        const int test = chart_first_test(c->flags[i] & tests);
        cursor_set(scale_row(&is, values[i]), col);
        if (test > 0)
            scr_write_char('0' + test, FLAG_FG, BG);
        else
            scr_write_char(POINT, POINT_FG, BG);
        // The first observation has no moving range, a subgroup of one value no spread.
        if ((i == 0 && !grouped) || std::isnan(c->mr[i])) continue;
        cursor_set(scale_row(&ms, c->mr[i]), col);
        if (c->flags[i] & tests & CHART_MR_BIT)
            scr_write_char('1', FLAG_FG, BG);
        else
            scr_write_char(POINT, POINT_FG, BG);
    }
    draw_axis(ROW_I_AXIS, first, last, grouped);
}

static void
draw_view(View *v)
{
    draw_charts(v->c, v->values, v->page, v->tests, v->sub);
    draw_set_line(v->c, v->tests, v->priced ? &v->price : nullptr,
                  v->no_memory ? -1.0
                  : v->running ? chart_price_progress(&v->price_run)
                               : 0.0);
    draw_list(v);
    draw_keys(v);
}

void
chart_screen_draw(const Chart *c, std::span<const double> values, int page, uint16_t tests,
                  const ChartPrice *price)
{
    if (c->mr == nullptr || c->flags == nullptr) return; // no limits: nothing to draw
    const int pages = chart_screen_pages(static_cast<int>(values.size()));
    if (page < 0) page = 0;
    if (page >= pages) page = pages - 1;
    static View v; // the list's lines are too large for the stack
    v.c = c;
    v.values = values;
    v.page = page;
    v.pages = pages;
    v.tests = tests;
    v.list_page = 0;
    v.running = 0;
    v.no_memory = 0;
    v.priced = price != nullptr;
    v.sub = nullptr;
    if (price != nullptr) v.price = *price;
    list_make(c, tests, price, &v.list);
    draw_view(&v);
}

// ==== Prices kept ====
// Every price computed in this run of the program, by its plan (the newest over the
// oldest when full): a price depends on nothing else, so going back to a set is instant.

static constexpr int KEPT = 16;
namespace {
struct KeptPrice {
    PricePlan plan;
    int group; // the subgroup size it was computed for, 0 for individuals
    ChartPrice price;
    char method[64]; // what price.method points at
};
} // namespace
static KeptPrice kept[KEPT]; // kept[0 .. kept_count - 1] in use
static int kept_count;       // entries in use
static int kept_next;        // the entry the next price goes to

static ChartStepHook step_hook;   // the tests' look at each step, or nullptr
static const PriceChart *other;  // the chart the plans to come count on, or nullptr
static const char *other_spread = "MR"; // the name of its spread chart

void
chart_screen_set_other(const PriceChart *chart, const Chart *drawn)
{
    other = chart;
    other_spread = chart != nullptr && drawn != nullptr ? chart_name(drawn, CHART_MR) : "MR";
}

// A price of plan begun on the chart in force.
static int
begin_price(const PricePlan *plan, PriceRun *r)
{
    return other != nullptr ? chart_price_begin_other(plan, other, r) : chart_price_begin(plan, r);
}

void
chart_screen_set_step_hook(ChartStepHook hook)
{
    step_hook = hook;
}

static bool
same_plan(const KeptPrice *k, const PricePlan *b)
{
    const PricePlan *a = &k->plan;
    const bool far = a->far == b->far || (std::isnan(a->far) && std::isnan(b->far));
    return a->n == b->n && a->tests == b->tests && a->known == b->known && a->seen == b->seen &&
           far && k->group == subgroup_view_size();
}

int
chart_screen_price_known(const PricePlan *plan, ChartPrice *out)
{
    for (int k = 0; k < kept_count; k++)
        if (same_plan(&kept[k], plan)) {
            *out = kept[k].price;
            out->method = kept[k].method;
            return 0;
        }
    return -1;
}

void
chart_screen_forget_prices()
{
    kept_count = kept_next = 0;
}

static void
keep_price(const PricePlan *plan, const ChartPrice *price)
{
    KeptPrice *k = &kept[kept_next];
    kept_next = (kept_next + 1) % KEPT;
    if (kept_count < KEPT) kept_count++;
    k->plan = *plan;
    k->group = subgroup_view_size();
    k->price = *price;
    fmt_snprintf(k->method, sizeof k->method, "%s", price->method != nullptr ? price->method : "");
    k->price.method = k->method;
}

void
chart_screen_plan(const Chart *c, uint16_t tests, PricePlan *out)
{
    *out = PricePlan{c->n, tests, c->historical, chart_count_chosen(c, tests), c->far};
}

// ==== Computing a price between keys ====
// Each step of the price takes about the platform's turn (plat_turn_ms), so that a key waits
// no longer than that.

static constexpr int BUDGET_MAX = 1 << 20;

static double
now_ms()
{
    using namespace std::chrono;
    return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}

// One step of run; *budget adjusted towards the platform's turn a step. Returns 1 when it is
// done.
// Where the program's thread sleeps while its helpers work, a key ends the step at once.
static int
price_step(PriceRun *r, int *budget)
{
    const double t0 = now_ms();
    const int done = chart_price_step_or_key(r, simulate_threads(), *budget);
    const double took = now_ms() - t0, turn = plat_turn_ms();
    if (took < turn / 2 && *budget < BUDGET_MAX) *budget *= 2;
    if (took > turn * 2 && *budget > PRICE_BLOCK_REPS) *budget /= 2;
    return done;
}

static int
first_budget()
{
    return PRICE_BLOCK_REPS * simulate_threads();
}

int
chart_screen_price_now(const PricePlan *plan, ChartPrice *out)
{
    if (chart_screen_price_known(plan, out) == 0) return 0;
    PriceRun r;
    if (begin_price(plan, &r) != 0) return -1;
    // A price that takes more than a step shows its progress on the bottom row, which
    // gets its cells back when it is done.
    Cell under[PLAT_COLS];
    int marked = 0, row, col;
    int budget = first_budget();
    int stopped = 0;
    for (;;) {
        if (kbd_key_ready()) {
            stopped = 1;
            break;
        }
        if (price_step(&r, &budget) == 1) break;
        if (!marked) {
            cursor_get(&row, &col);
            scr_save_rect(PLAT_ROWS - 1, 0, PLAT_ROWS - 1, PLAT_COLS - 1, under);
            marked = 1;
        }
        char name[48], text[PLAT_COLS + 1];
        chart_text_set_name(plan->tests, other_spread, name, sizeof name);
        fmt_snprintf(text, sizeof text, " The price of %s (a key stops it) ", name);
        fill_row(PLAT_ROWS - 1, BAR_FG, BAR_BG);
        put_text(text, BAR_FG, BAR_BG, PLAT_ROWS - 1, 0);
        draw_progress(chart_price_progress(&r), PLAT_ROWS - 1, static_cast<int>(std::strlen(text)),
                      BAR_FG, BAR_BG);
        if (step_hook != nullptr) step_hook(chart_price_progress(&r));
    }
    if (marked) {
        scr_restore_rect(PLAT_ROWS - 1, 0, PLAT_ROWS - 1, PLAT_COLS - 1, under);
        cursor_set(row, col);
    }
    if (stopped) {
        chart_price_end(&r);
        return 1;
    }
    ChartPrice p;
    chart_price_result(&r, &p);
    keep_price(plan, &p);
    chart_price_end(&r);
    return chart_screen_price_known(plan, out);
}

// The view's set priced from the prices kept, or its computation begun.
// The price's plan of the view's set, on its own chart (the subgroups' when shown).
static void
view_plan(View *v, PricePlan *plan)
{
    if (v->sub != nullptr) {
        subgroup_view_plan(v->sub, v->tests, plan, &v->sub_chart);
        chart_screen_set_other(&v->sub_chart, v->c);
    } else {
        chart_screen_plan(v->c, v->tests, plan);
        chart_screen_set_other(nullptr, nullptr);
    }
}

static void
price_start(View *v)
{
    if (v->running) chart_price_end(&v->price_run);
    v->running = v->priced = v->no_memory = 0;
    if (v->c->status != FIGURE_OK) { // no test ran: nothing to price
        v->price = ChartPrice{};
        v->price.status = v->c->status;
        v->priced = 1;
        return;
    }
    PricePlan plan;
    view_plan(v, &plan);
    if (chart_screen_price_known(&plan, &v->price) == 0) {
        v->priced = 1;
    } else if (begin_price(&plan, &v->price_run) == 0) {
        v->running = 1;
        v->budget = first_budget();
    } else {
        v->no_memory = 1;
    }
}

// One step of the view's price; when it is done the price is kept and the verdict made.
// Returns 1 when the whole screen needs drawing again, else 0 (the line under the charts
// shows the progress).
static int
price_go_on(View *v)
{
    if (price_step(&v->price_run, &v->budget) == 0) {
        draw_set_line(v->c, v->tests, nullptr, chart_price_progress(&v->price_run));
        if (step_hook != nullptr) step_hook(chart_price_progress(&v->price_run));
        return 0;
    }
    ChartPrice p;
    chart_price_result(&v->price_run, &p);
    PricePlan plan;
    view_plan(v, &plan);
    keep_price(&plan, &p);
    chart_price_end(&v->price_run);
    v->running = 0;
    v->priced = chart_screen_price_known(&plan, &v->price) == 0;
    if (step_hook != nullptr) step_hook(1.0);
    return 1;
}

void
chart_screen_help_price(char *buf, size_t size)
{
    buf[0] = '\0';
    if (shown == nullptr) return;
    const View *v = shown;
    char name[48], pc[16], se[48], pp[24];
    chart_text_set_name(v->tests, chart_name(v->c, CHART_MR), name, sizeof name);
    size_t len = fmt_snprintf(buf, size, "The price of %s at n = %d (limits from each sample):\n",
                              name, v->c->n);
    if (len >= size) return;
    if (!v->priced) {
        fmt_snprintf(buf + len, size - len, "%s\n",
                     v->no_memory ? "not known: no memory for its computation."
                                  : "being computed: F1 again once the line under the charts "
                                    "gives it.");
        return;
    }
    const ChartPrice *p = &v->price;
    if (p->status != FIGURE_OK) {
        fmt_snprintf(buf + len, size - len, "none: %s.\n", figures_why(p->status));
        return;
    }
    chart_text_percent(p->false_alarm, pc, sizeof pc);
    chart_text_se(p, se, sizeof se);
    p_text(p->p, pp, sizeof pp);
    char reps[24];
    chart_text_thousands(p->replications, reps, sizeof reps);
    len += fmt_snprintf(buf + len, size - len, "false alarm %s %% (%s); %s, %s replications\n",
                        pc, se, p->method, reps);
    if (len >= size) return;
    const int seen = chart_count_chosen(v->c, v->tests);
    if (seen == 0) {
        len += fmt_snprintf(buf + len, size - len,
                            "p = 1: no point is flagged here, as many as any sample shows\n");
    } else if (std::isnan(p->p_far)) {
        len += fmt_snprintf(buf + len, size - len,
                            "p %s: the share of stable samples with %d or more points flagged\n",
                            pp, seen);
    } else {
        // Both shares on one line, so that the box keeps its height.
        char pf[24], count[32], line[2 * HELP_BOX_MAX_WIDTH];
        p_text(p->p_far, pf, sizeof pf);
        chart_text_thousands(seen, count, sizeof count);
        for (const char *more : {" or more", ""}) {
            fmt_snprintf(line, sizeof line, "p %s: %s%s flagged; far p %s: a point %.1f sigma out",
                         pp, count, more, pf, p->far);
            if (std::strlen(line) <= HELP_BOX_MAX_WIDTH) break;
        }
        len += fmt_snprintf(buf + len, size - len, "%s\n", line);
    }
    if (len >= size) return;
    // The power table: the mean shifted by so many sigma from the second half on.
    len += fmt_snprintf(buf + len, size - len, "%-34s", "Mean shifted, second half, sigma");
    for (int k = 0; k < PRICE_SHIFTS && len < size; k++)
        len += fmt_snprintf(buf + len, size - len, "%7g", p->shift[k]);
    if (len < size)
        len += fmt_snprintf(buf + len, size - len, "\n%-34s", "  studies that catch it, %");
    for (int k = 0; k < PRICE_SHIFTS && len < size; k++) {
        chart_text_percent(p->power[k], pc, sizeof pc);
        len += fmt_snprintf(buf + len, size - len, "%7s", pc);
    }
}

// ==== Keys ====
// What each key does on the chart, as a table: a key's character (any case) or scan code,
// and its action. An action returns what the screen does next.

static constexpr int KEY_REDRAW = 0, KEY_BEEP = 1, KEY_CLOSE = 2;
static constexpr int KEY_REGROUP = 3; // the subgroup size changed: the chart is made anew

static int
to_page(View *v, int wanted)
{
    if (wanted < 0 || wanted >= v->pages || wanted == v->page) return KEY_BEEP;
    v->page = wanted;
    return KEY_REDRAW;
}

static int
key_next_page(View *v)
{
    return to_page(v, v->page + 1);
}

static int
key_previous_page(View *v)
{
    return to_page(v, v->page - 1);
}

static int
key_first_page(View *v)
{
    return to_page(v, 0);
}

static int
key_last_page(View *v)
{
    return to_page(v, v->pages - 1);
}

// The next chosen set, for the whole program; its price kept or computed anew.
static int
key_tests(View *v)
{
    v->tests = chart_set_next(v->tests);
    run.chart_tests = v->tests;
    price_start(v);
    v->list_page = 0;
    return KEY_REDRAW;
}

// The list's next page, after the last its first.
static int
key_list(View *v)
{
    const int pages = list_pages(&v->list);
    if (pages <= 1) return KEY_BEEP;
    v->list_page = (v->list_page + 1) % pages;
    return KEY_REDRAW;
}

static int
key_close(View *)
{
    return KEY_CLOSE;
}

// S: the subgroup size asked for on the key row, digits and Enter (Esc keeps the size);
// 1 is individual values. The size holds for F2 and F3 until the program ends.
static int
key_subgroups(View *v)
{
    char typed[3] = "";
    int len = 0;
    int refused = -1; // the size just refused, said on the prompt until the next key
    for (;;) {
        char text[PLAT_COLS + 1];
        fill_row(ROW_KEYS, BAR_FG, BAR_BG);
        if (refused >= 0)
            fmt_snprintf(text, sizeof text,
                         " %d is no size: sizes go from 2 to %d (1: individual values): %s_",
                         refused, SUBGROUP_MOST, typed);
        else
            fmt_snprintf(text, sizeof text,
                         " Subgroup size, 1 (individual values) to %d, then Enter: %s_",
                         SUBGROUP_MOST, typed);
        put_text(text, BAR_FG, BAR_BG, ROW_KEYS, 0);
        plat_flush();
        const uint16_t key = kbd_wait_key();
        const int ch = key & 0xFF, scan = key >> 8;
        if (ch == 27 || scan == SC_ESC) return KEY_REDRAW;
        refused = -1;
        if (ch == 13 || scan == SC_ENTER) {
            const int size = len > 0 ? std::atoi(typed) : 0;
            if (size < 1 || size > SUBGROUP_MOST) {
                beep();
                if (len > 0) refused = size; // Enter on nothing: the prompt stays as it is
                typed[len = 0] = '\0';
                continue;
            }
            if ((size == 1 ? 0 : size) == subgroup_view_size()) return KEY_REDRAW;
            run.subgroup_size = static_cast<int16_t>(size);
            return KEY_REGROUP;
        }
        if (ch == 8 && len > 0) {
            typed[--len] = '\0';
        } else if (ch >= '0' && ch <= '9' && len < 2) {
            typed[len++] = static_cast<char>(ch);
            typed[len] = '\0';
        } else {
            beep();
        }
    }
}

namespace {
struct ChartKey {
    int ch;   // the key's character, matched in either case, or 0
    int scan; // or its scan code, or 0
    int (*act)(View *v);
};
} // namespace
static constexpr ChartKey chart_keys[] = {
    {0, SC_PGDN, key_next_page},  {0, SC_PGUP, key_previous_page},
    {0, SC_HOME, key_first_page}, {0, SC_END, key_last_page},
    {'t', 0, key_tests},          {'l', 0, key_list},
    {'s', 0, key_subgroups},
    {27, SC_ESC, key_close},      {13, SC_ENTER, key_close},
};

// The action of the key with character ch or scan code scan: what the screen does next.
static int
key_act(View *v, int ch, int scan)
{
    const int lower = std::tolower(ch);
    for (const ChartKey &k : chart_keys)
        if ((k.ch != 0 && lower == k.ch) || (k.scan != 0 && scan == k.scan)) return k.act(v);
    return KEY_BEEP;
}

// A tap on the set's name stands for T, on the rows of the list for L.
static uint16_t
chart_pointer(int row, int col)
{
    if (shown == nullptr) return 0;
    if (row == ROW_SET && col >= static_cast<int>(std::strlen(SET_LEAD)) &&
        col < set_name_end(shown->c, shown->tests))
        return key_code_for_char('t');
    if (row >= ROW_LIST && row < ROW_LIST + LIST_ROWS && list_pages(&shown->list) > 1)
        return key_code_for_char('l');
    return 0;
}

// ==== Showing it ====

// The next key as character or scan code: waited for when the price is known, else the
// price stepped on until one comes. Returns 0 with a key, 1 when the price got done first
// (the screen then wants drawing), -1 when a function key's hook took the key.
static int
next_key(View *v, int *ch_out, int *scan_out)
{
    *ch_out = *scan_out = 0;
    if (!v->running) {
        const uint16_t key = kbd_wait_key();
        *ch_out = key & 0xFF;
        *scan_out = key >> 8;
        return 0;
    }
    while (!kbd_key_ready())
        if (price_go_on(v) == 1) return 1;
    int16_t code;
    const int kind = kbd_poll(&code);
    if (kind < 0) return -1;
    if (kind == 0)
        *ch_out = code;
    else
        *scan_out = code;
    return 0;
}

// Pages, steps the chosen tests and the list's pages until Esc or Enter, the price going
// on between keys; any other key beeps. F1 has the chart's help through its hook.
static int
read_keys(View *v)
{
    for (;;) {
        list_make(v->c, v->tests, v->priced ? &v->price : nullptr, &v->list);
        if (v->list_page >= list_pages(&v->list)) v->list_page = 0;
        draw_view(v);
        cursor_park(ROW_KEYS, PLAT_COLS - 1);
        plat_flush(); // shown at once, before the price's first step
        for (;;) {
            int ch, scan;
            const int got = next_key(v, &ch, &scan);
            if (got == 1) break;
            if (got < 0 || (ch == 0 && scan == 0)) continue;
            const int then = key_act(v, ch, scan);
            if (then == KEY_CLOSE || then == KEY_REGROUP) return then;
            if (then == KEY_REDRAW) break;
            beep();
        }
    }
}

// The chart of values as F3 shows it: the individuals chart into *c, or with a subgroup
// size in force the subgroups' into *groups (then *sub_out is groups). Returns 0, or -1
// without memory.
static int
make_chart(std::span<const double> values, Chart *c, SubgroupView *groups, SubgroupView **sub_out)
{
    *sub_out = nullptr;
    const int size = subgroup_view_size();
    if (size == 0 || values.size() < 2) return chart_compute(values, c);
    if (subgroup_view_make(values, size, groups) != 0) return -1;
    *sub_out = groups;
    return 0;
}

int
chart_screen_show(std::span<const double> values)
{
    Chart c;
    static SubgroupView groups; // the subgroups shown, while they are
    SubgroupView *sub;
    if (make_chart(values, &c, &groups, &sub) != 0) return -1;
    if (sub == nullptr && (c.status == FIGURE_TOO_FEW || c.status == FIGURE_TOO_LARGE)) {
        char text[2 * HELP_BOX_MAX_WIDTH + 2];
        fmt_snprintf(text, sizeof text, "No control chart: %s.\n%s", figures_why(c.status),
                     c.status == FIGURE_TOO_FEW
                         ? "It needs two observations or more, for their moving ranges."
                         : "The moving ranges or the limits overflow the arithmetic.");
        chart_free(&c);
        return help_box_show("Control chart", text);
    }
    Cell *saved = static_cast<Cell *>(mem_malloc(sizeof(Cell) * PLAT_ROWS * PLAT_COLS));
    if (saved == nullptr) {
        if (sub != nullptr)
            subgroup_view_free(sub);
        else
            chart_free(&c);
        return -1;
    }
    int row, col, hidden, start, end;
    cursor_get(&row, &col);
    cursor_get_shape(&hidden, &start, &end);
    scr_save_rect(0, 0, PLAT_ROWS - 1, PLAT_COLS - 1, saved);
    const int screen = help_current();
    help_at(HELP_CHART);
    cursor_shape(1, 0, 0);

    static View v; // one chart screen at a time; the list's lines are too large for the stack
    View *outer = shown;
    shown = &v;
    const PointerHook outer_hook = kbd_set_pointer_hook(chart_pointer);
    for (;;) {
        v.sub = sub;
        v.c = sub != nullptr ? &sub->chart.chart : &c;
        v.values = sub != nullptr ? std::span<const double>(sub->chart.means, sub->groups.count)
                                  : values;
        v.page = 0;
        v.pages = chart_screen_pages(static_cast<int>(v.values.size()));
        v.tests = chart_screen_tests();
        v.list_page = 0;
        v.running = 0;
        price_start(&v);
        const int then = read_keys(&v);
        if (v.running) chart_price_end(&v.price_run);
        v.running = 0;
        chart_screen_set_other(nullptr, nullptr);
        if (sub != nullptr)
            subgroup_view_free(sub);
        else
            chart_free(&c);
        // A size the sample cannot take (no memory for it) goes back to individual values.
        if (then != KEY_REGROUP) break;
        if (make_chart(values, &c, &groups, &sub) != 0) {
            run.subgroup_size = 0;
            if (make_chart(values, &c, &groups, &sub) != 0) break;
        }
    }
    kbd_set_pointer_hook(outer_hook);
    shown = outer;
    help_at(screen);
    scr_restore_rect(0, 0, PLAT_ROWS - 1, PLAT_COLS - 1, saved);
    cursor_shape(hidden, start, end);
    cursor_set(row, col);
    mem_free(saved);
    return 0;
}

// The chart of the sample on the analysis's screens; elsewhere the prompt gets F3.
static int
on_f3(int16_t *code)
{
    const int screen = help_current();
    if (screen != HELP_STATISTICS && screen != HELP_HISTOGRAM) return 0;
    if (run.sample_size < 1) return 0;
    if (chart_screen_show(std::span<const double>(run.obs_values, run.sample_size)) != 0)
        return 0; // no memory: the prompt gets F3
    return FKEY_CONSUMED;
}

void
chart_screen_install()
{
    kbd_set_fkey_hook(3, on_f3);
}
