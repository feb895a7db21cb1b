// The HTML report's histogram and probability plot (see html_dist.h).
#include "shell/html_dist.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "base/fmt.h"
#include "report/chart_text.h"
#include "shell/html_plot.h"
#include "stats/normal.h"
#include "stats/sample.h"

// Writes two SVG pictures with captions into the report string: a histogram with density curves
// over it, and ordered values plotted against model quantiles. Figures such as n, mean and sigma
// come from the JSON object, while the raw values serve the step classes, the Box-Cox fit and the
// sorted points. Both pictures pick an alternative model by html_dist_fit and fill it by
// fit_model; model_pdf then gives a curve's height and model_quantile a point's place. The axes
// are settled before anything is drawn, because the coordinates are mapped through them.
static constexpr int CURVE_POINTS = 160;    // samples of a density curve
static constexpr int STEP_CLASSES_MAX = 60; // more resolution steps than this: 20 classes
static constexpr int QQ_POINTS_MAX = 400;   // ordered values drawn, evenly spaced in rank

// ==== Densities ====

static double
normal_pdf(double z)
{
    return 0.3989422804014327 * std::exp(-0.5 * z * z);
}

namespace {
// The curve of a model over the histogram, as counts per class.
struct Model {
    // The kind decides what a and b mean, so the fields must be read through the switches below.
    // Whatever the kind, b is a divisor or a scale and has to be above zero.
    int kind;      // MODEL_NORMAL, ...
    double a, b;   // mean and sigma; meanlog and sdlog; shape and scale; mean and sigma of y
    double lambda; // Box-Cox
};
} // namespace

// Both switches on kind handle Box-Cox in their default branch, so a new kind without its own case
// would be computed as Box-Cox.
static constexpr int MODEL_NORMAL = 0, MODEL_LOGNORMAL = 1, MODEL_WEIBULL = 2, MODEL_BOXCOX = 3;

// Density per unit of x, in the data's own units, so that put_curve can turn it into a count with
// the class width alone.
static double
model_pdf(const Model *m, double x)
{
    switch (m->kind) {
    case MODEL_NORMAL:
        return normal_pdf((x - m->a) / m->b) / m->b;
    case MODEL_LOGNORMAL:
        // The view can reach zero or below through its padding or a low limit, where the logarithm
        // has no value; the density there is zero. The negated test also catches NaN.
        if (!(x > 0.0)) return 0.0;
        // The division by x, beside sdlog, converts a density of log x into one of x.
        return normal_pdf((std::log(x) - m->a) / m->b) / (x * m->b);
    case MODEL_WEIBULL: {
        if (!(x > 0.0)) return 0.0;
        double r = x / m->b;
        return m->a / m->b * std::pow(r, m->a - 1.0) * std::exp(-std::pow(r, m->a));
    }
    default: {
        if (!(x > 0.0)) return 0.0;
        // The transform's limit at lambda 0 is the logarithm, which needs its own branch because
        // the general form would divide by zero.
        double y = m->lambda == 0.0 ? std::log(x) : (std::pow(x, m->lambda) - 1.0) / m->lambda;
        // The last factor is the slope of the transform, x to the power lambda - 1; without it the
        // curve would be a density of y and its area over x would not be 1.
        return normal_pdf((y - m->a) / m->b) / m->b * std::pow(x, m->lambda - 1.0);
    }
    }
}

// The quantile of m at probability p, in the data's units; NaN where the model has none.
static double
model_quantile(const Model *m, double p)
{
    double z = normal_quantile_exact(p);
    switch (m->kind) {
    case MODEL_NORMAL:
        return m->a + m->b * z;
    case MODEL_LOGNORMAL:
        return std::exp(m->a + m->b * z);
    case MODEL_WEIBULL:
        // Solves p = 1 - exp(-(x/scale)^shape) for x; log1p keeps the digits when p is tiny. With
        // shape 1, scale 10 and p 0.5 it gives 10 * 0.693 = 6.93.
        return m->b * std::pow(-std::log1p(-p), 1.0 / m->a);
    default: {
        double y = m->a + m->b * z;
        if (m->lambda == 0.0) return std::exp(y);
        // Inverts the Box-Cox transform: lambda 0.5 and y 4 give t = 3 and x = 3^2 = 9. Where t is
        // zero or less no positive x maps to y, and the NaN makes the plot leave that point out.
        double t = m->lambda * y + 1.0;
        return t > 0.0 ? std::pow(t, 1.0 / m->lambda) : NAN;
    }
    }
}

