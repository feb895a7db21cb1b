/*
 * Cuts one flat run of values into subgroups by a list of sizes and draws two SVG panels, the
 * subgroup means above and their ranges or standard deviations below. The sizes and values first
 * become one point per subgroup, the limits are read per size, and the two are joined by size when
 * the stepped limit lines are drawn. Limits, center and flagged points come from the JSON; the
 * points and the axis ranges are worked out here. When the sizes do not fit the values or the
 * X-bar limits are missing, a caption is written in place of the picture.
 */
#include "shell/html_subgroup.h"

#include <cmath>
#include <vector>

#include "shell/html_plot.h"

bool
html_subgroup_on(const ShellJson *file)
{
    const ShellJson *s = html_doc_at(file, "subgroups");
    return s != nullptr && s->is_object();
}

namespace {
// The points of the charts: each subgroup's mean and range or deviation, and its size.
struct Points {
    // The vectors grow together, so index i is the same subgroup in mean, spread and size.
    std::vector<double> mean, spread;
    std::vector<int> size;
};
// One size's limits as the JSON gives them.
struct SizeLimits {
    int n;
    double lcl, ucl, center; // center NaN on the X-bar chart (one centre for all)
};
} // namespace

// The subgroup figures from the values and the sizes; false when they do not add up.
static bool
points_of(const ShellJson *sizes, std::span<const double> v, bool deviations, Points *p)
{
    // The start of the current subgroup in v. Sizes 2 and 3 over five values read v[0..1], then
    // v[2..4], and end with at = 5.
    size_t at = 0;
    for (const ShellJson &s : *sizes) {
        if (!s.is_number_integer()) return false;
        const int n = s.get<int>();
        // Checked before v[at] is read below; a size of 0 would also divide by zero in the mean.
        if (n < 1 || at + static_cast<size_t>(n) > v.size()) return false;
        double sum = 0.0, lo = v[at], hi = v[at];
        for (int j = 0; j < n; j++) {
            sum += v[at + j];
            lo = std::fmin(lo, v[at + j]);
            hi = std::fmax(hi, v[at + j]);
        }
        const double m = sum / n;
        // The squares need the finished mean, hence a second pass over the subgroup.
        double ss = 0.0;
        for (int j = 0; j < n; j++)
            ss += (v[at + j] - m) * (v[at + j] - m);
        p->mean.push_back(m);
        // One value has neither a range nor a deviation; NaN holds its place so that the vectors
        // stay aligned. For 1, 2, 6 the mean is 3, the range 5 and the deviation sqrt(14 / 2),
        // about 2.65.
        p->spread.push_back(n < 2 ? NAN : deviations ? std::sqrt(ss / (n - 1)) : hi - lo);
        p->size.push_back(n);
        at += static_cast<size_t>(n);
    }
    // Left-over values are a mismatch too. On false *p may already hold some subgroups, which the
    // caller must not draw.
    return at == v.size();
}

// An entry without its size or either limit is skipped, and no list gives an empty vector, which
// the caller reads as no limits.
static std::vector<SizeLimits>
limits_of(const ShellJson *list)
{
    std::vector<SizeLimits> out;
    if (list == nullptr || !list->is_array()) return out;
    for (const ShellJson &l : *list) {
        double n, lcl, ucl, c = NAN;
        if (!html_doc_number(&l, "n", &n) || !html_doc_number(&l, "lcl", &lcl) ||
            !html_doc_number(&l, "ucl", &ucl))
            continue;
        // The center is optional: an entry that lacks it is still kept.
        html_doc_number(&l, "center", &c);
        out.push_back({static_cast<int>(n), lcl, ucl, c});
    }
    return out;
}

// The pointer reaches into l and lasts only while l is unchanged. If a size is listed twice, the
// first entry wins.
static const SizeLimits *
find_size(const std::vector<SizeLimits> &l, int n)
{
    for (const SizeLimits &x : l)
        if (x.n == n) return &x;
    return nullptr;
}

