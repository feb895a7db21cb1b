// The HTML report. Numbers shown are the JSON object's, printed as the text reports print
// figures (%.7g, three-digit exponents); each cell also carries the JSON's own text of the
// number (data-v) and its dotted key (data-key), so that a reader can check the two agree.
// The pictures map figures to the SVG's user units; each plot states its mapping in data-
// attributes, and every mark carries the value it stands for.
#include "shell/shell_html.h"

#include <cerrno>
#include <cmath>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "base/fmt.h"
#include "shell/html_doc.h"
#include "shell/html_plot.h"
#include "stats/figures.h"
#include "stats/sample.h"

static constexpr int CURVE_POINTS = 160; // samples of a density curve
// Observation numbers listed per test: up to 40, fewer when many tests fired, so that the
// list keeps to a few lines and the file to its printed page; never fewer than 6.
static constexpr int POINTS_LISTED_MAX = 40, POINTS_LISTED_MIN = 6, POINTS_LISTED_ALL = 60;
static int page_serial; // makes the clip paths' ids unique in a document

// ==== Densities ====

static double
normal_pdf(double z)
{
    return 0.3989422804014327 * std::exp(-0.5 * z * z);
}

namespace {
// The curve of a model over the histogram, as counts per class.
struct Model {
    int kind;      // MODEL_NORMAL, ...
    double a, b;   // mean and sigma; meanlog and sdlog; shape and scale; mean and sigma of y
    double lambda; // Box-Cox
};
} // namespace

static constexpr int MODEL_NORMAL = 0, MODEL_LOGNORMAL = 1, MODEL_WEIBULL = 2, MODEL_BOXCOX = 3;

static double
model_pdf(const Model *m, double x)
{
    switch (m->kind) {
    case MODEL_NORMAL:
        return normal_pdf((x - m->a) / m->b) / m->b;
    case MODEL_LOGNORMAL:
        if (!(x > 0.0)) return 0.0;
        return normal_pdf((std::log(x) - m->a) / m->b) / (x * m->b);
    case MODEL_WEIBULL: {
        if (!(x > 0.0)) return 0.0;
        double r = x / m->b;
        return m->a / m->b * std::pow(r, m->a - 1.0) * std::exp(-std::pow(r, m->a));
    }
    default: {
        if (!(x > 0.0)) return 0.0;
        double y = m->lambda == 0.0 ? std::log(x) : (std::pow(x, m->lambda) - 1.0) / m->lambda;
        return normal_pdf((y - m->a) / m->b) / m->b * std::pow(x, m->lambda - 1.0);
    }
    }
}

