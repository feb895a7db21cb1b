// The HTML report's control chart, its tests and their price (see html_chart.h).
#include "shell/html_chart.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "base/fmt.h"
#include "report/chart_text.h"
#include "shell/html_plot.h"

static constexpr size_t LABEL_SHOWN = 12; // bytes of a label shown under the chart
static constexpr size_t LISTED_LONG = 1200; // about the bytes of observations that print long

// Labels of the tests, for the picture's key and the list in words.
// What each test detects, short enough for one line of the table (the manual and F1 say
// it in full).
static const char *const TEST_WORDS[] = {
    "",
    "1 point beyond 3 sigma",
    "9 in a row on one side of the centre",
    "6 in a row rising, or falling",
    "14 in a row alternating up and down",
    "2 of 3 beyond 2 sigma, same side",
    "4 of 5 beyond 1 sigma, same side",
    "15 in a row within 1 sigma",
    "8 in a row beyond 1 sigma, either side",
};

long long
html_chart_first(const ShellJson *file)
{
    double first;
    if (html_doc_number(file, "first_point", &first)) return first == 1.0 ? 1 : 0;
    // The objects that name the column count observations from 1, as the file's rows.
    return html_doc_at(file, "column") != nullptr ? 1 : 0;
}

// The place (from 0) of the observation a point names: by the file's "rows" when a row was
// skipped, else the number less the first.
static long long
place_of(const ShellJson *file, long long number, long long first)
{
    const ShellJson *rows = html_doc_at(file, "rows");
    if (rows == nullptr || !rows->is_array()) return number - first;
    size_t lo = 0, hi = rows->size();
    while (lo < hi) {
        size_t mid = lo + (hi - lo) / 2;
        const ShellJson &r = (*rows)[mid];
        if ((r.is_number() ? r.get<long long>() : 0) < number)
            lo = mid + 1;
        else
            hi = mid;
    }
    if (lo < rows->size() && (*rows)[lo].is_number() && (*rows)[lo].get<long long>() == number)
        return static_cast<long long>(lo);
    return -1;
}

// The chart of the values themselves (individuals or subgroup means), where tests 1 to 8
// look; the other ("MR", "R", "S") has test 1 only, as "mr" in the chosen set.
static bool
on_points_chart(const std::string &chart)
{
    return chart == "I" || chart == "X-bar" || chart == "Xbar";
}

bool
html_chart_chosen(const ShellJson *file, const ShellJson *test)
{
    const ShellJson *chosen = html_doc_at(file, "chart.tests_chosen");
    if (chosen == nullptr || !chosen->is_array()) return true;
    std::string chart = test->value("chart", std::string("I"));
    int k = test->value("test", 0);
    // Test 1 on the moving ranges (or the ranges or deviations of subgroups) is "mr".
    std::string name = on_points_chart(chart) ? std::to_string(k) : std::string("mr");
    for (const ShellJson &c : *chosen)
        if (c.is_string() && c.get<std::string>() == name) return true;
    return false;
}

namespace {
// The chosen tests that flagged one observation, on one chart: bit k - 1 for test k.
struct Flags {
    std::vector<unsigned> on_i, on_mr;
};
} // namespace

static void
collect_flags(const ShellJson *file, size_t n, Flags *f)
{
    f->on_i.assign(n, 0u);
    f->on_mr.assign(n, 0u);
    const ShellJson *tests = html_doc_at(file, "chart.tests");
    if (tests == nullptr || !tests->is_array()) return;
    long long first = html_chart_first(file);
    for (const ShellJson &t : *tests) {
        if (!t.contains("test") || !t["test"].is_number() || !t.contains("points")) continue;
        int k = t["test"].get<int>();
        if (k < 1 || k > 8 || !html_chart_chosen(file, &t)) continue;
        const std::string chart = t.value("chart", std::string("I"));
        bool mr = !on_points_chart(chart);
        // Observations are named by their rows; subgroups by their numbers.
        const bool by_row = chart == "I" || chart == "MR";
        for (const ShellJson &p : t["points"]) {
            if (!p.is_number()) continue;
            long long i = by_row ? place_of(file, p.get<long long>(), first)
                                 : p.get<long long>() - first;
            if (i < 0 || static_cast<unsigned long long>(i) >= n) continue;
            (mr ? f->on_mr : f->on_i)[static_cast<size_t>(i)] |= 1u << (k - 1);
        }
    }
}

