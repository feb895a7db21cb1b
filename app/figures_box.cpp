#include "app/figures_box.h"

#include <cmath>
#include <cstring>
#include <span>

#include "app/box_text.h"
#include "app/chart_screen.h"
#include "app/help.h"
#include "app/nonnormal_page.h"
#include "app/subgroup_view.h"
#include "base/fmt.h"
#include "base/keys.h"
#include "report/chart_text.h"
#include "report/more_figures.h"
#include "report/study_text.h"
#include "state/run_state.h"
#include "stats/chart.h"
#include "stats/figures.h"
#include "stats/study.h"
#include "tui/help_box.h"
#include "tui/kbd.h"
#include "worksheet/field.h"
#include "worksheet/sheet.h"

static constexpr int MAX_FIGURES = 24; // figures of one box
static constexpr int NAME_ROOM = 64, VALUE_ROOM = 128;
static constexpr int INDENT = 2; // of the figures under a heading

namespace {
// The figures of one box as the text module hands them over, laid out once all are in.
struct Gathered {
    int count;
    char name[MAX_FIGURES][NAME_ROOM];
    char value[MAX_FIGURES][VALUE_ROOM];
};
} // namespace

static void
gather(const char *name, const char *value, void *ctx)
{
    Gathered *g = static_cast<Gathered *>(ctx);
    if (g->count >= MAX_FIGURES) return;
    fmt_snprintf(g->name[g->count], NAME_ROOM, "%s", name);
    fmt_snprintf(g->value[g->count], VALUE_ROOM, "%s", value);
    g->count++;
}

// Figures from..to - 1 as "name:" lines, values in one column. A value too long for
// the column follows its name, wrapped at blanks onto lines indented further.
static void
append_figures(char *buf, size_t size, const Gathered *g, int from, int to, int column)
{
    for (int k = from; k < to; k++) {
        size_t len = std::strlen(buf);
        const char *v = g->value[k];
        char name[NAME_ROOM + 1];
        fmt_snprintf(name, sizeof name, "%s:", g->name[k]);
        if (column + static_cast<int>(std::strlen(v)) <= HELP_BOX_MAX_WIDTH) {
            fmt_snprintf(buf + len, size - len, "%*s%-*s%s\n", INDENT, "", column - INDENT, name,
                         v);
            continue;
        }
        const int lead = INDENT + static_cast<int>(std::strlen(name)) + 1;
        fmt_snprintf(buf + len, size - len, "%*s%s ", INDENT, "", name);
        for (bool first = true; *v != '\0'; first = false) {
            const char *next;
            int take = box_text_line(v, HELP_BOX_MAX_WIDTH - (first ? lead : 2 * INDENT), &next);
            len = std::strlen(buf);
            fmt_snprintf(buf + len, size - len, "%*s%.*s\n", first ? 0 : 2 * INDENT, "", take, v);
            v = next;
        }
    }
}

// The column the values of a box start in: after its widest name.
static int
value_column(const Gathered *g)
{
    int widest = 0;
    for (int k = 0; k < g->count; k++) {
        int n = static_cast<int>(std::strlen(g->name[k]));
        if (n > widest) widest = n;
    }
    return INDENT + widest + 2;
}

static constexpr int SHEET_PPM = 3; // the worksheet's first figures: the ppm

static void
sheet_text(char *buf, size_t size)
{
    Process in = {run.spec_lower, run.spec_upper, run.target,
                  run.proc_mean,  run.proc_sigma, run.sample_size};
    // The bound under test as its field shows it: typed but perhaps not yet stored while
    // the cursor is in it, none while the field is blank.
    double tested = run.bound_valid > 0 ? run.sim_bound : NAN;
    if (ws.field == WS_SIM_BOUND) {
        tested = run.sim_bound;
        edit_real_shown(&tested);
    }
    SheetFigures f;
    figures_sheet(&in, run.alpha, tested, &f);
    static Gathered g;
    g.count = 0;
    more_figures_sheet(&f, gather, &g);
    const int column = value_column(&g);
    char line[HELP_BOX_MAX_WIDTH + 1];
    buf[0] = '\0';
    box_text_append(buf, size,
                    "Expected outside the limits, for a normal process with the mean\n"
                    "and standard deviation above:\n");
    append_figures(buf, size, &g, 0, SHEET_PPM, column);
    fmt_snprintf(line, sizeof line, "Lower confidence bounds from a sample of n = %d with them:\n",
                 f.process.n);
    box_text_append(buf, size, line);
    append_figures(buf, size, &g, SHEET_PPM, g.count, column);
    box_text_append(buf, size,
                    "Cp's bound is exact; Cpk's is Bissell's approximation, never below 0;\n"
                    "Cpm's is the worksheet's own. The confidence of the bound is how often\n"
                    "the worksheet's bound from a sample of n lies at or below the true\n"
                    "Cpm, computed for these inputs beside the 1 - alpha asked.\n"
                    "Figures for other inputs: change a field, then F2 again.");
}

