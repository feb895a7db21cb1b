// The HTML report's plot primitives (see html_plot.h).
#include "shell/html_plot.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "base/fmt.h"

// ==== Axes and ticks ====

// v in SVG units; kept within a sane range for values far outside the axis.
double
html_plot_map(const PlotAxis *a, double v)
{
    double span = a->hi - a->lo;
    double f = std::isfinite(span) ? (v - a->lo) / span
                                   : (v * 0.5 - a->lo * 0.5) / (a->hi * 0.5 - a->lo * 0.5);
    double p = a->p0 + f * (a->p1 - a->p0);
    if (!(p > -1e5)) return -1e5;
    if (p > 1e5) return 1e5;
    return p;
}

// Round ticks in [lo, hi]: multiples of 1, 2 or 5 times a power of ten, about `target` of
// them; the two ends alone where no such step is distinct in doubles. Returns how many.
static int
nice_ticks(double lo, double hi, double target, double *ticks, double *step_out)
{
    double span = hi - lo;
    *step_out = 0.0;
    if (!(span > 0.0) || !std::isfinite(span)) {
        ticks[0] = lo;
        if (!(hi > lo)) return 1;
        ticks[1] = hi;
        return 2;
    }
    double raw = span / target;
    double mag = std::pow(10.0, std::floor(std::log10(raw)));
    double f = raw / mag;
    double step = (f < 1.5 ? 1.0 : f < 3.5 ? 2.0 : f < 7.5 ? 5.0 : 10.0) * mag;
    double k0 = std::ceil(lo / step - 1e-9), k1 = std::floor(hi / step + 1e-9);
    if (!(step > 0.0) || !std::isfinite(k0) || !std::isfinite(k1) || k0 + 1.0 == k0 ||
        k1 - k0 > PLOT_TICKS_MAX - 1 || k1 < k0) {
        ticks[0] = lo;
        ticks[1] = hi;
        return 2;
    }
    int n = 0;
    for (double k = k0; k <= k1 && n < PLOT_TICKS_MAX; k += 1.0) {
        double v = k * step;
        if (std::fabs(v) < step * 1e-9) v = 0.0;
        if (n > 0 && !(v > ticks[n - 1])) {
            ticks[0] = lo;
            ticks[1] = hi;
            return 2;
        }
        ticks[n++] = v;
    }
    *step_out = step;
    return n;
}

// The fewest significant digits that tell the ticks apart and give each back to within a
// millionth of the step.
static int
tick_digits(const double *ticks, int n, double step)
{
    for (int p = 1; p < 17; p++) {
        bool ok = true;
        char prev[40] = "", cur[40];
        for (int i = 0; i < n && ok; i++) {
            fmt_snprintf(cur, sizeof cur, "%.*g", p, ticks[i]);
            double back = std::strtod(cur, nullptr);
            double tol = step > 0.0 ? step * 1e-6 : std::fabs(ticks[i]) * 1e-12;
            if (std::fabs(back - ticks[i]) > tol || std::strcmp(cur, prev) == 0) ok = false;
            std::memcpy(prev, cur, sizeof prev);
        }
        if (ok) return p;
    }
    return 17;
}

// A tick's label: plain decimals, as many as the step needs, for ticks of everyday size;
// else the fewest significant digits that tell the ticks apart.
static void
tick_label(char *buf, size_t size, double t, double step, int digits, double largest)
{
    if (step >= 1e-6 && largest < 1e6) {
        int decimals = static_cast<int>(std::ceil(-std::log10(step) - 1e-9));
        fmt_snprintf(buf, size, "%.*f", decimals > 0 ? decimals : 0, t);
    } else {
        fmt_snprintf(buf, size, "%.*g", digits, t);
    }
}

static int
axis_ticks(const PlotAxis *a, bool whole, double *ticks, double *step_out)
{
    // About five ticks, fewer on a short axis (a chart's moving-range panel), so that their
    // 8 px labels stay some 16 px apart.
    double target = std::fmin(5.0, std::fmax(2.0, std::fabs(a->p1 - a->p0) / 16.0));
    int n = nice_ticks(a->lo, a->hi, target, ticks, step_out);
    if (whole && *step_out > 0.0 && *step_out < 1.0) { // counts: steps of one at least
        int m = 0;
        for (int i = 0; i < n; i++)
            if (ticks[i] == std::floor(ticks[i])) ticks[m++] = ticks[i];
        n = m;
    }
    return n;
}