// A limit as a path that steps with each point's size: a level over each run of equal sizes.
static void
put_steps(std::string *o, const char *cls, const Points *p, const std::vector<SizeLimits> &l,
          int which, const PlotAxis *x, const PlotAxis *y, int clip)
{
    std::vector<double> xv, yv;
    const size_t n = p->size.size();
    for (size_t i = 0; i < n; i++) {
        const SizeLimits *s = find_size(l, p->size[i]);
        const double v = s == nullptr ? NAN : which == 0 ? s->lcl : which == 1 ? s->ucl : s->center;
        // Only the first point of a run adds to the path. Sizes 5, 5, 4 give x 0.5 to 2.5 at the
        // limit for 5, then 2.5 to 3.5 at the limit for 4; the shared x is where the step stands.
        // A size without limits gets NaN as its level.
        if (i > 0 && p->size[i] == p->size[i - 1]) continue;
        size_t end = i;
        while (end + 1 < n && p->size[end + 1] == p->size[i])
            end++;
        xv.push_back(static_cast<double>(i) + 0.5); // subgroup i + 1 spans i + 0.5 .. i + 1.5
        yv.push_back(v);
        xv.push_back(static_cast<double>(end) + 1.5);
        yv.push_back(v);
    }
    html_plot_path(o, cls, xv.data(), yv.data(), static_cast<int>(xv.size()), x, y, clip);
}

// The tests' points on the X-bar chart and on its second; points count from 1 in an object
// with the "column" key, from 0 in one without.
static void
flags_of(const ShellJson *file, size_t n, std::vector<unsigned> *on_x, std::vector<unsigned> *on_s)
{
    // Filled before any return, so the caller has n masks per chart even when no tests are listed.
    on_x->assign(n, 0u);
    on_s->assign(n, 0u);
    const ShellJson *tests = html_doc_at(file, "chart.tests");
    if (tests == nullptr || !tests->is_array()) return;
    const long from = file->contains("column") ? 1 : 0;
    for (const ShellJson &t : *tests) {
        double k;
        if (!html_doc_number(&t, "test", &k) || k < 1 || k > 8 || !t.contains("points")) continue;
        const bool spread = html_doc_string(&t, "chart") != "X-bar";
        for (const ShellJson &q : t["points"]) {
            if (!q.is_number()) continue;
            // Points outside 0 .. n - 1 are dropped, as they would index past the masks. Test 3
            // sets bit 2 (value 4), so several tests on one point combine in its mask.
            const long i = q.get<long>() - from;
            if (i < 0 || static_cast<size_t>(i) >= n) continue;
            (spread ? *on_s : *on_x)[static_cast<size_t>(i)] |= 1u << (static_cast<int>(k) - 1);
        }
    }
}