std::string
html_dist_fit(const ShellJson *file)
{
    std::string s = html_doc_string(file, "nonnormal.suggested");
    // A headline model overrides the suggested one even when it is none of the three accepted
    // names; the result is then empty and no fit is drawn.
    if (html_doc_at(file, "headline.model") != nullptr) s = html_doc_string(file, "headline.model");
    return s == "lognormal" || s == "weibull" || s == "boxcox" ? s : std::string();
}

const char *
html_dist_fit_word(const std::string &key)
{
    if (key == "weibull") return "Weibull";
    if (key == "boxcox") return "Box-Cox";
    if (key == "lognormal") return "lognormal";
    // Any other key, the empty one included, reads as normal.
    return "normal";
}

// The fit of key from the object; false when its figures are missing. Box-Cox's mean and
// sigma of y (divisor n - 1) come from the values, as the fit makes them.
static bool
fit_model(const ShellJson *file, const std::string &s, std::span<const double> values, Model *m_out)
{
    // Only Box-Cox has a lambda, so the others get a defined zero. On a false return m_out may be
    // partly filled and must not be used.
    m_out->lambda = 0.0;
    if (s == "lognormal") {
        m_out->kind = MODEL_LOGNORMAL;
        if (!html_doc_number(file, "nonnormal.lognormal.meanlog", &m_out->a) ||
            !html_doc_number(file, "nonnormal.lognormal.sdlog", &m_out->b))
            return false;
    } else if (s == "weibull") {
        m_out->kind = MODEL_WEIBULL;
        if (!html_doc_number(file, "nonnormal.weibull.shape", &m_out->a) ||
            !html_doc_number(file, "nonnormal.weibull.scale", &m_out->b))
            return false;
    } else if (s == "boxcox") {
        m_out->kind = MODEL_BOXCOX;
        // Two values are the least that the divisor n - 1 below can take.
        if (!html_doc_number(file, "nonnormal.boxcox.lambda", &m_out->lambda) || values.size() < 2)
            return false;
        double l = m_out->lambda, sum = 0.0, ss = 0.0;
        std::vector<double> y(values.size());
        for (size_t i = 0; i < values.size(); i++) {
            // A single value at or below zero rules out the whole fit, since the transform is
            // defined for positive data only.
            if (!(values[i] > 0.0)) return false;
            // This must stay the same transform as in model_pdf and the inverse of the one in
            // model_quantile, or the mean and sigma of y would not belong to the curve.
            y[i] = l == 0.0 ? std::log(values[i]) : (std::pow(values[i], l) - 1.0) / l;
            sum += y[i];
        }
        double mean = sum / static_cast<double>(y.size());
        for (double v : y)
            ss += (v - mean) * (v - mean);
        m_out->a = mean;
        m_out->b = std::sqrt(ss / static_cast<double>(y.size() - 1));
    } else {
        return false;
    }
    // Only the Weibull needs a positive a, its shape; for the other kinds a is a mean and may have
    // either sign.
    if (m_out->kind == MODEL_WEIBULL && !(m_out->a > 0.0)) return false;
    return std::isfinite(m_out->a) && std::isfinite(m_out->b) && m_out->b > 0.0;
}

// A model's expected counts per class of width w over the x axis, as a path.
static void
put_curve(std::string *o, const char *cls, const Model *m, double n, double w, const PlotAxis *x,
          const PlotAxis *y, int clip)
{
    // 160 intervals need 161 points, both ends included.
    double xv[CURVE_POINTS + 1], yv[CURVE_POINTS + 1];
    for (int i = 0; i <= CURVE_POINTS; i++) {
        double t = static_cast<double>(i) / CURVE_POINTS;
        // Weighting the two ends hits lo and hi exactly and avoids forming hi - lo, which could
        // overflow for a very wide axis.
        xv[i] = x->lo * (1.0 - t) + x->hi * t;
        // Density times class width is the expected share of a class, and n makes it a count. For
        // 100 values, width 0.5 and a normal sigma of 1, the height at the mean is 100 * 0.5 *
        // 0.399, about 19.9.
        yv[i] = n * w * model_pdf(m, xv[i]);
    }
    std::string c = std::string("curve ") + cls;
    html_plot_path(o, c.c_str(), xv, yv, CURVE_POINTS + 1, x, y, clip);
}