// The observation's label (labels[i], with --label), or nullptr.
static const ShellJson *
label_of(const ShellJson *file, long long i)
{
    const ShellJson *labels = html_doc_at(file, "labels");
    if (labels == nullptr || !labels->is_array() || i < 0 ||
        static_cast<unsigned long long>(i) >= labels->size())
        return nullptr;
    const ShellJson *l = &(*labels)[static_cast<size_t>(i)];
    return l->is_string() ? l : nullptr;
}

// Labels under the ticks of the lower panel's axis, with --label.
static void
put_tick_labels(std::string *o, const ShellJson *file, const PlotAxis *x, const PlotFrame *fr,
                long long first)
{
    if (html_doc_at(file, "labels") == nullptr) return;
    double ticks[PLOT_TICKS_MAX];
    int m = html_plot_tick_values(x, true, ticks);
    *o += "<g class=\"obslabels\">";
    for (int k = 0; k < m; k++) {
        const ShellJson *l = label_of(file, static_cast<long long>(ticks[k]) - first);
        if (l == nullptr) continue;
        std::string text = l->get<std::string>();
        if (text.size() > LABEL_SHOWN) {
            size_t cut = LABEL_SHOWN - 1; // not inside a UTF-8 character
            while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80)
                cut--;
            text = text.substr(0, cut) + "\xE2\x80\xA6";
        }
        html_doc_put(o, "<text class=\"tick\" x=\"%.2f\" y=\"%.2f\" text-anchor=\"middle\">",
                     html_plot_map(x, ticks[k]), fr->bottom + 20.0);
        html_doc_text(o, text);
        *o += "</text>";
    }
    *o += "</g>\n";
}