// ==== The sample's capability: the within and overall table, the chart's verdict ====

namespace {
// A column of the table: its heading and the names of its within and overall figures
// in the study's text.
struct TableColumn {
    const char *heading;
    const char *within, *overall;
};
} // namespace

static constexpr TableColumn table_columns[] = {
    {"sigma", "Within sigma", "Overall sigma, divisor n - 1"}, // within: by any estimator
    {"Cp|Pp", "Cp", "Pp"},
    {"CPL|PPL", "CPL", "PPL"},
    {"CPU|PPU", "CPU", "PPU"},
    {"Cpk|Ppk", "Cpk", "Ppk"},
    {"ppm outside", "Within expected outside, ppm", "Overall expected outside, ppm"},
};
static constexpr int TABLE_COLUMNS = sizeof table_columns / sizeof table_columns[0];
static constexpr int ROW_LABEL = 11; // "  overall" and the gap after it

// The value of the figure of that name, or of a name that is it and a comma and how it is
// estimated ("Within sigma, pooled ..."); "?" when the text has none.
static const char *
value_of(const Gathered *g, const char *name)
{
    const size_t len = std::strlen(name);
    for (int k = 0; k < g->count; k++)
        if (std::strcmp(g->name[k], name) == 0 ||
            (std::strncmp(g->name[k], name, len) == 0 && g->name[k][len] == ','))
            return g->value[k];
    return "?";
}

// One row of the table. A row without indices (one value, or all equal: every index of
// the row then has the same reason) gives its sigma, or its reason, and the indices'.
static void
append_row(char *buf, size_t size, const char *label, const Gathered *g, bool within,
           const int *width, int columns, const StudySigma *figures)
{
    size_t len = std::strlen(buf);
    len += fmt_snprintf(buf + len, size - len, "  %-*s", ROW_LABEL - 2, label);
    const char *sigma = value_of(g, within ? table_columns[0].within : table_columns[0].overall);
    if (figures->sigma.status != FIGURE_OK) {
        fmt_snprintf(buf + len, size - len, "%s\n", sigma);
        return;
    }
    if (figures->cp.status != FIGURE_OK) {
        fmt_snprintf(buf + len, size - len, "%s; %s\n", sigma,
                     value_of(g, within ? table_columns[1].within : table_columns[1].overall));
        return;
    }
    for (int k = 0; k < columns; k++) {
        const TableColumn *c = &table_columns[k];
        const char *v = value_of(g, within ? c->within : c->overall);
        const bool last = k == columns - 1; // no blanks at the line's end
        len += fmt_snprintf(buf + len, size - len, "%-*s", last ? 0 : width[k], v);
    }
    box_text_append(buf, size, "\n");
}

// The text between prefix and its end, broken at blanks into lines of the box, the
// later ones indented.
static void
append_wrapped(char *buf, size_t size, const char *prefix, const char *text)
{
    char whole[4 * HELP_BOX_MAX_WIDTH + 64];
    fmt_snprintf(whole, sizeof whole, "%s%s", prefix, text);
    const char *v = whole;
    for (bool first = true; *v != '\0'; first = false) {
        const char *next;
        int take = box_text_line(v, HELP_BOX_MAX_WIDTH - (first ? 0 : INDENT), &next);
        size_t len = std::strlen(buf);
        fmt_snprintf(buf + len, size - len, "%*s%.*s\n", first ? 0 : INDENT, "", take, v);
        v = next;
    }
}