// One entry of a picture's key: a short line in the curve's class, then its words.
static void
put_key(std::string *o, const char *cls, const char *words, double *x_io, double y)
{
    size_t visible = 0; // characters shown: an entity (&#963;) is one
    for (const char *c = words; *c != '\0'; c++) {
        // Skips to the closing semicolon so that the entity counts once. An ampersand with no
        // semicolon swallows the rest of the words as one character.
        if (*c == '&')
            while (c[1] != '\0' && *c != ';')
                c++;
        visible++;
    }
    html_doc_put(o,
                 "<line class=\"curve %s\" x1=\"%.2f\" y1=\"%.2f\" x2=\"%.2f\" y2=\"%.2f\"/>"
                 "<text class=\"key\" x=\"%.2f\" y=\"%.2f\">%s</text>",
                 cls, *x_io, y - 3.0, *x_io + 18.0, y - 3.0, *x_io + 22.0, y, words);
    *x_io += 34.0 + 4.0 * static_cast<double>(visible);
}

// ==== The histogram ====

namespace {
// A NaN v means the object has no such limit. The first letter of cls also selects the height of
// the label when the marks are drawn.
struct Mark {
    const char *cls, *label, *path; // class, text ("LSL") and the figure's key
    double v;
};
// The histogram's classes: from the JSON's 20, or one per resolution step.
struct Classes {
    // Parallel vectors, one entry per class in ascending order.
    std::vector<double> low, high, count;
    double width;  // of each class, in the data's units
    bool per_step; // one class per multiple of the resolution, centred on it
};
} // namespace

// The classes of the picture: when the data are rounded to a step, one class centred on
// each multiple of it from the least value to the greatest (at most STEP_CLASSES_MAX), so
// that no class holds two values of the grid and none falls between them; else the 20.
static bool
histogram_classes(const ShellJson *file, std::span<const double> values, double vmin, double vmax,
                  Classes *c)
{
    // Defaults for the paths that return false, where the caller draws one bar and uses neither
    // width nor steps.
    c->width = 0.0;
    c->per_step = false;
    double step;
    const ShellJson *rounded = html_doc_at(file, "resolution.rounded");
    if (rounded != nullptr && rounded->is_boolean() && rounded->get<bool>() &&
        html_doc_number(file, "resolution.step", &step) && step > 0.0 && std::isfinite(step) &&
        !values.empty()) {
        // Works in whole multiples of the step: with step 0.5 and data from 1.0 to 2.5, k0 is 2
        // and k1 is 5, giving 4 classes of which the first runs from 0.75 to 1.25.
        double k0 = std::round(vmin / step), k1 = std::round(vmax / step);
        // The difference is one less than the number of classes, so 59 still passes as 60 classes.
        // Testing it as a double also keeps huge or non-finite quotients away from the cast to
        // size_t.
        if (k1 >= k0 && k1 - k0 < STEP_CLASSES_MAX) {
            size_t m = static_cast<size_t>(k1 - k0) + 1;
            c->count.assign(m, 0.0);
            for (size_t k = 0; k < m; k++) {
                c->low.push_back((k0 + static_cast<double>(k) - 0.5) * step);
                c->high.push_back((k0 + static_cast<double>(k) + 0.5) * step);
            }
            for (double v : values) {
                // Rounding the same way as for k0 puts a value in the class centred on its
                // multiple, however its last binary digits fall.
                double k = std::round(v / step) - k0;
                // Guards the index when a value lies outside the object's min and max or is NaN;
                // such a value is not counted.
                if (k >= 0.0 && k < static_cast<double>(m)) c->count[static_cast<size_t>(k)] += 1.0;
            }
            c->width = step;
            c->per_step = true;
            // True even when there is just one class, so equal values of rounded data get an
            // ordinary bar one step wide.
            return true;
        }
    }
    // The exact size is required because the width below is read from the first two entries.
    const ShellJson *hist = html_doc_at(file, "histogram");
    if (hist == nullptr || !hist->is_array() || hist->size() != static_cast<size_t>(HIST_CLASSES))
        return false;
    // Each entry must hold numbers under low and count; they are read directly, without the
    // checked lookups used elsewhere.
    for (const ShellJson &k : *hist) {
        c->low.push_back(k["low"].get<double>());
        c->count.push_back(k["count"].get<double>());
    }
    // Only lower edges are stored: a class ends where the next begins, and the last ends at the
    // greatest value.
    for (size_t k = 0; k < c->low.size(); k++)
        c->high.push_back(k + 1 < c->low.size() ? c->low[k + 1] : vmax);
    c->width = c->low[1] - c->low[0];
    c->per_step = false;
    // False for data without spread, although the vectors are filled; the caller then ignores
    // them.
    return vmax > vmin;
}