void
html_subgroup_chart(std::string *o, const ShellJson *file, std::span<const double> values, int id)
{
    const bool s_chart = html_doc_string(file, "subgroups.chart") == "s";
    const ShellJson *sizes = html_doc_at(file, "subgroups.sizes");
    Points p;
    double center;
    const std::vector<SizeLimits> xl = limits_of(html_doc_at(file, "chart.xbar.limits"));
    const std::vector<SizeLimits> sl =
        limits_of(html_doc_at(file, s_chart ? "chart.s.limits" : "chart.r.limits"));
    // The order matters: sizes must be known to be an array before points_of walks it, and p and
    // center are used only once the whole test has passed.
    if (sizes == nullptr || !sizes->is_array() || !points_of(sizes, values, s_chart, &p) ||
        !html_doc_number(file, "chart.xbar.center", &center) || xl.empty()) {
        *o += "<p class=\"caption\">No X-bar chart: its limits need a within sigma from "
              "subgroups of two values or more.</p>\n";
        return;
    }
    const size_t n = p.mean.size();
    // The limits widen the range as the points do, so that a limit line stays in view when the
    // means lie well inside it. fmin and fmax pass over a NaN operand.
    double lo = center, hi = center, top = 0.0;
    for (size_t i = 0; i < n; i++) {
        lo = std::fmin(lo, p.mean[i]);
        hi = std::fmax(hi, p.mean[i]);
        if (std::isfinite(p.spread[i])) top = std::fmax(top, p.spread[i]);
    }
    for (const SizeLimits &l : xl) {
        lo = std::fmin(lo, l.lcl);
        hi = std::fmax(hi, l.ucl);
    }
    for (const SizeLimits &l : sl)
        top = std::fmax(top, l.ucl);
    double pad = (hi - lo) * 0.08;
    // Written as !(pad > 0.0) so that NaN takes the fallback as well. If every mean and limit is
    // 20, hi - lo is 0, the pad becomes 1 and the axis runs from 19 to 21.
    if (!(pad > 0.0) || !std::isfinite(pad)) pad = std::fabs(center) > 0.0 ? std::fabs(center) * 0.05 : 1.0;
    top *= 1.1;
    // Spreads that are all zero or missing would leave an axis of no height.
    if (!(top > 0.0) || !std::isfinite(top)) top = 1.0;
    const PlotFrame fx = {52.0, 648.0, 10.0, 150.0}, fs = {52.0, 648.0, 176.0, 252.0};
    // Half a unit of room on each side: four subgroups run from 0.5 to 4.5, the same ends that
    // put_steps uses.
    const PlotAxis x = {0.5, static_cast<double>(n) + 0.5, fx.left, fx.right}; // from 1
    // Bottom comes before top because SVG's y grows downwards and the low value belongs at the
    // bottom.
    const PlotAxis yx = {lo - pad, hi + pad, fx.bottom, fx.top};
    const PlotAxis xs = {0.5, static_cast<double>(n) + 0.5, fs.left, fs.right};
    const PlotAxis ys = {0.0, top, fs.bottom, fs.top};
    std::vector<unsigned> on_x, on_s;
    flags_of(file, n, &on_x, &on_s);
    const char *spread = s_chart ? "S" : "R";

    html_doc_put(o,
                 "<svg class=\"chart xbar\" viewBox=\"0 0 720 276\" role=\"img\" "
                 "aria-label=\"X-bar and %s chart\">\n",
                 spread);
    html_plot_clip(o, id, &fx);
    html_plot_clip(o, id + 1, &fs);
    html_plot_open(o, "xbarchart", &x, &yx);
    html_plot_ticks(o, &yx, &fx, false, false);
    double label_y = -1e9;
    html_plot_level(o, "ucl", "UCL", file, "chart.ucl", &yx, &fx, &label_y);
    html_plot_level(o, "center", "X&#772;&#772;", file, "chart.xbar.center", &yx, &fx, &label_y);
    html_plot_level(o, "lcl", "LCL", file, "chart.lcl", &yx, &fx, &label_y);
    if (xl.size() > 1) { // the limits of the other sizes, stepping with each subgroup
        put_steps(o, "cl ucl steps", &p, xl, 1, &x, &yx, id);
        put_steps(o, "cl lcl steps", &p, xl, 0, &x, &yx, id);
    }
    // Drawn after the limits, since SVG paints later elements over earlier ones.
    html_plot_series(o, "xbar", p.mean, 0, 1, on_x, &x, &yx, id);
    html_plot_frame(o, &fx);
    *o += "</g>\n";
    html_plot_open(o, s_chart ? "schart" : "rchart", &xs, &ys);
    html_plot_ticks(o, &xs, &fs, true, true);
    html_plot_ticks(o, &ys, &fs, false, false);
    // This panel has no single levels: all three lines step, clipped to the lower frame by id + 1.
    put_steps(o, "cl ucl steps", &p, sl, 1, &xs, &ys, id + 1);
    put_steps(o, "cl center steps", &p, sl, 2, &xs, &ys, id + 1);
    put_steps(o, "cl lcl steps", &p, sl, 0, &xs, &ys, id + 1);
    html_plot_series(o, s_chart ? "s" : "r", p.spread, 0, 1, on_s, &xs, &ys, id + 1);
    html_plot_frame(o, &fs);
    *o += "</g>\n";
    html_doc_put(
        o, "<text class=\"axis\" x=\"%.2f\" y=\"273\" text-anchor=\"middle\">subgroup</text>",
        (fs.left + fs.right) / 2.0);
    *o += "<text class=\"axis\" x=\"12\" y=\"80\" transform=\"rotate(-90 12 80)\" "
          "text-anchor=\"middle\">subgroup mean</text>";
    html_doc_put(o,
                 "<text class=\"axis\" x=\"12\" y=\"214\" transform=\"rotate(-90 12 214)\" "
                 "text-anchor=\"middle\">%s</text>\n",
                 s_chart ? "deviation" : "range");
    *o += "</svg>\n";
    html_doc_put(o,
                 "<p class=\"caption\">The subgroup means (above) and their %s (below) in the "
                 "order read; limits from the within sigma (",
                 s_chart ? "deviations" : "ranges");
    html_doc_text(o, html_doc_string(file, "subgroups.within_method"));
    *o += "), stepping with each subgroup's size; exact d2, d3 and c4. Flagged points are red, "
          "with the numbers of their tests";
    if (n > static_cast<size_t>(PLOT_EACH_MAX))
        html_doc_put(o, "; %zu subgroups, drawn as the range of each of about %d columns", n,
                     PLOT_COLUMNS);
    *o += ".</p>\n";
}