int
html_plot_tick_values(const PlotAxis *a, bool whole, double *ticks)
{
    double step;
    return axis_ticks(a, whole, ticks, &step);
}

// Tick marks, labels and grid lines of a horizontal (x) or vertical axis.
void
html_plot_ticks(std::string *o, const PlotAxis *a, const PlotFrame *fr, bool x_axis, bool whole)
{
    double ticks[PLOT_TICKS_MAX], step;
    int n = axis_ticks(a, whole, ticks, &step);
    int digits = tick_digits(ticks, n, step);
    double largest = 0.0;
    for (int i = 0; i < n; i++)
        largest = std::fmax(largest, std::fabs(ticks[i]));
    *o += "<g class=\"ticks\">";
    for (int i = 0; i < n; i++) {
        double p = html_plot_map(a, ticks[i]);
        char label[40];
        tick_label(label, sizeof label, ticks[i], step, digits, largest);
        if (x_axis) {
            html_doc_put(o,
                         "<line class=\"grid\" x1=\"%.2f\" y1=\"%.2f\" x2=\"%.2f\" y2=\"%.2f\"/>",
                         p, fr->top, p, fr->bottom);
            html_doc_put(o,
                         "<text class=\"tick\" x=\"%.2f\" y=\"%.2f\" text-anchor=\"middle\" "
                         "data-v=\"%.17g\">%s</text>",
                         p, fr->bottom + 11.0, ticks[i], label);
        } else {
            html_doc_put(o,
                         "<line class=\"grid\" x1=\"%.2f\" y1=\"%.2f\" x2=\"%.2f\" y2=\"%.2f\"/>",
                         fr->left, p, fr->right, p);
            html_doc_put(o,
                         "<text class=\"tick\" x=\"%.2f\" y=\"%.2f\" text-anchor=\"end\" "
                         "data-v=\"%.17g\">%s</text>",
                         fr->left - 3.0, p + 3.0, ticks[i], label);
        }
    }
    *o += "</g>\n";
}

// The plot's mapping, for a reader of the SVG: values x0..x1 and y0..y1 at those units.
void
html_plot_open(std::string *o, const char *cls, const PlotAxis *x, const PlotAxis *y)
{
    html_doc_put(o,
                 "<g class=\"plot %s\" data-x0=\"%.17g\" data-x1=\"%.17g\" data-px0=\"%.2f\" "
                 "data-px1=\"%.2f\" data-y0=\"%.17g\" data-y1=\"%.17g\" data-py0=\"%.2f\" "
                 "data-py1=\"%.2f\">\n",
                 cls, x->lo, x->hi, x->p0, x->p1, y->lo, y->hi, y->p0, y->p1);
}

void
html_plot_clip(std::string *o, int id, const PlotFrame *fr)
{
    html_doc_put(o,
                 "<clipPath id=\"c%d\"><rect x=\"%.2f\" y=\"%.2f\" width=\"%.2f\" height=\"%.2f\"/>"
                 "</clipPath>\n",
                 id, fr->left, fr->top, fr->right - fr->left, fr->bottom - fr->top);
}

void
html_plot_frame(std::string *o, const PlotFrame *fr)
{
    html_doc_put(o,
                 "<rect class=\"frame\" x=\"%.2f\" y=\"%.2f\" width=\"%.2f\" height=\"%.2f\"/>\n",
                 fr->left, fr->top, fr->right - fr->left, fr->bottom - fr->top);
}

// ==== Paths, lines and series ====

void
html_plot_path(std::string *o, const char *cls, const double *xv, const double *yv, int n,
               const PlotAxis *x, const PlotAxis *y, int clip)
{
    html_doc_put(o, "<path class=\"%s\" clip-path=\"url(#c%d)\" d=\"", cls, clip);
    bool pen = false;
    for (int i = 0; i < n; i++) {
        if (!std::isfinite(xv[i]) || !std::isfinite(yv[i])) {
            pen = false;
            continue;
        }
        html_doc_put(o, "%c%.2f %.2f", pen ? 'L' : 'M', html_plot_map(x, xv[i]),
                     html_plot_map(y, yv[i]));
        pen = true;
    }
    *o += "\"/>\n";
}

std::string
html_plot_test_numbers(unsigned bits)
{
    std::string s;
    for (int k = 1; k <= 8; k++)
        if (bits & (1u << (k - 1))) {
            if (!s.empty()) s += ',';
            s += static_cast<char>('0' + k);
        }
    return s;
}