// The within and overall table against the worksheet's limits and target, Cpm and the
// observed parts outside, and the verdict of the chosen tests. Six lines at most, eight
// with a long verdict. Returns -1 when there is no memory for the chart.
static int
capability_text(char *buf, size_t size, std::span<const double> values)
{
    const double usl = run.spec_upper < run.spec_lower ? run.spec_lower : run.spec_upper;
    const StudyLimits limits = {1, run.spec_lower, 1, usl, 1, run.target};
    StudyFigures f;
    if (study_figures(values, &limits, &f) != 0) return -1;
    // With F3's subgroup size in force, the subgroups' within figures and X-bar chart.
    static SubgroupView groups;
    const bool grouped = subgroup_view_size() > 0 && values.size() >= 2;
    Chart individuals;
    if (grouped) {
        if (subgroup_view_make(values, subgroup_view_size(), &groups) != 0) return -1;
        subgroup_view_within(&groups, &limits, &f);
    } else if (chart_compute(values, &individuals) != 0) {
        return -1;
    }
    Chart *chart = grouped ? &groups.chart.chart : &individuals;
    static Gathered within, overall, observed;
    within.count = overall.count = observed.count = 0;
    study_text_within(&f, gather, &within);
    study_text_overall(&f, gather, &overall);
    study_text_observed(&f, gather, &observed);

    // Columns as wide as their widest entry and a gap; without the last when too wide.
    const bool missing[2] = {f.within.cp.status != FIGURE_OK, f.overall.cp.status != FIGURE_OK};
    int width[TABLE_COLUMNS], total = ROW_LABEL, columns = 0;
    for (int k = 0; k < TABLE_COLUMNS; k++) {
        const TableColumn *c = &table_columns[k];
        int w = static_cast<int>(std::strlen(c->heading));
        const char *v[2] = {value_of(&within, c->within), value_of(&overall, c->overall)};
        for (int r = 0; r < 2; r++)
            if (!missing[r] && static_cast<int>(std::strlen(v[r])) > w)
                w = static_cast<int>(std::strlen(v[r]));
        width[k] = w + 2;
        if (total + w > HELP_BOX_MAX_WIDTH) break;
        total += width[k];
        columns++;
    }

    char line[HELP_BOX_MAX_WIDTH + 1];
    if (!grouped) {
        fmt_snprintf(line, sizeof line, "Capability against LSL = %.7g and USL = %.7g:\n",
                     run.spec_lower, usl);
        box_text_append(buf, size, line);
    } else {
        // The within row is the subgroups' pooled sigma, not the moving ranges': said on
        // the heading's line, in shorter words where the limits leave no room.
        char words[2 * HELP_BOX_MAX_WIDTH];
        fmt_snprintf(words, sizeof words,
                     "Capability against LSL = %.7g and USL = %.7g (within: pooled, subgroups "
                     "of %d):",
                     run.spec_lower, usl, subgroup_view_size());
        if (std::strlen(words) > HELP_BOX_MAX_WIDTH)
            fmt_snprintf(words, sizeof words,
                         "LSL = %.7g, USL = %.7g; within sigma pooled from subgroups of %d:",
                         run.spec_lower, usl, subgroup_view_size());
        append_wrapped(buf, size, "", words);
    }
    size_t len = std::strlen(buf);
    len += fmt_snprintf(buf + len, size - len, "%*s", ROW_LABEL, "");
    for (int k = 0; k < columns; k++)
        len += fmt_snprintf(buf + len, size - len, "%-*s", k == columns - 1 ? 0 : width[k],
                            table_columns[k].heading);
    box_text_append(buf, size, "\n");
    append_row(buf, size, "within", &within, true, width, columns, &f.within);
    append_row(buf, size, "overall", &overall, false, width, columns, &f.overall);
    fmt_snprintf(line, sizeof line, "  Cpm: %s; observed outside: %s\n", value_of(&overall, "Cpm"),
                 value_of(&observed, "Observed outside"));
    box_text_append(buf, size, line);
    // The verdict on the chosen tests weighs them by their price: the one F3 computed, or
    // computed now (a key stops it, and the verdict then says so rather than wait).
    const uint16_t tests = chart_screen_tests();
    ChartPrice price;
    int priced = -1;
    if (chart->status == FIGURE_OK) {
        PricePlan plan;
        PriceChart counted;
        if (grouped) {
            subgroup_view_plan(&groups, tests, &plan, &counted);
            chart_screen_set_other(&counted, chart);
        } else {
            chart_screen_plan(chart, tests, &plan);
        }
        priced = chart_screen_price_now(&plan, &price);
        chart_screen_set_other(nullptr, nullptr);
    }
    char verdict[3 * HELP_BOX_MAX_WIDTH];
    chart_text_verdict(chart, tests, priced == 0 ? &price : nullptr, verdict, sizeof verdict);
    if (chart->status == FIGURE_OK && priced != 0)
        box_text_append(verdict, sizeof verdict,
                        priced == 1 ? "; its price was stopped by a key: F3 computes it"
                                    : "; no memory for its price");
    if (grouped)
        subgroup_view_free(&groups);
    else
        chart_free(&individuals);
    append_wrapped(buf, size, "Control chart (F3): ", verdict);
    return 0;
}

// ==== The sample's figures ====

// n to kurtosis; the test of normality follows, then outside. The deviation with
// divisor n - 1 is left to the table, as its overall sigma.
static constexpr int SAMPLE_MOMENTS = 7;
static constexpr char SD_N1[] = "Std.deviation, divisor n - 1";

