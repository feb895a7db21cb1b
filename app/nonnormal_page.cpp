/*
 * Builds the text of a page that sets three fits of the run's sample side by side, with the limits
 * above and a suggested model below. nonnormal_page_text_now fits the values, then judges from the
 * control chart whether the sample is unstable and stores that in the figures before the
 * suggestion is drawn from them. The table arrives through take_cell, and the page is put together
 * in one static buffer, which each successful call overwrites.
 */
#include "app/nonnormal_page.h"

#include <cstring>
#include <span>

#include "app/box_text.h"
#include "app/chart_screen.h"
#include "base/fmt.h"
#include "report/nonnormal_text.h"
#include "shell/shell_conclude.h"
#include "state/run_state.h"
#include "stats/chart.h"
#include "stats/nonnormal.h"
#include "tui/help_box.h"

static constexpr int LABEL_WIDTH = 20; // the rows' names
static constexpr int CELL_WIDTH = 18;  // each fit's column: 20 + 3 x 18 = 74
static constexpr int ROWS = NN_TEXT_ROWS;

namespace {
// The table as the text module hands it over, cell by cell.
struct Table {
    int cells; // taken so far, row by row
    char label[ROWS][LABEL_WIDTH + 1];
    char cell[ROWS][NN_TEXT_FITS][CELL_WIDTH + 1];
};
} // namespace

// The row comes from the count alone, so cells must arrive row by row with fit rising from 0: with
// three fits, the cell taken when cells is 7 goes to row 2. Cells past the last row are dropped
// uncounted.
static void
take_cell(const char *row, int fit, const char *value, void *ctx)
{
    Table *t = static_cast<Table *>(ctx);
    const int r = t->cells / NN_TEXT_FITS;
    if (r >= ROWS) return;
    if (fit == 0) fmt_snprintf(t->label[r], sizeof t->label[r], "%s", row);
    fmt_snprintf(t->cell[r][fit], sizeof t->cell[r][fit], "%s", value);
    t->cells++;
}

// text after a lead, wrapped at blanks to the box's width, later lines indented by 2.
static void
append_wrapped(char *buf, size_t size, const char *lead, const char *text)
{
    char line[HELP_BOX_MAX_WIDTH + 1];
    int used = fmt_snprintf(line, sizeof line, "%s", lead);
    const char *v = text;
    while (*v != '\0') {
        const char *next;
        // The lead takes room from the first line only: "Suggestion: " leaves the box's width less
        // 12 columns, while later lines lose 2 to the indent.
        int take = box_text_line(v, HELP_BOX_MAX_WIDTH - used, &next);
        fmt_snprintf(line + used, sizeof line - used, "%.*s", take, v);
        box_text_append(buf, size, line);
        box_text_append(buf, size, "\n");
        v = next;
        used = fmt_snprintf(line, sizeof line, "  ");
    }
}

// One line naming the fits that cannot be had and why, when any cannot.
static void
append_no_fit(char *buf, size_t size, const NonnormalFigures *f)
{
    const int status[NN_TEXT_FITS] = {f->lognormal.status, f->weibull.status, f->boxcox.status};
    char line[HELP_BOX_MAX_WIDTH + 1];
    for (int k = 0; k < NN_TEXT_FITS; k++) {
        if (status[k] == NN_OK) continue;
        bool said = false;
        for (int j = 0; j < k; j++)
            said = said || status[j] == status[k];
        // This status had its line at an earlier fit: if the first and third fail alike, both are
        // named at k = 0 and k = 2 is skipped.
        if (said) continue;
        line[0] = '\0';
        for (int j = k; j < NN_TEXT_FITS; j++)
            if (status[j] == status[k]) {
                size_t len = std::strlen(line);
                fmt_snprintf(line + len, sizeof line - len, "%s%s", len > 0 ? ", " : "",
                             nonnormal_text_fit_name(j));
            }
        size_t len = std::strlen(line);
        fmt_snprintf(line + len, sizeof line - len, ": %s\n", nonnormal_why(status[k]));
        box_text_append(buf, size, line);
    }
}