// A limit line across a panel, labelled at its right end; lines drawn top down, each
// label at least a line below the one before (*label_y_io), for limits that coincide.
void
html_plot_level(std::string *o, const char *cls, const char *label, const ShellJson *file,
                const char *path, const PlotAxis *y, const PlotFrame *fr, double *label_y_io)
{
    double v;
    if (!html_doc_number(file, path, &v)) return;
    double py = html_plot_map(y, v);
    double ly = std::fmax(py + 3.0, *label_y_io + 10.0); // 8 px labels (MR's bar above)
    *label_y_io = ly;
    html_doc_put(o,
                 "<line class=\"cl %s\" data-key=\"%s\" data-v=\"%.17g\" x1=\"%.2f\" y1=\"%.2f\" "
                 "x2=\"%.2f\" y2=\"%.2f\"/>",
                 cls, path, v, fr->left, py, fr->right, py);
    html_doc_put(o, "<text class=\"cllabel\" x=\"%.2f\" y=\"%.2f\">%s %.7g</text>\n",
                 fr->right + 3.0, ly, label, v);
}

// One panel's series: every point when there are few, else the range of each column.
void
html_plot_series(std::string *o, const char *cls, std::span<const double> v, size_t first,
                 long long number0, const std::vector<unsigned> &flags, const PlotAxis *x,
                 const PlotAxis *y, int clip)
{
    size_t n = v.size();
    std::string marks; // drawn after the series and outside its clip, so never cut
    size_t marked = 0;
    for (size_t i = first; i < n; i++)
        if (flags[i] != 0) marked++;
    const double r = marked > 100 ? 1.7 : 2.6; // many marks: smaller, so that they stay apart
    html_doc_put(o, "<g clip-path=\"url(#c%d)\">", clip);
    if (n <= static_cast<size_t>(PLOT_EACH_MAX)) {
        html_doc_put(o, "<polyline class=\"series %s\" points=\"", cls);
        for (size_t i = first; i < n; i++)
            html_doc_put(o, "%s%.2f,%.2f", i > first ? " " : "",
                         html_plot_map(x, static_cast<double>(number0) + static_cast<double>(i)),
                         html_plot_map(y, v[i]));
        *o += "\"/>\n";
        for (size_t i = first; i < n; i++) {
            if (flags[i] == 0) continue;
            long long number = number0 + static_cast<long long>(i);
            double px = html_plot_map(x, static_cast<double>(number)), py = html_plot_map(y, v[i]);
            std::string nums = html_plot_test_numbers(flags[i]);
            html_doc_put(&marks,
                         "<circle class=\"flag %s\" data-obs=\"%lld\" data-tests=\"%s\" "
                         "data-v=\"%.17g\" cx=\"%.2f\" cy=\"%.2f\" r=\"%.1f\"><title>%lld: test%s "
                         "%s</title></circle>\n",
                         cls, number, nums.c_str(), v[i], px, py, r, number,
                         nums.size() > 1 ? "s" : "", nums.c_str());
        }
    } else {
        // Columns of observations: each drawn from its least to its greatest value, and
        // its first flagged point marked.
        html_doc_put(o, "<path class=\"series %s range\" d=\"", cls);
        size_t per = (n - first + PLOT_COLUMNS - 1) / PLOT_COLUMNS;
        for (size_t c0 = first; c0 < n; c0 += per) {
            size_t c1 = std::min(n, c0 + per);
            double a = v[c0], b = v[c0];
            size_t flagged = n;
            for (size_t i = c0; i < c1; i++) {
                a = std::fmin(a, v[i]);
                b = std::fmax(b, v[i]);
                if (flags[i] != 0 && flagged == n) flagged = i;
            }
            double px = html_plot_map(x, static_cast<double>(number0) +
                                             static_cast<double>(c0 + c1 - 1) / 2.0);
            html_doc_put(o, "M%.2f %.2fV%.2f", px, html_plot_map(y, a), html_plot_map(y, b) - 0.01);
            if (flagged < n) {
                std::string nums = html_plot_test_numbers(flags[flagged]);
                html_doc_put(&marks,
                             "<circle class=\"flag %s\" data-obs=\"%lld\" data-tests=\"%s\" "
                             "data-v=\"%.17g\" cx=\"%.2f\" cy=\"%.2f\" r=\"2\"/>\n",
                             cls, number0 + static_cast<long long>(flagged), nums.c_str(),
                             v[flagged], px, html_plot_map(y, v[flagged]));
            }
        }
        *o += "\"/>\n";
    }
    *o += "</g>\n";
    *o += marks;
}