void
html_chart_picture(std::string *o, const ShellJson *file, std::span<const double> values, int id)
{
    const ShellJson *chart = html_doc_at(file, "chart");
    if (chart == nullptr) return;
    double center, ucl, lcl, mr_center, mr_ucl;
    if (!chart->is_object() || !html_doc_number(file, "chart.center", &center) ||
        !html_doc_number(file, "chart.ucl", &ucl) || !html_doc_number(file, "chart.lcl", &lcl) ||
        values.size() < 2) {
        *o += "<p class=\"caption\">No control chart: it needs two values or more, with "
              "figures that exist.</p>\n";
        return;
    }
    bool with_mr = html_doc_number(file, "chart.mr_center", &mr_center) &&
                   html_doc_number(file, "chart.mr_ucl", &mr_ucl);
    const size_t n = values.size();
    std::vector<double> mr(n, 0.0);
    double vmin = values[0], vmax = values[0], mr_max = 0.0;
    for (size_t i = 0; i < n; i++) {
        vmin = std::fmin(vmin, values[i]);
        vmax = std::fmax(vmax, values[i]);
        if (i > 0) {
            mr[i] = std::fabs(values[i] - values[i - 1]);
            if (std::isfinite(mr[i])) mr_max = std::fmax(mr_max, mr[i]);
        }
    }
    Flags flags;
    collect_flags(file, n, &flags);
    long long first = html_chart_first(file);
    bool labelled = html_doc_at(file, "labels") != nullptr;

    const PlotFrame fi = {52.0, 640.0, 6.0, 104.0}, fm = {52.0, 640.0, 118.0, 168.0};
    double x0 = static_cast<double>(first) - 0.5, x1 = x0 + static_cast<double>(n);
    PlotAxis x = {x0, x1, fi.left, fi.right};
    double lo = std::fmin(vmin, lcl), hi = std::fmax(vmax, ucl);
    double pad = (hi - lo) * 0.08;
    if (!(pad > 0.0) || !std::isfinite(pad))
        pad = std::fabs(center) > 0.0 ? std::fabs(center) * 0.05 : 1.0;
    PlotAxis yi = {lo - pad, hi + pad, fi.bottom, fi.top};
    double mtop = std::fmax(mr_max, with_mr ? mr_ucl : 0.0) * 1.12;
    if (!(mtop > 0.0) || !std::isfinite(mtop)) mtop = 1.0;
    PlotAxis ym = {0.0, mtop, fm.bottom, fm.top};
    PlotAxis xm = {x0, x1, fm.left, fm.right};

    double height = labelled ? 206.0 : 194.0;
    html_doc_put(o,
                 "<svg class=\"chart\" viewBox=\"0 0 720 %.0f\" role=\"img\" "
                 "aria-label=\"Individuals and moving-range chart\">\n",
                 height);
    html_plot_clip(o, id, &fi);
    html_plot_clip(o, id + 1, &fm);
    html_plot_open(o, "ichart", &x, &yi);
    html_plot_ticks(o, &yi, &fi, false, false);
    double label_y = -1e9;
    html_plot_level(o, "ucl", "UCL", file, "chart.ucl", &yi, &fi, &label_y);
    html_plot_level(o, "center", "X&#772;", file, "chart.center", &yi, &fi, &label_y);
    html_plot_level(o, "lcl", "LCL", file, "chart.lcl", &yi, &fi, &label_y);
    html_plot_series(o, "i", values, 0, first, flags.on_i, &x, &yi, id);
    html_plot_frame(o, &fi);
    *o += "</g>\n";
    html_plot_open(o, "mrchart", &xm, &ym);
    html_plot_ticks(o, &xm, &fm, true, true);
    html_plot_ticks(o, &ym, &fm, false, false);
    if (with_mr) {
        label_y = -1e9;
        html_plot_level(o, "mr_ucl", "UCL", file, "chart.mr_ucl", &ym, &fm, &label_y);
        html_plot_level(o, "mr_center", "MR&#772;", file, "chart.mr_center", &ym, &fm, &label_y);
    }
    html_plot_series(o, "mr", mr, 1, first, flags.on_mr, &xm, &ym, id + 1);
    html_plot_frame(o, &fm);
    *o += "</g>\n";
    put_tick_labels(o, file, &xm, &fm, first);
    html_doc_put(o, "<text class=\"axis\" x=\"%.2f\" y=\"%.2f\" text-anchor=\"middle\">%s</text>",
                 (fm.left + fm.right) / 2.0, height - 4.0,
                 labelled ? "observation (its number, and its label)" : "observation");
    *o += "<text class=\"axis\" x=\"12\" y=\"55\" transform=\"rotate(-90 12 55)\" "
          "text-anchor=\"middle\">individuals</text>";
    *o += "<text class=\"axis\" x=\"12\" y=\"143\" transform=\"rotate(-90 12 143)\" "
          "text-anchor=\"middle\">moving range</text>\n";
    *o += "</svg>\n";
    if (html_doc_string(file, "chart.limits_from") == "historical") {
        *o += "<p class=\"caption\">In the order read, limits from the given mean ";
        html_doc_figure(o, file, "chart.historical.mean", "span");
        *o += " and sigma ";
        html_doc_figure(o, file, "chart.historical.sigma", "span");
        *o += "; red: a point a chosen test flagged";
    } else {
        *o += "<p class=\"caption\">In the order read, limits from the within sigma; red: a "
              "point a chosen test flagged";
    }
    if (n > static_cast<size_t>(PLOT_EACH_MAX)) {
        char count[32];
        chart_text_thousands(static_cast<long long>(n), count, sizeof count);
        html_doc_put(
            o, "; %s values as the range of each of %d columns, marked at its first flagged point",
            count, PLOT_COLUMNS);
    }
    *o += ".</p>\n";
}

// The second chart's name: "R" or "S" under an X-bar chart of subgroups, else "MR".
static std::string
second_chart(const ShellJson *file)
{
    const std::string kind = html_doc_string(file, "subgroups.chart");
    return kind == "s" ? "S" : kind == "r" ? "R" : "MR";
}

// The chosen set in words, from the object: "test 1", "tests 1, 2, 5 and 6", "tests 1 to 8
// and MR" (MR, R or S, second: test 1 on the second chart).
static std::string
chosen_words(const ShellJson *chosen, const std::string &second)
{
    std::vector<std::string> names;
    bool mr = false;
    unsigned bits = 0;
    for (const ShellJson &c : *chosen) {
        if (!c.is_string()) continue;
        std::string s = c.get<std::string>();
        if (s == "mr")
            mr = true;
        else if (s.size() == 1 && s[0] >= '1' && s[0] <= '8')
            bits |= 1u << (s[0] - '1');
    }
    if (bits == 0xFF) {
        names.push_back("1 to 8");
    } else {
        for (int k = 1; k <= 8; k++)
            if (bits & (1u << (k - 1))) names.push_back(std::to_string(k));
    }
    if (mr) names.push_back(second);
    if (names.empty()) return "none";
    std::string s = names.size() == 1 && names[0] != "1 to 8" ? "test " : "tests ";
    for (size_t i = 0; i < names.size(); i++) {
        if (i > 0) s += i + 1 == names.size() ? " and " : ", ";
        s += names[i];
    }
    return s;
}