const char *
nonnormal_page_text_now(const char **title_out)
{
    static char buf[4096];
    if (run.sample_size < 1) return nullptr;
    // Crossed limits collapse to one value: a lower limit of 10 with an upper of 5 gives a USL of
    // 10.
    const double usl = run.spec_upper < run.spec_lower ? run.spec_lower : run.spec_upper;
    const NnLimits limits = {1, run.spec_lower, 1, usl, 1, run.target};
    NonnormalFigures f;
    std::span<const double> values(run.obs_values, run.sample_size);
    if (nonnormal_fit(values, &limits, &f) != 0) return nullptr;
    // Stable first only where the chart's verdict on F3's chosen tests says to look for
    // special causes: their price as F2 or F3 computed it, or now.
    Chart chart;
    if (chart_compute(values, &chart) != 0) return nullptr;
    const uint16_t tests = chart_screen_tests();
    PricePlan plan;
    chart_screen_plan(&chart, tests, &plan);
    ChartPrice price;
    // A price already known is taken first, and one is computed only when there is none; if both
    // fail, the verdict is reached with nullptr.
    const bool priced = chart.status == FIGURE_OK && (chart_screen_price_known(&plan, &price) == 0 ||
                                                      chart_screen_price_now(&plan, &price) == 0);
    f.unstable = shell_conclude_unstable(&chart, tests, priced ? &price : nullptr);
    chart_free(&chart);

    static Table t;
    // The table is static and still holds the last call's cells: the zeroed count sends take_cell
    // back to row 0 and keeps the printing loop from rows not filled this time.
    t.cells = 0;
    nonnormal_text_cells(&f, take_cell, &t);
    char line[HELP_BOX_MAX_WIDTH + 8];
    buf[0] = '\0';
    fmt_snprintf(line, sizeof line, "Fits of the %d values against LSL = %.7g, USL = %.7g:\n", f.n,
                 run.spec_lower, usl);
    box_text_append(buf, sizeof buf, line);
    // The empty label pads the heading by 20 columns, so that each fit's name stands over its
    // cells.
    fmt_snprintf(line, sizeof line, "%-*s", LABEL_WIDTH, "");
    for (int k = 0; k < NN_TEXT_FITS; k++) {
        size_t len = std::strlen(line);
        fmt_snprintf(line + len, sizeof line - len, "%-*s", CELL_WIDTH, nonnormal_text_fit_name(k));
    }
    box_text_append(buf, sizeof buf, line);
    box_text_append(buf, sizeof buf, "\n");
    for (int r = 0; r < ROWS && r * NN_TEXT_FITS < t.cells; r++) {
        fmt_snprintf(line, sizeof line, "%-*s%-*s%-*s%s\n", LABEL_WIDTH, t.label[r], CELL_WIDTH,
                     t.cell[r][0], CELL_WIDTH, t.cell[r][1], t.cell[r][2]);
        box_text_append(buf, sizeof buf, line);
    }
    append_no_fit(buf, sizeof buf, &f);
    if (f.boxcox.status == NN_OK && f.boxcox.lambda_at_edge) {
        fmt_snprintf(line, sizeof line, "Box-Cox: lambda at the end of the range [%g, %g].\n",
                     BOXCOX_LAMBDA_MIN, BOXCOX_LAMBDA_MAX);
        box_text_append(buf, sizeof buf, line);
    }
    box_text_append(buf, sizeof buf,
                    "Lognormal and Weibull by the percentile method; Box-Cox by the normal\n"
                    "figures of y with its overall sigma. F1 explains them.\n");
    char suggestion[512];
    nonnormal_text_suggestion(&f, suggestion, sizeof suggestion);
    append_wrapped(buf, sizeof buf, "Suggestion: ", suggestion);
    size_t len = std::strlen(buf);
    // Every piece above ends its own line, so the last newline is cut to keep the text from ending
    // in an empty one.
    if (len > 0 && buf[len - 1] == '\n') buf[len - 1] = '\0';
    *title_out = "Not normal?";
    return buf;
}