void
html_dist_histogram(std::string *o, const ShellJson *file, std::span<const double> values, int id)
{
    double n, mean, vmin, vmax;
    // Nothing at all is appended when a basic figure is missing, so the report never gets half a
    // picture.
    if (!html_doc_number(file, "n", &n) || !html_doc_number(file, "mean", &mean) ||
        !html_doc_number(file, "min", &vmin) || !html_doc_number(file, "max", &vmax) || n < 1)
        return;
    Classes cl;
    bool spread = histogram_classes(file, values, vmin, vmax, &cl);
    double sigma = 0.0, within = 0.0;
    // The plain standard deviation stands in where the object has no overall sigma. A sigma of
    // zero leaves its curve out.
    if (!html_doc_number(file, "overall.sigma", &sigma)) html_doc_number(file, "sd_n1", &sigma);
    html_doc_number(file, "within.sigma", &within);

    // The view: the data, and the limits and target where they lie within twice the
    // data's span of them; a limit further off is drawn as a mark at the edge.
    double span = vmax - vmin;
    // The difference can overflow for data near both ends of the double range; halving first keeps
    // it finite, at half the true span.
    if (!std::isfinite(span)) span = vmax * 0.5 - vmin * 0.5;
    // Equal values have no span, so a tenth of their size is used, or 1 at zero: for 50 the span
    // is 5 and limits from 40 to 60 can widen the view.
    if (!(span > 0.0)) span = vmin != 0.0 ? std::fabs(vmin) * 0.1 : 1.0;
    double reach_lo = vmin - 2.0 * span, reach_hi = vmax + 2.0 * span;
    Mark marks[4] = {{"lsl", "LSL", "limits.lsl", NAN},
                     {"usl", "USL", "limits.usl", NAN},
                     {"target", "T", "limits.target", NAN},
                     {"bound", "bound", "limits.lower_bound", NAN}};
    double lo = vmin, hi = vmax;
    if (spread && cl.per_step) {
        // Step classes stick out half a step beyond the least and greatest values; the view must
        // include the outer bars whole.
        lo = cl.low.front();
        hi = cl.high.back();
    }
    for (Mark &mk : marks) {
        if (!html_doc_number(file, mk.path, &mk.v)) continue;
        // For data from 10 to 12 the reach is 6 to 16: a limit of 15 widens the view, while one of
        // 17 leaves it alone, so that a remote limit cannot squeeze the bars.
        if (mk.v >= reach_lo && mk.v <= reach_hi) {
            lo = std::fmin(lo, mk.v);
            hi = std::fmax(hi, mk.v);
        }
    }
    double pad = (std::isfinite(hi - lo) ? hi - lo : span) * 0.04;
    // With one distinct value and no limit near, lo equals hi and the axis would have no length;
    // half the span on each side opens it, 47.5 to 52.5 for 50.
    if (!(pad > 0.0)) pad = span * 0.5;
    lo -= pad;
    hi += pad;
    // Padding may overflow at the edge of the double range; the data's own end then serves.
    if (!std::isfinite(lo)) lo = vmin;
    if (!std::isfinite(hi)) hi = vmax;

    const PlotFrame fr = {40.0, 352.0, 24.0, 146.0};
    PlotAxis x = {lo, hi, fr.left, fr.right};
    double largest = 0.0;
    for (double c : cl.count)
        largest = std::fmax(largest, c);
    // The single bar holds all n values.
    if (!spread) largest = n;
    double w = spread && std::isfinite(cl.width) ? cl.width : 0.0;
    // A curve's height is a count per class, so it has no meaning without a usable class width.
    bool curve = spread && sigma > 0.0 && std::isfinite(sigma) && w > 0.0;
    bool within_curve = curve && within > 0.0 && std::isfinite(within);
    // The narrower normal curve is the taller, hence the smaller sigma. With n 100, width 0.5 and
    // sigmas 1 and 0.8 the peak is 100 * 0.5 * 0.399 / 0.8, about 24.9.
    double peak =
        curve ? n * w * normal_pdf(0.0) / std::fmin(sigma, within_curve ? within : sigma) : 0.0;
    Model fit;
    std::string fit_name = html_dist_fit(file);
    // The model is filled only when this is true, so later uses of fit must stay behind with_fit.
    bool with_fit =
        spread && w > 0.0 && !fit_name.empty() && fit_model(file, fit_name, values, &fit);
    // Leaves a tenth above the tallest bar and makes room for the normal curves, but to no more
    // than three times that bar. With a bar of 20, a peak of 24.9 gives 26.2, while a peak of 500
    // gives 60 and the curve is cut by the clip. The fit's height is not considered.
    double top = std::fmax(largest * 1.1, std::fmin(peak * 1.05, largest * 3.0));
    if (!(top > 0.0)) top = 1.0;
    // The pixel ends are swapped against the x axis because SVG's y grows downward.
    PlotAxis y = {0.0, top, fr.bottom, fr.top};

    *o += "<svg class=\"histogram\" viewBox=\"0 0 360 176\" role=\"img\" "
          "aria-label=\"Histogram with the normal curves\">\n";
    html_plot_clip(o, id, &fr);
    html_plot_open(o, cl.per_step ? "hist steps" : "hist", &x, &y);
    html_plot_ticks(o, &x, &fr, true, false);
    html_plot_ticks(o, &y, &fr, false, true);
    if (spread) {
        for (size_t k = 0; k < cl.low.size(); k++) {
            double px0 = html_plot_map(&x, cl.low[k]), px1 = html_plot_map(&x, cl.high[k]);
            double py = html_plot_map(&y, cl.count[k]);
            // The data attributes carry the doubles with 17 digits, enough to restore them
            // exactly, while coordinates are rounded to hundredths. The width has a floor of 0.5
            // so that a very thin class stays visible.
            html_doc_put(o,
                         "<rect class=\"bar\" data-low=\"%.17g\" data-high=\"%.17g\" "
                         "data-count=\"%.0f\" x=\"%.2f\" y=\"%.2f\" width=\"%.2f\" "
                         "height=\"%.2f\"/>\n",
                         cl.low[k], cl.high[k], cl.count[k], px0, py, std::fmax(px1 - px0, 0.5),
                         fr.bottom - py);
        }
    } else {
        // Every value the same: one bar of them all, a fortieth of the view wide.
        double px = html_plot_map(&x, vmin), half = (fr.right - fr.left) / 80.0;
        double py = html_plot_map(&y, n);
        html_doc_put(o,
                     "<rect class=\"bar\" data-low=\"%.17g\" data-high=\"%.17g\" "
                     "data-count=\"%.0f\" x=\"%.2f\" y=\"%.2f\" width=\"%.2f\" height=\"%.2f\"/>\n",
                     vmin, vmax, n, px - half, py, 2.0 * half, fr.bottom - py);
    }
    // SVG paints in document order, so the overall curve lies over the within curve and the fit
    // over both.
    if (within_curve) {
        Model normal = {MODEL_NORMAL, mean, within, 0.0};
        put_curve(o, "normal within", &normal, n, w, &x, &y, id);
    }
    if (curve) {
        Model normal = {MODEL_NORMAL, mean, sigma, 0.0};
        put_curve(o, "normal overall", &normal, n, w, &x, &y, id);
    }
    if (with_fit) put_curve(o, ("fit " + fit_name).c_str(), &fit, n, w, &x, &y, id);
    // The limits and target, labelled above the plot; those beyond the view at its edge.
    for (const Mark &mk : marks) {
        if (std::isnan(mk.v)) continue;
        char label[64];
        fmt_snprintf(label, sizeof label, "%s %.7g", mk.label, mk.v);
        if (mk.v >= x.lo && mk.v <= x.hi) {
            double px = html_plot_map(&x, mk.v);
            html_doc_put(o,
                         "<line class=\"limit %s\" data-v=\"%.17g\" x1=\"%.2f\" y1=\"%.2f\" "
                         "x2=\"%.2f\" y2=\"%.2f\"/>",
                         mk.cls, mk.v, px, fr.top, px, fr.bottom);
            // Target and bound labels sit 4 above the frame and LSL and USL labels 14 above, so a
            // target close to a limit does not overprint it.
            double ly = mk.cls[0] == 't' || mk.cls[0] == 'b' ? fr.top - 4.0 : fr.top - 14.0;
            // Within 30 units of a side the label grows inward instead of being centred, which
            // keeps it from running off the picture.
            const char *anchor = px < fr.left + 30.0    ? "start"
                                 : px > fr.right - 30.0 ? "end"
                                                        : "middle";
            html_doc_put(o,
                         "<text class=\"label %s\" x=\"%.2f\" y=\"%.2f\" "
                         "text-anchor=\"%s\">%s</text>\n",
                         mk.cls, px, ly, anchor, label);
        } else {
            bool left = mk.v < x.lo;
            // No line is drawn for a limit outside the view; an arrow points to its side. LSL, USL
            // and the rest have separate rows, so two limits off the same side stay readable.
            html_doc_put(o,
                         "<text class=\"label offscale %s\" data-v=\"%.17g\" x=\"%.2f\" "
                         "y=\"%.2f\" text-anchor=\"%s\">%s%s%s</text>\n",
                         mk.cls, mk.v, left ? fr.left + 2.0 : fr.right - 2.0,
                         fr.top + (mk.cls[0] == 'l'   ? 12.0
                                   : mk.cls[0] == 'u' ? 24.0
                                                      : 36.0),
                         left ? "start" : "end", left ? "&#9664; " : "", label,
                         left ? "" : " &#9654;");
        }
    }
    html_plot_frame(o, &fr);
    *o += "</g>\n";
    html_doc_put(o,
                 "<text class=\"axis\" x=\"12\" y=\"%.2f\" transform=\"rotate(-90 12 %.2f)\" "
                 "text-anchor=\"middle\">count</text>\n",
                 (fr.top + fr.bottom) / 2.0, (fr.top + fr.bottom) / 2.0);
    // Shared by the put_key calls below, each of which starts where the last one ended.
    double kx = fr.left;
    *o += "<g class=\"legend\">";
    if (curve) put_key(o, "normal overall", "normal, overall &#963;", &kx, fr.bottom + 26.0);
    if (within_curve) put_key(o, "normal within", "normal, within &#963;", &kx, fr.bottom + 26.0);
    if (with_fit) {
        char words[48];
        fmt_snprintf(words, sizeof words, "%s fit", html_dist_fit_word(fit_name));
        put_key(o, ("fit " + fit_name).c_str(), words, &kx, fr.bottom + 26.0);
    }
    *o += "</g>\n</svg>\n";
    *o += "<p class=\"caption\">";
    if (!spread) {
        *o += "Every value is the same: one bar.";
    } else if (cl.per_step) {
        char step[40];
        fmt_snprintf(step, sizeof step, "%.7g", cl.width);
        html_doc_put(o, "The data are rounded to %s: one class for each multiple of it", step);
    } else {
        *o += "20 classes";
    }
    // These additions all need spread, so nothing follows the finished sentence about equal
    // values.
    if (curve) *o += "; the normal curves of the mean with the overall sigma";
    if (within_curve) *o += " and the within";
    if (with_fit) html_doc_put(o, "; the %s fit", html_dist_fit_word(fit_name));
    if (spread) *o += ".";
    *o += "</p>\n";
}