void
html_chart_tests(std::string *o, const ShellJson *file)
{
    const ShellJson *tests = html_doc_at(file, "chart.tests");
    if (tests == nullptr || !tests->is_array()) return;
    const ShellJson *chosen = html_doc_at(file, "chart.tests_chosen");
    // Long lists (up to 40 numbers for each of nine tests) print in smaller type beside a
    // smaller chart, to keep the file to one sheet; the class tells the page's style.
    size_t listed_bytes = 0;
    for (const ShellJson &t : *tests) {
        if (!html_chart_chosen(file, &t) || !t.contains("points")) continue;
        size_t m = std::min(t["points"].size(), static_cast<size_t>(CHART_TEXT_CAP));
        listed_bytes += m * 7; // "12345, "
        if (html_doc_at(file, "labels") != nullptr) listed_bytes += m * LABEL_SHOWN;
    }
    *o += listed_bytes > LISTED_LONG ? "<table class=\"tests long\">" : "<table class=\"tests\">";
    *o += "<caption>Tests for special causes";
    if (chosen != nullptr && chosen->is_array()) {
        *o += " (chosen: ";
        html_doc_text(o, chosen_words(chosen, second_chart(file)));
        *o += ")";
    }
    html_doc_put(o,
                 "</caption>\n<thead><tr><th>Test</th><th>What it detects</th>"
                 "<th class=\"num\">Points</th><th>%s</th></tr></thead>\n<tbody>\n",
                 second_chart(file) == "MR" ? "Observations" : "Subgroups");
    size_t fired = 0;
    for (const ShellJson &t : *tests)
        if (html_chart_chosen(file, &t)) fired++;
    if (fired == 0)
        *o += "<tr><td class=\"words\" colspan=\"4\">No chosen test failed.</td></tr>\n";
    // As many numbers per test as the text report and F3 list.
    const size_t listed = CHART_TEXT_CAP;
    long long first = html_chart_first(file);
    for (const ShellJson &t : *tests) {
        int k = t.value("test", 0);
        if (k < 1 || k > 8 || !html_chart_chosen(file, &t)) continue;
        std::string chart = t.value("chart", std::string("I"));
        bool on_ranges = !on_points_chart(chart);
        const ShellJson &pts = t["points"];
        html_doc_put(o, "<tr data-test=\"%d\" data-chart=\"", k);
        html_doc_text(o, chart);
        html_doc_put(o, "\"><td class=\"test\">%d", k);
        if (on_ranges) {
            *o += " ";
            html_doc_text(o, chart);
        }
        char count[32];
        chart_text_thousands(static_cast<long long>(pts.size()), count, sizeof count);
        html_doc_put(o,
                     "</td><td class=\"words\">%s</td><td class=\"num\">%s</td><td class=\"obs\">",
                     !on_ranges     ? TEST_WORDS[k]
                     : chart == "S" ? "a deviation above its UCL"
                                    : "a range above its UCL",
                     count);
        size_t shown = 0;
        for (const ShellJson &p : pts) {
            if (shown == listed) break;
            if (!p.is_number()) continue;
            long long number = p.get<long long>();
            html_doc_put(o, "%s%lld", shown > 0 ? ", " : "", number);
            const ShellJson *l =
                label_of(file, chart == "I" || chart == "MR" ? place_of(file, number, first)
                                                             : number - first);
            if (l != nullptr) {
                *o += " (";
                html_doc_text(o, l->get<std::string>());
                *o += ")";
            }
            shown++;
        }
        if (pts.size() > shown) {
            char more[32];
            chart_text_thousands(static_cast<long long>(pts.size() - shown), more, sizeof more);
            html_doc_put(o, " and %s more", more);
        }
        *o += "</td></tr>\n";
    }
    *o += "</tbody></table>\n";
}

