#include "app/chart_screen.h"

#include <cmath>
#include <cstring>

#include "app/box_text.h"
#include "app/help.h"
#include "base/colour.h"
#include "base/fmt.h"
#include "base/keys.h"
#include "base/mem.h"
#include "platform/platform.h"
#include "report/chart_text.h"
#include "state/run_state.h"
#include "tui/help_box.h"
#include "tui/kbd.h"
#include "tui/scr.h"

// ==== Layout ====
// Title, the I chart (heading, plot, observation numbers), the MR chart the same, two
// rows of the tests that fired, the keys. Each chart has a margin naming its lines.
static constexpr int ROW_TITLE = 0;
static constexpr int ROW_I_HEAD = 1, I_TOP = 2, I_ROWS = 11, ROW_I_AXIS = 13;
static constexpr int ROW_MR_HEAD = 14, MR_TOP = 15, MR_ROWS = 6, ROW_MR_AXIS = 21;
static constexpr int ROW_TESTS = 22, TEST_ROWS = 2, ROW_KEYS = 24;
static constexpr int PLOT_LEFT = 16;   // column of the page's first observation
static constexpr int LABEL_VALUE = 11; // characters a line's value gets in the margin
static constexpr int NUMBER_STEP = 10; // observations between two numbers on the axis
static constexpr int TEXT_LEFT = 1, TEXT_WIDTH = PLAT_COLS - 2; // the tests' rows

static constexpr int FG = CLR_LIGHT_GREY, BG = CLR_BLUE;
static constexpr int BAR_FG = CLR_BLACK, BAR_BG = CLR_CYAN; // title and keys
static constexpr int POINT_FG = CLR_WHITE;
static constexpr int FLAG_FG = CLR_YELLOW; // the digit of a flagged point: shows in mono too
static constexpr int LIMIT_FG = CLR_LIGHT_RED, CENTRE_FG = CLR_LIGHT_GREEN;
static constexpr int POINT = 0x07;       // CP437 bullet
static constexpr int CENTRE_LINE = 0xC4; // single rule
static constexpr int LIMIT_LINE = 0xCD;  // double rule, told from the centre without colour

static constexpr char KEYS_TEXT[] = " PgDn PgUp Home End: page    F1: help    Esc or Enter: back";

namespace {
// One chart's rows: the value at the top row and at the bottom row.
struct Scale {
    int top, rows;
    double hi, lo;
};
} // namespace

// Row of y on the scale: the nearest of the rows spread evenly from hi down to lo,
// the middle one when hi = lo. Halves first, so that limits near the ends of the
// doubles do not overflow the span.
static int
scale_row(const Scale *s, double y)
{
    const double span = s->hi * 0.5 - s->lo * 0.5;
    if (!(span > 0.0)) return s->top + s->rows / 2;
    double r = std::round((s->hi * 0.5 - y * 0.5) / span * (s->rows - 1));
    if (r < 0.0) r = 0.0;
    if (r > s->rows - 1) r = s->rows - 1;
    return s->top + static_cast<int>(r);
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
    const int row = scale_row(s, y);
    cursor_set(row, PLOT_LEFT);
    scr_put_cells(CHART_PAGE, ch, fg, BG);
    char value[24], label[PLOT_LEFT + 1];
    fit_value(value, sizeof value, y, LABEL_VALUE);
    fmt_snprintf(label, sizeof label, "%-3s %*s", name, LABEL_VALUE, value);
    put_text(label, fg, BG, row, 0);
}

static void
draw_axis(int row, int first, int last)
{
    put_text("observation", FG, BG, row, 0);
    for (int i = first; i <= last; i++) {
        if (i % NUMBER_STEP != 0) continue;
        char number[12];
        fmt_snprintf(number, sizeof number, "%d", i);
        put_text(number, FG, BG, row, PLOT_LEFT + i - first);
    }
}

// The text at (row, TEXT_LEFT) on, broken at blanks over at most rows rows.
static void
draw_wrapped(const char *text, int row, int rows)
{
    for (int k = 0; k < rows && *text != '\0'; k++) {
        const char *next;
        int take = box_text_line(text, TEXT_WIDTH, &next);
        char line[TEXT_WIDTH + 1];
        fmt_snprintf(line, sizeof line, "%.*s", take, text);
        put_text(line, FG, BG, row + k, TEXT_LEFT);
        text = next;
    }
}

int
chart_screen_pages(int n)
{
    return n <= 0 ? 1 : (n + CHART_PAGE - 1) / CHART_PAGE;
}