// ==== The probability plot ====

namespace {
// The points of one model on the probability plot.
struct QqSeries {
    // Parallel to rank: index k is one point in all four vectors. A q may be NaN where a Box-Cox
    // quantile does not exist.
    std::vector<double> q, v, pos; // the model's quantile, the ordered value, its position
    std::vector<size_t> rank;      // from 1
};
} // namespace

// The ordered values at up to QQ_POINTS_MAX ranks, evenly spaced (the first and the last
// among them), against m's quantiles at the plotting positions (i - 3/8) / (n + 1/4).
static void
qq_series(const Model *m, const std::vector<double> &sorted, QqSeries *s)
{
    const size_t n = sorted.size();
    size_t shown = std::min(n, static_cast<size_t>(QQ_POINTS_MAX));
    for (size_t k = 0; k < shown; k++) {
        // Integer rounding to the nearest of evenly spaced indices, with 0 and n - 1 always hit.
        // For 1000 values and 400 points, k = 1 gives (999 + 199) / 399 = 3; up to 400 values i is
        // simply k. A single point would divide by zero, hence the test.
        size_t i = shown > 1 ? (k * (n - 1) + (shown - 1) / 2) / (shown - 1) : 0;
        // Uses the rank among all n values, not among those shown, so thinning moves no point. For
        // n = 10 the positions run from 0.061 to 0.939; they never reach 0 or 1, where a normal
        // quantile is infinite.
        double pos = (static_cast<double>(i + 1) - 0.375) / (static_cast<double>(n) + 0.25);
        s->rank.push_back(i + 1);
        s->pos.push_back(pos);
        s->q.push_back(model_quantile(m, pos));
        s->v.push_back(sorted[i]);
    }
}

