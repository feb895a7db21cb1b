#include "app/figures_box.h"

#include <cmath>
#include <cstring>
#include <span>

#include "app/help.h"
#include "base/fmt.h"
#include "report/more_figures.h"
#include "state/run_state.h"
#include "stats/figures.h"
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

static void
append(char *buf, size_t size, const char *text)
{
    size_t len = std::strlen(buf);
    fmt_snprintf(buf + len, size - len, "%s", text);
}

// Figures from..to - 1 as "name:" lines, values in one column. A value too long for
// the box starts on the next line instead, indented further and wrapped at blanks.
static void
append_figures(char *buf, size_t size, const Gathered *g, int from, int to, int column)
{
    for (int k = from; k < to; k++) {
        size_t len = std::strlen(buf);
        const char *v = g->value[k];
        if (column + static_cast<int>(std::strlen(v)) <= HELP_BOX_MAX_WIDTH) {
            char name[NAME_ROOM + 1];
            fmt_snprintf(name, sizeof name, "%s:", g->name[k]);
            fmt_snprintf(buf + len, size - len, "%*s%-*s%s\n", INDENT, "", column - INDENT, name,
                         v);
            continue;
        }
        fmt_snprintf(buf + len, size - len, "%*s%s:\n", INDENT, "", g->name[k]);
        const int room = HELP_BOX_MAX_WIDTH - 2 * INDENT;
        while (*v != '\0') {
            int take = static_cast<int>(std::strlen(v));
            if (take > room) {
                take = room;
                while (take > 0 && v[take] != ' ')
                    take--;
                if (take == 0) take = room;
            }
            len = std::strlen(buf);
            fmt_snprintf(buf + len, size - len, "%*s%.*s\n", 2 * INDENT, "", take, v);
            v += take;
            while (*v == ' ')
                v++;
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
    append(buf, size,
           "Expected outside the limits, for a normal process with the mean\n"
           "and standard deviation above:\n");
    append_figures(buf, size, &g, 0, SHEET_PPM, column);
    fmt_snprintf(line, sizeof line, "Lower confidence bounds from a sample of n = %d with them:\n",
                 f.process.n);
    append(buf, size, line);
    append_figures(buf, size, &g, SHEET_PPM, g.count, column);
    append(buf, size,
           "Cp's bound is exact; Cpk's is Bissell's approximation, never below 0;\n"
           "Cpm's is the worksheet's own. The confidence of the bound is how often\n"
           "the worksheet's bound from a sample of n lies at or below the true\n"
           "Cpm, computed for these inputs beside the 1 - alpha asked.\n"
           "Figures for other inputs: change a field, then F2 again.");
}

// Below the sample's figures: where its control chart is.
static const char CHART_KEY[] = "F3 shows the control chart of the values in entry order.";

static constexpr int SAMPLE_MOMENTS = 7; // n to kurtosis; the test follows, then outside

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
    append(buf, size, "The sample just analysed (moments with divisor n):\n");
    append_figures(buf, size, &g, 0, SAMPLE_MOMENTS, column);
    append(buf, size, "Normality, Anderson-Darling with mean and n - 1 deviation estimated:\n");
    append_figures(buf, size, &g, SAMPLE_MOMENTS, outside, column);
    char line[HELP_BOX_MAX_WIDTH + 1];
    fmt_snprintf(line, sizeof line, "Outside the limits LSL = %.7g and USL = %.7g:\n",
                 run.spec_lower, run.spec_upper < run.spec_lower ? run.spec_lower : run.spec_upper);
    append(buf, size, line);
    append_figures(buf, size, &g, outside, g.count, column);
    append(buf, size,
           "\"normal\": expected for a normal process with the sample's mean and\n"
           "divisor-n deviation.\n");
    append(buf, size, CHART_KEY);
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

// Shows the figures of the current screen; elsewhere the prompt gets the F2 key itself.
static int
on_f2(int16_t *code)
{
    const char *title = nullptr;
    const char *text = figures_box_text_now(&title);
    if (text == nullptr) return 0;
    if (help_box_show(title, text) != 0) return 0; // no memory for the box: the prompt gets F2
    return FKEY_CONSUMED;
}

void
figures_box_install()
{
    kbd_set_fkey_hook(2, on_f2);
}