// "standard error 0.0023", or where every replication came out alike (a binomial se of 0)
// the bound one replication's weight sets, as the text report says it ("below 0.005 %"),
// here as a probability like the table's: "below 0.00005".
static void
put_se(std::string *o, const ShellJson *file, const char *path, double reps)
{
    double se = 0.0;
    *o += "standard error ";
    if (!html_doc_number(file, path, &se) || se > 0.0 || !(reps > 0.0)) {
        html_doc_figure_digits(o, file, path, "span", 2);
        return;
    }
    const double bound = 1.0 / reps;
    int decimals = std::max(0, static_cast<int>(std::ceil(-std::log10(bound))));
    if (decimals > 0 && std::round(bound * std::pow(10.0, decimals)) >= 10.0) decimals--;
    html_doc_put(o, "below %.*f", decimals, bound);
}

void
html_chart_price(std::string *o, const ShellJson *file)
{
    const ShellJson *price = html_doc_at(file, "chart.price");
    if (price == nullptr || !price->is_object()) return;
    const ShellJson *power = html_doc_at(file, "chart.price.power");
    *o += "<table class=\"price\"><caption>The price of the chosen tests</caption>\n"
          "<thead><tr><th>Shift</th><th class=\"num\">0</th>";
    size_t shifts = power != nullptr && power->is_array() ? power->size() : 0;
    for (size_t k = 0; k < shifts; k++) {
        char path[64];
        fmt_snprintf(path, sizeof path, "chart.price.power.%zu.shift", k);
        *o += "<th class=\"num\">";
        html_doc_figure(o, file, path, "span");
        *o += "&#963;</th>";
    }
    *o += "</tr></thead>\n<tr><th>P(a flag)</th>";
    html_doc_figure_digits(o, file, "chart.price.false_alarm", "td", 3);
    for (size_t k = 0; k < shifts; k++) {
        char path[64];
        fmt_snprintf(path, sizeof path, "chart.price.power.%zu.probability", k);
        html_doc_figure_digits(o, file, path, "td", 3);
    }
    double reps = 0.0;
    html_doc_number(file, "chart.price.replications", &reps);
    char count[32];
    chart_text_thousands(static_cast<long long>(reps), count, sizeof count);
    *o += "</tr>\n</table>\n<p class=\"caption\">Shift 0: the false-alarm probability (";
    put_se(o, file, "chart.price.se", reps);
    // Subgroups shift from the middle subgroup on (the price's own rule: start[k / 2]).
    double groups = 0.0;
    if (html_doc_number(file, "subgroups.count", &groups) && groups >= 2.0) {
        const long k = static_cast<long>(groups);
        html_doc_put(o, "); then the power with subgroups %ld to %ld shifted. ", k / 2 + 1, k);
    } else {
        *o += "); then the power with points n/2 + 1 to n shifted. ";
    }
    double p = 0.0, seen = -1.0;
    html_doc_number(file, "chart.price.seen", &seen);
    if (seen == 0.0) {
        // P(as many as none) is 1: nothing to say beyond the false alarm.
        *o += "No point flagged";
    } else if (html_doc_number(file, "chart.price.p", &p) && p <= 0.0 && reps > 0.0) {
        // As the text's verdict says it: no share where no replication showed it.
        html_doc_put(o, "As many flagged points when stable: in none of %s studies", count);
    } else {
        *o += "P(as many flagged points when stable) = ";
        html_doc_figure_digits(o, file, "chart.price.p", "span", 3);
    }
    if (seen != 0.0 && html_doc_at(file, "chart.price.p_se") != nullptr) {
        *o += " (";
        put_se(o, file, "chart.price.p_se", reps);
        *o += ")";
    }
    // The furthest point: how many sigma out, and how often stable samples reach as far.
    double p_far;
    if (html_doc_number(file, "chart.price.p_far", &p_far)) {
        *o += "; furthest point ";
        html_doc_figure_digits(o, file, "chart.price.far", "span", 3);
        if (p_far <= 0.0 && reps > 0.0) {
            html_doc_put(o, "&#963;, as far in none of %s", count);
        } else {
            *o += "&#963;, P(as far) = ";
            html_doc_figure_digits(o, file, "chart.price.p_far", "span", 3);
        }
    }
    // The method as the text report's price line words it.
    std::string method = html_doc_string(file, "chart.price.method");
    const size_t head = sizeof PRICE_DIRECT - 1;
    if (method.compare(0, head, PRICE_DIRECT) == 0 && reps > 0.0) {
        html_doc_put(o, "; simulation, %s replications", count);
        html_doc_text(o, method.substr(head));
    } else if (!method.empty()) {
        *o += "; ";
        html_doc_text(o, method);
    }
    *o += ".</p>\n";
}