static void
put_qq_points(std::string *o, const char *cls, const QqSeries *s, const PlotAxis *x,
              const PlotAxis *y)
{
    html_doc_put(o, "<g class=\"qq %s\">", cls);
    for (size_t k = 0; k < s->q.size(); k++) {
        // Leaves out ranks the model has no finite quantile for; they cannot be mapped to a
        // coordinate.
        if (!std::isfinite(s->q[k])) continue;
        html_doc_put(o,
                     "<circle class=\"pt %s\" data-rank=\"%zu\" data-p=\"%.17g\" "
                     "data-q=\"%.17g\" data-v=\"%.17g\" cx=\"%.2f\" cy=\"%.2f\" r=\"1.5\"/>",
                     cls, s->rank[k], s->pos[k], s->q[k], s->v[k], html_plot_map(x, s->q[k]),
                     html_plot_map(y, s->v[k]));
    }
    *o += "</g>\n";
}

void
html_dist_probability(std::string *o, const ShellJson *file, std::span<const double> values, int id)
{
    double mean, sigma;
    // Besides needing three values, the plot requires the overall sigma itself; unlike the
    // histogram it has no substitute for it.
    if (values.size() < 3 || !html_doc_number(file, "mean", &mean) ||
        !html_doc_number(file, "overall.sigma", &sigma) || !(sigma > 0.0) || !std::isfinite(sigma))
        return;
    // The caller's values are read-only and in their own order, so a copy is sorted.
    std::vector<double> sorted(values.begin(), values.end());
    std::sort(sorted.begin(), sorted.end());
    // Equal values give no scale for the axes, and a range that overflows cannot be mapped.
    if (!(sorted.back() > sorted.front()) || !std::isfinite(sorted.back() - sorted.front())) return;
    Model normal = {MODEL_NORMAL, mean, sigma, 0.0};
    Model fit;
    std::string name = html_dist_fit(file);
    bool with_fit = !name.empty() && fit_model(file, name, values, &fit);
    QqSeries sn, sf;
    qq_series(&normal, sorted, &sn);
    if (with_fit) qq_series(&fit, sorted, &sf);
    // One scale on both axes, so that the line y = x is the diagonal.
    double lo = sorted.front(), hi = sorted.back();
    // Quantiles can lie beyond the data, so they widen the range too. Without a fit sf is empty
    // and adds nothing.
    for (const QqSeries *s : {&sn, &sf})
        for (double q : s->q)
            if (std::isfinite(q)) {
                lo = std::fmin(lo, q);
                hi = std::fmax(hi, q);
            }
    double pad = (hi - lo) * 0.04;
    // A range stretched by huge quantiles can overflow, and a minute one can round to no padding;
    // the pad then comes from the upper end's size.
    if (!(pad > 0.0) || !std::isfinite(pad)) pad = std::fabs(hi) > 0.0 ? std::fabs(hi) * 0.05 : 1.0;
    const PlotFrame fr = {40.0, 352.0, 24.0, 146.0};
    PlotAxis x = {lo - pad, hi + pad, fr.left, fr.right};
    PlotAxis y = {lo - pad, hi + pad, fr.bottom, fr.top};

    *o += "<svg class=\"probability\" viewBox=\"0 0 360 176\" role=\"img\" "
          "aria-label=\"Probability plot\">\n";
    html_plot_clip(o, id, &fr);
    html_plot_open(o, "qq", &x, &y);
    html_plot_ticks(o, &x, &fr, true, false);
    html_plot_ticks(o, &y, &fr, false, false);
    // The same two numbers serve as x and y, which gives the line on which a value equals its
    // quantile.
    double line[2] = {x.lo, x.hi};
    html_plot_path(o, "fitline", line, line, 2, &x, &y, id);
    // The circles take no clip id of their own as the line does, so a group around them refers to
    // the clip set up above.
    html_doc_put(o, "<g clip-path=\"url(#c%d)\">", id);
    put_qq_points(o, "normal", &sn, &x, &y);
    if (with_fit) put_qq_points(o, ("fit " + name).c_str(), &sf, &x, &y);
    *o += "</g>\n";
    html_plot_frame(o, &fr);
    *o += "</g>\n";
    *o += "<text class=\"axis\" x=\"10\" y=\"85\" transform=\"rotate(-90 10 85)\" "
          "text-anchor=\"middle\">ordered value</text>\n";
    // The entries stand at fixed offsets here, 0, 90 and 190 from the left, rather than following
    // one another through put_key; longer words would need these changed.
    const double ky = fr.bottom + 26.0;
    *o += "<g class=\"legend\">";
    html_doc_put(o,
                 "<circle class=\"pt normal\" cx=\"%.2f\" cy=\"%.2f\" r=\"2\"/><text "
                 "class=\"key\" x=\"%.2f\" y=\"%.2f\">normal quantile</text>",
                 fr.left + 4.0, ky - 3.0, fr.left + 9.0, ky);
    if (with_fit)
        html_doc_put(o,
                     "<circle class=\"pt fit\" cx=\"%.2f\" cy=\"%.2f\" r=\"2\"/><text "
                     "class=\"key\" x=\"%.2f\" y=\"%.2f\">%s quantile</text>",
                     fr.left + 90.0, ky - 3.0, fr.left + 95.0, ky, html_dist_fit_word(name));
    html_doc_put(o,
                 "<line class=\"fitline\" x1=\"%.2f\" y1=\"%.2f\" x2=\"%.2f\" y2=\"%.2f\"/>"
                 "<text class=\"key\" x=\"%.2f\" y=\"%.2f\">value = quantile</text>",
                 fr.left + 190.0, ky - 3.0, fr.left + 208.0, ky - 3.0, fr.left + 212.0, ky);
    *o += "</g>\n</svg>\n";
    *o += "<p class=\"caption\">Ordered values against the quantiles of ";
    if (with_fit)
        html_doc_put(o, "the normal model (overall sigma) and of the %s fit",
                     html_dist_fit_word(name));
    else
        *o += "the normal model (overall sigma)";
    *o += " at (i &#8722; 3/8) / (n + 1/4)";
    // At exactly 400 values every one is drawn, so the note on thinning appears from 401.
    if (values.size() > static_cast<size_t>(QQ_POINTS_MAX)) {
        char count[32];
        chart_text_thousands(static_cast<long long>(values.size()), count, sizeof count);
        html_doc_put(o, "; %d of the %s, evenly spaced in rank", QQ_POINTS_MAX, count);
    }
    *o += ".</p>\n";
}