// The suggested fit of a sample that is not normal, from the object; false for none (the
// normal model suggested, or no fit). Box-Cox's mean and sigma of y come from the values.
static bool
suggested_model(const ShellJson *file, std::span<const double> values, Model *m_out,
                std::string *name_out)
{
    std::string s = html_doc_string(file, "nonnormal.suggested");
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
        if (!html_doc_number(file, "nonnormal.boxcox.lambda", &m_out->lambda) || values.size() < 2)
            return false;
        double l = m_out->lambda, sum = 0.0, ss = 0.0;
        std::vector<double> y(values.size());
        for (size_t i = 0; i < values.size(); i++) {
            if (!(values[i] > 0.0)) return false;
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
    *name_out = s;
    return std::isfinite(m_out->a) && std::isfinite(m_out->b) && m_out->b > 0.0;
}

// A model's expected counts per class of width w over the x axis, as a path.
static void
put_curve(std::string *o, const char *cls, const Model *m, double n, double w, const PlotAxis *x,
          const PlotAxis *y, int clip)
{
    double xv[CURVE_POINTS + 1], yv[CURVE_POINTS + 1];
    for (int i = 0; i <= CURVE_POINTS; i++) {
        double t = static_cast<double>(i) / CURVE_POINTS;
        xv[i] = x->lo * (1.0 - t) + x->hi * t;
        yv[i] = n * w * model_pdf(m, xv[i]);
    }
    std::string c = std::string("curve ") + cls;
    html_plot_path(o, c.c_str(), xv, yv, CURVE_POINTS + 1, x, y, clip);
}

// A fit's name in words, from its JSON key.
static const char *
fit_word(const std::string &key)
{
    if (key == "weibull") return "Weibull";
    if (key == "boxcox") return "Box-Cox";
    return key.c_str();
}

// ==== The histogram ====

namespace {
struct Mark {
    const char *cls, *label, *path; // class, text ("LSL") and the figure's key
    double v;
};
} // namespace

static void
put_histogram(std::string *o, const ShellJson *file, std::span<const double> values, int id)
{
    double n, mean, vmin, vmax;
    if (!html_doc_number(file, "n", &n) || !html_doc_number(file, "mean", &mean) ||
        !html_doc_number(file, "min", &vmin) || !html_doc_number(file, "max", &vmax) || n < 1)
        return;
    const ShellJson *hist = html_doc_at(file, "histogram");
    std::vector<double> low, count;
    if (hist != nullptr && hist->is_array())
        for (const ShellJson &c : *hist) {
            low.push_back(c["low"].get<double>());
            count.push_back(c["count"].get<double>());
        }
    bool spread = low.size() == static_cast<size_t>(HIST_CLASSES) && vmax > vmin;
    double sigma = 0.0;
    if (!html_doc_number(file, "overall.sigma", &sigma)) html_doc_number(file, "sd_n1", &sigma);

    // The view: the data, and the limits and target where they lie within twice the
    // data's span of them; a limit further off is drawn as a mark at the edge.
    double span = vmax - vmin;
    if (!std::isfinite(span)) span = vmax * 0.5 - vmin * 0.5;
    if (!(span > 0.0)) span = vmin != 0.0 ? std::fabs(vmin) * 0.1 : 1.0;
    double reach_lo = vmin - 2.0 * span, reach_hi = vmax + 2.0 * span;
    Mark marks[3] = {{"lsl", "LSL", "limits.lsl", NAN},
                     {"usl", "USL", "limits.usl", NAN},
                     {"target", "T", "limits.target", NAN}};
    double lo = vmin, hi = vmax;
    for (Mark &mk : marks) {
        if (!html_doc_number(file, mk.path, &mk.v)) continue;
        if (mk.v >= reach_lo && mk.v <= reach_hi) {
            lo = std::fmin(lo, mk.v);
            hi = std::fmax(hi, mk.v);
        }
    }
    double pad = (std::isfinite(hi - lo) ? hi - lo : span) * 0.04;
    if (!(pad > 0.0)) pad = span * 0.5;
    lo -= pad;
    hi += pad;
    if (!std::isfinite(lo)) lo = vmin;
    if (!std::isfinite(hi)) hi = vmax;

    const PlotFrame fr = {52.0, 708.0, 26.0, 196.0};
    PlotAxis x = {lo, hi, fr.left, fr.right};
    double largest = 0.0;
    for (double c : count)
        largest = std::fmax(largest, c);
    if (!spread) largest = n;
    double w = spread ? low[1] - low[0] : 0.0;
    if (spread && !std::isfinite(w)) w = 0.0;
    bool curve = spread && sigma > 0.0 && std::isfinite(sigma) && w > 0.0;
    double peak = curve ? n * w * normal_pdf(0.0) / sigma : 0.0;
    Model fit;
    std::string fit_name;
    bool with_fit = spread && w > 0.0 && suggested_model(file, values, &fit, &fit_name);
    double top = std::fmax(largest * 1.1, std::fmin(peak * 1.05, largest * 3.0));
    if (!(top > 0.0)) top = 1.0;
    PlotAxis y = {0.0, top, fr.bottom, fr.top};

    *o += "<svg class=\"histogram\" viewBox=\"0 0 720 222\" role=\"img\" "
          "aria-label=\"Histogram of the 20 classes with the normal curve\">\n";
    html_plot_clip(o, id, &fr);
    html_plot_open(o, "hist", &x, &y);
    html_plot_ticks(o, &x, &fr, true, false);
    html_plot_ticks(o, &y, &fr, false, true);
    if (spread) {
        for (int k = 0; k < HIST_CLASSES; k++) {
            double a = low[static_cast<size_t>(k)];
            double b = k + 1 < HIST_CLASSES ? low[static_cast<size_t>(k) + 1] : vmax;
            double px0 = html_plot_map(&x, a), px1 = html_plot_map(&x, b);
            double py = html_plot_map(&y, count[static_cast<size_t>(k)]);
            html_doc_put(
                o,
                "<rect class=\"bar\" data-low=\"%.17g\" data-high=\"%.17g\" data-count=\"%.0f\" "
                "x=\"%.2f\" y=\"%.2f\" width=\"%.2f\" height=\"%.2f\"/>\n",
                a, b, count[static_cast<size_t>(k)], px0, py, std::fmax(px1 - px0, 0.5),
                fr.bottom - py);
        }
    } else {
        // Every value the same: one bar of them all, a fortieth of the view wide.
        double px = html_plot_map(&x, vmin), half = (fr.right - fr.left) / 80.0;
        double py = html_plot_map(&y, n);
        html_doc_put(
            o,
            "<rect class=\"bar\" data-low=\"%.17g\" data-high=\"%.17g\" data-count=\"%.0f\" "
            "x=\"%.2f\" y=\"%.2f\" width=\"%.2f\" height=\"%.2f\"/>\n",
            vmin, vmax, n, px - half, py, 2.0 * half, fr.bottom - py);
    }
    if (curve) {
        Model normal = {MODEL_NORMAL, mean, sigma, 0.0};
        put_curve(o, "normal", &normal, n, w, &x, &y, id);
    }
    if (with_fit) put_curve(o, ("fit " + fit_name).c_str(), &fit, n, w, &x, &y, id);
    // The limits and target, labelled above the plot; those beyond the view at its edge.
    for (const Mark &mk : marks) {
        if (std::isnan(mk.v)) continue;
        char label[64];
        fmt_snprintf(label, sizeof label, "%s %.7g", mk.label, mk.v);
        if (mk.v >= x.lo && mk.v <= x.hi) {
            double px = html_plot_map(&x, mk.v);
            html_doc_put(
                o,
                "<line class=\"limit %s\" data-v=\"%.17g\" x1=\"%.2f\" y1=\"%.2f\" x2=\"%.2f\" "
                "y2=\"%.2f\"/>",
                mk.cls, mk.v, px, fr.top, px, fr.bottom);
            double ly = mk.cls[0] == 't' ? fr.top - 4.0 : fr.top - 14.0;
            html_doc_put(
                o,
                "<text class=\"label %s\" x=\"%.2f\" y=\"%.2f\" text-anchor=\"middle\">%s</text>\n",
                mk.cls, px, ly, label);
        } else {
            bool left = mk.v < x.lo;
            html_doc_put(o,
                         "<text class=\"label offscale %s\" data-v=\"%.17g\" x=\"%.2f\" y=\"%.2f\" "
                         "text-anchor=\"%s\">%s%s%s</text>\n",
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
                 "<text class=\"axis\" x=\"%.2f\" y=\"%.2f\" text-anchor=\"middle\">value</text>",
                 (fr.left + fr.right) / 2.0, fr.bottom + 24.0);
    html_doc_put(o,
                 "<text class=\"axis\" x=\"12\" y=\"%.2f\" transform=\"rotate(-90 12 %.2f)\" "
                 "text-anchor=\"middle\">count</text>\n",
                 (fr.top + fr.bottom) / 2.0, (fr.top + fr.bottom) / 2.0);
    *o += "</svg>\n";
    *o += "<p class=\"caption\">The 20 classes of the histogram";
    if (curve) *o += "; the normal curve of the mean and overall sigma (solid)";
    if (with_fit) html_doc_put(o, "; the suggested %s fit (dashed)", fit_word(fit_name));
    if (!spread) *o += ": every value is the same, one bar";
    *o += ".</p>\n";
}

// ==== The control chart ====

// Labels of the tests, for the picture's key and the list in words.
static const char *const TEST_WORDS[] = {
    "",
    "one point more than 3 sigma from the centre line",
    "nine points in a row on the same side of the centre line",
    "six points in a row, each above the one before (or each below)",
    "fourteen points in a row alternating up and down",
    "two of three points in a row more than 2 sigma from the centre line, on the same side",
    "four of five points in a row more than 1 sigma from the centre line, on the same side",
    "fifteen points in a row within 1 sigma of the centre line",
    "eight points in a row more than 1 sigma from the centre line, either side",
};

namespace {
// The tests that flagged one observation, on one chart: bit k - 1 for test k.
struct Flags {
    std::vector<unsigned> on_i, on_mr;
};
} // namespace

static void
collect_flags(const ShellJson *tests, size_t n, Flags *f)
{
    f->on_i.assign(n, 0u);
    f->on_mr.assign(n, 0u);
    if (tests == nullptr || !tests->is_array()) return;
    for (const ShellJson &t : *tests) {
        if (!t.contains("test") || !t["test"].is_number() || !t.contains("points")) continue;
        int k = t["test"].get<int>();
        if (k < 1 || k > 8) continue;
        bool mr = t.contains("chart") && t["chart"].is_string() && t["chart"] == "MR";
        for (const ShellJson &p : t["points"]) {
            if (!p.is_number()) continue;
            long i = p.get<long>();
            if (i < 0 || static_cast<size_t>(i) >= n) continue;
            (mr ? f->on_mr : f->on_i)[static_cast<size_t>(i)] |= 1u << (k - 1);
        }
    }
}

static void
put_chart(std::string *o, const ShellJson *file, std::span<const double> values, int id)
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
    collect_flags(html_doc_at(file, "chart.tests"), n, &flags);

    const PlotFrame fi = {52.0, 648.0, 10.0, 150.0}, fm = {52.0, 648.0, 176.0, 252.0};
    PlotAxis x = {-0.5, static_cast<double>(n) - 0.5, fi.left, fi.right};
    double lo = std::fmin(vmin, lcl), hi = std::fmax(vmax, ucl);
    double pad = (hi - lo) * 0.08;
    if (!(pad > 0.0) || !std::isfinite(pad))
        pad = std::fabs(center) > 0.0 ? std::fabs(center) * 0.05 : 1.0;
    PlotAxis yi = {lo - pad, hi + pad, fi.bottom, fi.top};
    double mtop = std::fmax(mr_max, with_mr ? mr_ucl : 0.0) * 1.1;
    if (!(mtop > 0.0) || !std::isfinite(mtop)) mtop = 1.0;
    PlotAxis ym = {0.0, mtop, fm.bottom, fm.top};
    PlotAxis xm = {-0.5, static_cast<double>(n) - 0.5, fm.left, fm.right};

    int labels = 0;
    *o += "<svg class=\"chart\" viewBox=\"0 0 720 276\" role=\"img\" "
          "aria-label=\"Individuals and moving-range chart\">\n";
    html_plot_clip(o, id * 2 + 1, &fi);
    html_plot_clip(o, id * 2 + 2, &fm);
    html_plot_open(o, "ichart", &x, &yi);
    html_plot_ticks(o, &yi, &fi, false, false);
    double label_y = -1e9;
    html_plot_level(o, "ucl", "UCL", file, "chart.ucl", &yi, &fi, &label_y);
    html_plot_level(o, "center", "X&#772;", file, "chart.center", &yi, &fi, &label_y);
    html_plot_level(o, "lcl", "LCL", file, "chart.lcl", &yi, &fi, &label_y);
    html_plot_series(o, "i", values, 0, flags.on_i, &x, &yi, id * 2 + 1, &labels);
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
    html_plot_series(o, "mr", mr, 1, flags.on_mr, &xm, &ym, id * 2 + 2, &labels);
    html_plot_frame(o, &fm);
    *o += "</g>\n";
    html_doc_put(
        o, "<text class=\"axis\" x=\"%.2f\" y=\"273\" text-anchor=\"middle\">observation</text>",
        (fm.left + fm.right) / 2.0);
    *o += "<text class=\"axis\" x=\"12\" y=\"80\" transform=\"rotate(-90 12 80)\" "
          "text-anchor=\"middle\">individuals</text>";
    *o += "<text class=\"axis\" x=\"12\" y=\"214\" transform=\"rotate(-90 12 214)\" "
          "text-anchor=\"middle\">moving range</text>\n";
    *o += "</svg>\n";
    *o += "<p class=\"caption\">The individuals (above) and their moving ranges (below) in "
          "the order read; limits from the within sigma. Flagged points are red, with the "
          "numbers of their tests";
    if (n > static_cast<size_t>(PLOT_EACH_MAX))
        html_doc_put(o, "; %zu values, drawn as the range of each of about %d columns", n,
                     PLOT_COLUMNS);
    if (labels > PLOT_FLAG_LABELS_MAX)
        html_doc_put(o, "; the numbers of the first %d only", PLOT_FLAG_LABELS_MAX);
    *o += ".</p>\n";
}

// The tests that fired, in words, with their observation numbers.
static void
put_tests(std::string *o, const ShellJson *file)
{
    const ShellJson *tests = html_doc_at(file, "chart.tests");
    if (tests == nullptr || !tests->is_array()) return;
    *o += "<div class=\"tests\"><h2>Tests for special causes</h2>\n";
    if (tests->empty()) {
        *o += "<p>No test for special causes failed.</p></div>\n";
        return;
    }
    *o += "<ul>\n";
    size_t listed = POINTS_LISTED_ALL / tests->size();
    if (listed > static_cast<size_t>(POINTS_LISTED_MAX)) listed = POINTS_LISTED_MAX;
    if (listed < static_cast<size_t>(POINTS_LISTED_MIN)) listed = POINTS_LISTED_MIN;
    for (const ShellJson &t : *tests) {
        int k = t.value("test", 0);
        if (k < 1 || k > 8) continue;
        bool mr = t.value("chart", std::string("I")) == "MR";
        const ShellJson &pts = t["points"];
        html_doc_put(o, "<li data-test=\"%d\" data-chart=\"%s\">Test %d%s: %s; observation%s ", k,
                     mr ? "MR" : "I", k, mr ? " on the moving ranges" : "",
                     mr ? "a moving range above its upper limit" : TEST_WORDS[k],
                     pts.size() > 1 ? "s" : "");
        size_t shown = 0;
        for (const ShellJson &p : pts) {
            if (shown == listed) break;
            html_doc_put(o, "%s%lld", shown > 0 ? " " : "", p.get<long long>());
            shown++;
        }
        if (pts.size() > shown) html_doc_put(o, " and %zu more", pts.size() - shown);
        *o += "</li>\n";
    }
    *o += "</ul>\n<p class=\"verdict\">The indices describe no stable process.</p></div>\n";
}

// ==== The page of a file ====

static void
put_heading(std::string *o, const ShellJson *file, time_t when)
{
    *o += "<header><h1>Capability report: ";
    html_doc_text(o, html_doc_string(file, "file"));
    *o += "</h1>\n<p class=\"meta\">n = ";
    html_doc_figure(o, file, "n", "span");
    const char *const names[][2] = {
        {"LSL", "limits.lsl"}, {"USL", "limits.usl"}, {"target", "limits.target"}};
    for (const auto &nm : names) {
        if (html_doc_at(file, nm[1]) == nullptr) continue;
        html_doc_put(o, " &#183; %s ", nm[0]);
        html_doc_figure(o, file, nm[1], "span");
    }
    struct tm t;
    char date[64] = "";
    if (gmtime_r(&when, &t) != nullptr) std::strftime(date, sizeof date, "%Y-%m-%d %H:%M UTC", &t);
    html_doc_put(o, " &#183; <span class=\"date\">%s</span></p></header>\n", date);
}

// The normality test in words, as the further figures say it.
static void
put_verdict(std::string *o, const ShellJson *file)
{
    double p;
    if (!html_doc_number(file, "details.sample.anderson_darling.p", &p)) return;
    html_doc_put(o, "<tr><th>Verdict</th><td class=\"words\" colspan=\"2\">%s</td></tr>\n",
                 p >= FIGURES_NORMAL_DOUBT ? "no evidence against a normal process"
                                           : "a normal process is doubtful");
}

static void
put_nonnormal(std::string *o, const ShellJson *file)
{
    std::string s = html_doc_string(file, "nonnormal.suggested");
    if (s.empty()) return;
    *o += "<p class=\"nonnormal\">";
    if (s == "normal") {
        *o += "Not normal? The normal model describes these data (normality p &#8805; 0.05).</p>\n";
        return;
    }
    const char *word = fit_word(s);
    std::string a2 = "nonnormal." + s + ".a2", ppk = "nonnormal." + s + ".ppk";
    html_doc_put(o, "Not normal: the %s fit describes these data best (A&#178; ", word);
    html_doc_figure(o, file, a2.c_str(), "span");
    *o += "); its Ppk is ";
    html_doc_figure(o, file, ppk.c_str(), "span");
    if (s == "boxcox") {
        *o += " (&#955; ";
        html_doc_figure(o, file, "nonnormal.boxcox.lambda", "span");
        *o += ")";
    }
    *o += ".</p>\n";
}

static void
put_tables(std::string *o, const ShellJson *file)
{
    *o += "<div class=\"figures\">\n<table class=\"sample\"><caption>Sample</caption>\n";
    html_doc_row(o, file, "n", "n", nullptr);
    html_doc_row(o, file, "Mean", "mean", nullptr);
    html_doc_row(o, file, "Std. deviation, n &#8722; 1", "sd_n1", nullptr);
    html_doc_row(o, file, "Std. deviation, n", "sd", nullptr);
    html_doc_row(o, file, "Minimum", "min", nullptr);
    html_doc_row(o, file, "Maximum", "max", nullptr);
    html_doc_row(o, file, "Median", "details.sample.median", nullptr);
    html_doc_row(o, file, "Skewness g1", "details.sample.skewness", nullptr);
    html_doc_row(o, file, "Excess kurtosis g2", "details.sample.kurtosis", nullptr);
    *o += "</table>\n";

    *o += "<table class=\"capability\"><caption>Capability</caption>\n"
          "<tr><th></th><th class=\"col\">within</th><th class=\"col\">overall</th></tr>\n";
    html_doc_row(o, file, "Sigma", "within.sigma", "overall.sigma");
    html_doc_row(o, file, "MR&#772;", "within.mr_bar", nullptr);
    html_doc_row(o, file, "Cp, Pp", "within.cp", "overall.pp");
    html_doc_row(o, file, "CPL, PPL", "within.cpl", "overall.ppl");
    html_doc_row(o, file, "CPU, PPU", "within.cpu", "overall.ppu");
    html_doc_row(o, file, "Cpk, Ppk", "within.cpk", "overall.ppk");
    if (html_doc_at(file, "overall.cpm") != nullptr)
        html_doc_row(o, file, "Cpm", nullptr, "overall.cpm");
    else
        html_doc_row(o, file, "Cp, Cpk, Cpm", "indices.cp", "indices.cpm");
    html_doc_row(o, file, "Expected ppm &lt; LSL", "within.ppm.below", "overall.ppm.below");
    html_doc_row(o, file, "Expected ppm &gt; USL", "within.ppm.above", "overall.ppm.above");
    html_doc_row(o, file, "Expected ppm, total", "within.ppm.total", "overall.ppm.total");
    *o += "</table>\n";

    *o += "<table class=\"limits\"><caption>Against the limits</caption>\n";
    html_doc_row(o, file, "Observed &lt; LSL", "details.sample.observed.below",
                 "details.sample.observed.below_ppm");
    html_doc_row(o, file, "Observed &gt; USL", "details.sample.observed.above",
                 "details.sample.observed.above_ppm");
    html_doc_row(o, file, "Anderson-Darling A&#178;", "details.sample.anderson_darling.a2",
                 nullptr);
    html_doc_row(o, file, "Adjusted A*&#178;", "details.sample.anderson_darling.a2_star", nullptr);
    html_doc_row(o, file, "Normality p", "details.sample.anderson_darling.p", nullptr);
    put_verdict(o, file);
    html_doc_row(o, file, "Worksheet's Cpm", "indices.cpm", nullptr);
    html_doc_row(o, file, "Its lower bound, alpha", "details.worksheet.cpm_lower",
                 "details.worksheet.alpha");
    html_doc_row(o, file, "True confidence", "details.worksheet.confidence", nullptr);
    *o += "</table>\n</div>\n";
}

static void
put_warnings(std::string *o, const ShellJson *file)
{
    const ShellJson *w = html_doc_at(file, "warnings");
    if (w == nullptr || !w->is_array() || w->empty()) return;
    *o += "<div class=\"notes\"><h2>Notes</h2><ul>\n";
    for (const ShellJson &line : *w) {
        if (!line.is_string()) continue;
        *o += "<li>";
        html_doc_text(o, line.get<std::string>());
        *o += "</li>\n";
    }
    *o += "</ul></div>\n";
}

void
shell_html_page(const ShellJson *file, std::span<const double> values, time_t when,
                std::string *pages_io)
{
    std::string *o = pages_io;
    int id = ++page_serial * 4;
    *o += "<section class=\"page\">\n";
    put_heading(o, file, when);
    double n = 0.0;
    if (html_doc_number(file, "n", &n) && n >= 1) {
        put_tables(o, file);
        put_nonnormal(o, file);
        put_histogram(o, file, values, id);
        put_chart(o, file, values, id);
        put_tests(o, file);
    }
    put_warnings(o, file);
    *o += "</section>\n";
}

// Printed, each file fills one portrait page of A4 or Letter: the content is sized for
// the smaller of each side (Letter's width less margins is 196 mm; A4's height 277 mm).
static const char STYLE[] = R"(
:root { color-scheme: light; }
body { font-family: sans-serif; font-size: 10pt; color: #111; background: #e8e8e8; margin: 0; }
section.page { background: #fff; width: 186mm; margin: 8mm auto; padding: 6mm 8mm;
  box-sizing: border-box; box-shadow: 0 0 3mm #999; }
header h1 { font-size: 14pt; margin: 0 0 1mm 0; overflow-wrap: anywhere; }
.meta { margin: 0 0 3mm 0; color: #333; }
h2 { font-size: 10pt; margin: 2mm 0 1mm 0; }
.figures { display: grid; grid-template-columns: 1fr 1.15fr 1.35fr; gap: 3mm; }
table { border-collapse: collapse; font-size: 8.5pt; width: 100%; align-self: start; }
caption { text-align: left; font-weight: bold; padding-bottom: 0.6mm; }
th { text-align: left; font-weight: normal; color: #333; padding: 0.25mm 1mm 0.25mm 0;
  white-space: nowrap; }
th.col { text-align: right; font-style: italic; }
td { text-align: right; padding: 0.25mm 0 0.25mm 1.5mm; font-variant-numeric: tabular-nums;
  white-space: nowrap; }
td.words { white-space: normal; }
td.words { text-align: left; }
tr { border-bottom: 0.2mm solid #ddd; }
.nonnormal { margin: 2mm 0 0 0; font-size: 9pt; }
svg { display: block; width: 100%; height: auto; margin-top: 2mm; }
svg text { font-family: sans-serif; font-size: 9px; fill: #222; }
svg .tick { font-size: 8px; fill: #444; }
svg .grid { stroke: #e4e4e4; stroke-width: 0.6; }
svg .frame { fill: none; stroke: #666; stroke-width: 0.8; }
svg .bar { fill: #9db8d9; stroke: #4a6f99; stroke-width: 0.5; }
svg .curve { fill: none; stroke: #123; stroke-width: 1.4; }
svg .curve.fit { stroke: #b35900; stroke-dasharray: 5 3; }
svg .limit { stroke: #c00; stroke-width: 1.2; stroke-dasharray: 4 2; }
svg .limit.target { stroke: #080; }
svg .label.lsl, svg .label.usl { fill: #c00; }
svg .label.target { fill: #080; }
svg .cl { stroke: #555; stroke-width: 0.8; stroke-dasharray: 3 2; }
svg .cl.center, svg .cl.mr_center { stroke: #080; stroke-dasharray: none; }
svg .cl.ucl, svg .cl.lcl, svg .cl.mr_ucl { stroke: #c00; }
svg .cllabel { font-size: 8px; }
svg .series { fill: none; stroke: #246; stroke-width: 0.8; }
svg .flag { fill: #d00; stroke: #fff; stroke-width: 0.5; }
svg .flagno { fill: #d00; font-size: 8px; font-weight: bold; }
svg .axis { font-size: 9px; fill: #444; }
.caption { font-size: 8pt; color: #444; margin: 0.5mm 0 0 0; }
.tests ul, .notes ul { margin: 0; padding-left: 5mm; font-size: 8pt; }
.tests p { font-size: 8.5pt; margin: 0.5mm 0; }
.verdict { margin: 1mm 0 0 0; font-weight: bold; }
.notes { font-size: 8.5pt; color: #555; }
@page { size: portrait; margin: 10mm; }
@media print {
  body { background: #fff; }
  section.page { width: auto; margin: 0; padding: 0; box-shadow: none;
    break-after: page; break-inside: avoid; }
  section.page:last-child { break-after: auto; }
  svg { width: 92%; margin-left: auto; margin-right: auto; }
}
)";

void
shell_html_document(const std::string *pages, std::string *out)
{
    *out += "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
            "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
            "<title>ZORVIK capability report</title>\n<style>";
    *out += STYLE;
    *out += "</style>\n</head>\n<body>\n";
    *out += *pages;
    *out += "</body>\n</html>\n";
    page_serial = 0; // the next document's ids start again, so that a run's bytes repeat
}

time_t
shell_html_date()
{
    const char *epoch = std::getenv("SOURCE_DATE_EPOCH");
    if (epoch != nullptr && *epoch != '\0') {
        char *end;
        errno = 0;
        long long t = std::strtoll(epoch, &end, 10);
        if (*end == '\0' && errno == 0 && t >= 0) return static_cast<time_t>(t);
    }
    return std::time(nullptr);
}