// Returns -1 when there is no memory for the sample's figures.
static int
sample_text(char *buf, size_t size)
{
    SampleFigures f;
    std::span<const double> values(run.obs_values, run.sample_size > 0 ? run.sample_size : 0);
    if (figures_sample(values, run.spec_lower, run.spec_upper, &f) != 0) return -1;
    static Gathered g;
    g.count = 0;
    more_figures_sample(&f, gather, &g);
    const int column = value_column(&g);
    const int outside = g.count - 2; // the last two: below LSL and above USL
    buf[0] = '\0';
    box_text_append(buf, size, "The sample just analysed (moments with divisor n):\n");
    for (int k = 0; k < SAMPLE_MOMENTS; k++)
        if (std::strcmp(g.name[k], SD_N1) != 0) append_figures(buf, size, &g, k, k + 1, column);
    box_text_append(buf, size,
                    "Normality, Anderson-Darling with mean and n - 1 deviation estimated:\n");
    append_figures(buf, size, &g, SAMPLE_MOMENTS, outside, column);
    if (capability_text(buf, size, values) != 0) return -1;
    // The worksheet takes the deviation rounded to three decimals: where that moves it
    // by more than 1 %, its indices are not this sample's.
    double kept = f.sd_n;
    round3(&kept);
    if (std::fabs(kept - f.sd_n) > 0.01 * f.sd_n)
        box_text_append(buf, size,
                        "The worksheet keeps three decimals: give these data in a smaller unit\n");
    return 0;
}

const char *
figures_box_text_now(const char **title_out)
{
    static char buf[4096];
    int screen = help_current();
    if (screen == HELP_WORKSHEET) {
        sheet_text(buf, sizeof buf);
    } else if (screen == HELP_STATISTICS || screen == HELP_HISTOGRAM) {
        if (run.sample_size < 1 || sample_text(buf, sizeof buf) != 0) return nullptr;
    } else {
        return nullptr;
    }
    *title_out = "More figures";
    // No line break after the last line.
    size_t len = std::strlen(buf);
    if (len > 0 && buf[len - 1] == '\n') buf[len - 1] = '\0';
    return buf;
}

// ==== Pages ====

// The notes in the box's bottom edge: the analysis screens' box has a second page.
static constexpr char FIRST_PAGE_NOTE[] = " PgDn: Not normal?  Any other key goes back ";
static constexpr char SECOND_PAGE_NOTE[] = " PgUp: first page  F1: help  Any other key goes back ";

// F1 on the second page: its help over it, then the page again.
static void
show_page_help()
{
    const int screen = help_current();
    help_at(HELP_NONNORMAL);
    const char *title = nullptr;
    const char *text = help_text_now(&title);
    if (text != nullptr) help_box_show(title, text);
    help_at(screen);
}

// The analysis screens' two pages: PgDn and PgUp turn them (and stay on the last or
// the first), F1 on the second shows its help, any other key closes the box. Each turn
// closes one box and opens the next, so the screen under them comes back whole. Returns
// -1 when not even the first box could be had.
static int
show_pages(const char *title, const char *text)
{
    int page = 0;
    for (bool first = true;; first = false) {
        uint16_t key = 0;
        if (page == 0) {
            if (help_box_page(title, text, FIRST_PAGE_NOTE, &key) != 0) return first ? -1 : 0;
        } else {
            const char *second_title = nullptr;
            const char *second = nonnormal_page_text_now(&second_title);
            if (second == nullptr ||
                help_box_page(second_title, second, SECOND_PAGE_NOTE, &key) != 0)
                page = 0; // no memory for the fits or the box: back to the first page
        }
        if (key == KEY_CODE_PGDN)
            page = 1;
        else if (key == KEY_CODE_PGUP)
            page = 0;
        else if (page == 1 && key == (SC_F1 << 8))
            show_page_help();
        else if (key != 0)
            return 0;
    }
}

// Shows the figures of the current screen; elsewhere the prompt gets the F2 key itself.
static int
on_f2(int16_t *code)
{
    const char *title = nullptr;
    const char *text = figures_box_text_now(&title);
    if (text == nullptr) return 0;
    const int screen = help_current();
    if (screen == HELP_STATISTICS || screen == HELP_HISTOGRAM)
        return show_pages(title, text) != 0 ? 0 : FKEY_CONSUMED;
    if (help_box_show(title, text) != 0) return 0; // no memory for the box: the prompt gets F2
    return FKEY_CONSUMED;
}

void
figures_box_install()
{
    kbd_set_fkey_hook(2, on_f2);
}