void
chart_screen_draw(const Chart *c, std::span<const double> values, int page)
{
    if (c->mr == nullptr || c->flags == nullptr) return; // no limits: nothing to draw
    const int n = static_cast<int>(values.size());
    const int pages = chart_screen_pages(n);
    if (page < 0) page = 0;
    if (page >= pages) page = pages - 1;
    const int first = page * CHART_PAGE;
    const int last = first + CHART_PAGE - 1 < n - 1 ? first + CHART_PAGE - 1 : n - 1;

    // One scale for every page, so that the pages can be compared.
    Scale is = {I_TOP, I_ROWS, c->ucl, c->lcl};
    double mr_top = c->mr_ucl;
    for (int i = 0; i < n; i++) {
        if (values[i] > is.hi) is.hi = values[i];
        if (values[i] < is.lo) is.lo = values[i];
        if (i > 0 && c->mr[i] > mr_top) mr_top = c->mr[i];
    }
    Scale ms = {MR_TOP, MR_ROWS, mr_top, 0.0};

    for (int row = 0; row < PLAT_ROWS; row++)
        fill_row(row, FG, BG);
    char text[2 * PLAT_COLS + 1], a[24], b[24], d[24], e[24];
    fill_row(ROW_TITLE, BAR_FG, BAR_BG);
    fmt_snprintf(text, sizeof text,
                 " Control chart of the sample: n = %d, observations %d to %d, page %d of %d", n,
                 first, last, page + 1, pages);
    put_text(text, BAR_FG, BAR_BG, ROW_TITLE, 0);

    fmt_snprintf(a, sizeof a, "%.7g", c->ucl);
    fmt_snprintf(b, sizeof b, "%.7g", c->center);
    fmt_snprintf(d, sizeof d, "%.7g", c->lcl);
    fmt_snprintf(e, sizeof e, "%.7g", c->sigma_w);
    fmt_snprintf(text, sizeof text, "I chart: UCL = %s, CL = %s, LCL = %s, sigma_w = %s", a, b, d,
                 e);
    put_text(text, FG, BG, ROW_I_HEAD, 0);
    fmt_snprintf(a, sizeof a, "%.7g", c->mr_ucl);
    fmt_snprintf(b, sizeof b, "%.7g", c->mr_bar);
    fmt_snprintf(text, sizeof text, "MR chart: UCL = %s, CL = MR-bar = %s, LCL = 0", a, b);
    put_text(text, FG, BG, ROW_MR_HEAD, 0);

    // Limits first, the centre over them where they share a row, the points over both.
    draw_line(&is, c->lcl, "LCL", LIMIT_LINE, LIMIT_FG);
    draw_line(&is, c->ucl, "UCL", LIMIT_LINE, LIMIT_FG);
    draw_line(&is, c->center, "CL", CENTRE_LINE, CENTRE_FG);
    draw_line(&ms, 0.0, "LCL", LIMIT_LINE, LIMIT_FG);
    draw_line(&ms, c->mr_ucl, "UCL", LIMIT_LINE, LIMIT_FG);
    draw_line(&ms, c->mr_bar, "CL", CENTRE_LINE, CENTRE_FG);
    for (int i = first; i <= last; i++) {
        const int col = PLOT_LEFT + i - first;
        const int test = chart_first_test(c->flags[i]);
        cursor_set(scale_row(&is, values[i]), col);
        if (test > 0)
            scr_write_char('0' + test, FLAG_FG, BG);
        else
            scr_write_char(POINT, POINT_FG, BG);
        if (i == 0) continue; // the first observation has no moving range
        cursor_set(scale_row(&ms, c->mr[i]), col);
        if (c->flags[i] & CHART_MR_BIT)
            scr_write_char('1', FLAG_FG, BG);
        else
            scr_write_char(POINT, POINT_FG, BG);
    }
    draw_axis(ROW_I_AXIS, first, last);
    draw_axis(ROW_MR_AXIS, first, last);

    // Room on the two rows for the words broken at blanks: a number's width lost per row.
    chart_text_fired(c, CHART_SET_ALL, 0, text, sizeof text - 2 * 8);
    draw_wrapped(text, ROW_TESTS, TEST_ROWS);
    fill_row(ROW_KEYS, BAR_FG, BAR_BG);
    put_text(KEYS_TEXT, BAR_FG, BAR_BG, ROW_KEYS, 0);
}

// ==== Showing it ====

// Pages with PgDn, PgUp, Home and End until Esc or Enter; any other key beeps. F1 has
// the chart's help through its hook.
static void
read_keys(const Chart *c, std::span<const double> values)
{
    const int pages = chart_screen_pages(static_cast<int>(values.size()));
    int page = 0;
    for (;;) {
        chart_screen_draw(c, values, page);
        cursor_park(ROW_KEYS, PLAT_COLS - 1);
        int wanted = page;
        for (;;) {
            const int scan = key_scan(kbd_wait_key());
            if (scan == SC_ESC || scan == SC_ENTER) return;
            if (scan == SC_PGDN) wanted = page + 1;
            if (scan == SC_PGUP) wanted = page - 1;
            if (scan == SC_HOME) wanted = 0;
            if (scan == SC_END) wanted = pages - 1;
            if (wanted >= 0 && wanted < pages && wanted != page) break;
            wanted = page;
            beep();
        }
        page = wanted;
    }
}

int
chart_screen_show(std::span<const double> values)
{
    Chart c;
    if (chart_compute(values, &c) != 0) return -1;
    if (c.status == FIGURE_TOO_FEW || c.status == FIGURE_TOO_LARGE) {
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

    read_keys(&c, values);

    help_at(screen);
    scr_restore_rect(0, 0, PLAT_ROWS - 1, PLAT_COLS - 1, saved);
    cursor_shape(hidden, start, end);
    cursor_set(row, col);
    mem_free(saved);
    chart_free(&c);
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
