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
#include "stats/figures.h"
#include "stats/sample.h"

namespace {
// A straight mapping of values [lo, hi] onto SVG units [p0, p1].
struct Axis {
    // The values at the two ends. axis_map divides by hi - lo, so callers widen a flat range
    // before they build an axis: put_histogram and put_chart both add padding.
    double lo, hi;
    // SVG's y grows downwards, so a vertical axis has p0 at the frame's bottom and p1 at its top.
    // The histogram's counts, for one, map [0, top] onto [196, 26].
    double p0, p1;
};
// Where a plot sits in its SVG.
struct Frame {
    // In SVG user units, with top less than bottom. The same numbers bound the axes, the clip
    // rectangle and the outline, so marks and frame agree.
    double left, right, top, bottom;
};
} // namespace

// The size of the array put_ticks hands to nice_ticks, which must not write more than this.
static constexpr int MAX_TICKS = 12;
// Counted as intervals: put_curve evaluates one point more, so that both ends of the axis are on
// the curve.
static constexpr int CURVE_POINTS = 160;    // samples of a density curve
static constexpr int CHART_EACH_MAX = 1100; // up to this many, every point is drawn
// An upper bound, as the observations per column are rounded up: 1101 values go two to a column
// and make 551 columns.
static constexpr int CHART_COLUMNS = 640;   // beyond it, the range of each of these columns
// The count runs on from the individuals to the moving ranges of one chart, so the two panels
// share this allowance.
static constexpr int FLAG_LABELS_MAX = 80;  // more flagged marks than this go unlabelled
// Observation numbers listed per test: up to 40, fewer when many tests fired, so that the
// list keeps to a few lines and the file to its printed page; never fewer than 6.
static constexpr int POINTS_LISTED_MAX = 40, POINTS_LISTED_MIN = 6, POINTS_LISTED_ALL = 60;
// Raised by each shell_html_page and set back to 0 by shell_html_document. The pages of one
// document must therefore all be built before the document is closed, and two documents cannot be
// built side by side.
static int page_serial;                     // makes the clip paths' ids unique in a document

// ==== Text ====

static void put(std::string *o, const char *fmt, ...) __attribute__((format(printf, 2, 3)));

// Appends formatted text to *o. Text arguments go in as they are, without HTML escaping, so
// anything that comes from a file belongs in put_text instead.
static void
put(std::string *o, const char *fmt, ...)
{
    // Nearly all pieces fit this buffer, which spares a heap allocation per mark; longer ones are
    // formatted a second time at their full length.
    char buf[512];
    va_list ap;
    va_start(ap, fmt);
    int len = fmt_vsnprintf(buf, sizeof buf, fmt, ap);
    va_end(ap);
    if (len < 0) return;
    // The length excludes the terminating zero: 511 characters fit, 512 do not and take the second
    // pass.
    if (static_cast<size_t>(len) < sizeof buf) {
        o->append(buf, static_cast<size_t>(len));
        return;
    }
    std::vector<char> big(static_cast<size_t>(len) + 1);
    // The first pass used up the argument list, so it has to be started afresh before the
    // arguments are read again.
    va_start(ap, fmt);
    fmt_vsnprintf(big.data(), big.size(), fmt, ap);
    va_end(ap);
    o->append(big.data(), static_cast<size_t>(len));
}

// Length of the UTF-8 sequence at s (at most n bytes), or 0 when it is not a valid one.
static size_t
utf8_length(const unsigned char *s, size_t n)
{
    // Reads s[0] without looking at n, so n must be at least 1; the loop in put_text sees to that.
    unsigned c = s[0];
    // The lead byte's high bits give the length. A continuation byte (10xxxxxx) or 0xF8 and above
    // cannot start a sequence and gives 0.
    size_t len = c < 0x80             ? 1
                 : (c & 0xE0) == 0xC0 ? 2
                 : (c & 0xF0) == 0xE0 ? 3
                 : (c & 0xF8) == 0xF0 ? 4
                                      : 0;
    // A sequence cut off by the end of the text is refused here, before the loop below could read
    // past it.
    if (len == 0 || len > n) return 0;
    for (size_t i = 1; i < len; i++)
        if ((s[i] & 0xC0) != 0x80) return 0;
    // The shift leaves the lead byte's payload bits: 0x1F for two bytes, 0x0F for three, 0x07 for
    // four. C3 A9 gives 3, then 3 * 64 + 0x29 = 0xE9.
    unsigned long cp = len == 1 ? c : c & (0x7F >> len);
    for (size_t i = 1; i < len; i++)
        cp = (cp << 6) | (s[i] & 0x3F);
    // The least code point that needs each length, indexed by length. C0 AF decodes to 0x2F, below
    // 0x80, and is refused as an overlong form; surrogates and values above 0x10FFFF are refused
    // as well.
    static constexpr unsigned long least[] = {0, 0, 0x80, 0x800, 0x10000};
    if (cp < least[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
    return len;
}

// Text as HTML: the markup characters escaped, controls and invalid UTF-8 (a file name
// may hold any bytes) as U+FFFD.
static void
put_text(std::string *o, const char *s, size_t n)
{
    const unsigned char *u = reinterpret_cast<const unsigned char *>(s);
    // The index moves by one byte for ASCII and for a bad byte, by the whole sequence for a valid
    // multi-byte character.
    for (size_t i = 0; i < n;) {
        unsigned char c = u[i];
        if (c == '&') {
            *o += "&amp;";
        } else if (c == '<') {
            *o += "&lt;";
        } else if (c == '>') {
            *o += "&gt;";
        } else if (c == '"') {
            *o += "&quot;";
        } else if (c == '\'') {
            *o += "&#39;";
        } else if (c < 0x20 || c == 0x7F) {
            *o += "\xEF\xBF\xBD";
        } else {
            size_t len = utf8_length(u + i, n - i);
            // One bad byte is replaced and reading resumes at the next, so a broken sequence costs
            // no valid character after it; a sequence with several bad bytes gives several U+FFFD.
            if (len == 0) {
                *o += "\xEF\xBF\xBD";
                i++;
                continue;
            }
            o->append(s + i, len);
            i += len;
            continue;
        }
        i++;
    }
}

// The same for a whole string; the length is passed along, so a zero byte inside it does not end
// the text but becomes U+FFFD.
static void
put_text(std::string *o, const std::string &s)
{
    put_text(o, s.data(), s.size());
}

// ==== The JSON object ====

// The member at a dotted path ("overall.ppm.below"), or nullptr when a part is missing.
static const ShellJson *
at(const ShellJson *obj, const char *path)
{
    // An empty path gives obj itself, and a null obj gives nullptr. A member that is present but
    // null gives a pointer to that null, which callers tell apart from a missing one.
    const ShellJson *j = obj;
    while (j != nullptr && *path != '\0') {
        const char *dot = std::strchr(path, '.');
        size_t len = dot != nullptr ? static_cast<size_t>(dot - path) : std::strlen(path);
        if (!j->is_object()) return nullptr;
        auto it = j->find(std::string(path, len));
        if (it == j->end()) return nullptr;
        j = &*it;
        // Steps over the part and its dot. For "chart.ucl" the first turn looks up "chart" and
        // moves 6 characters, the second looks up "ucl" and lands on the terminating zero, which
        // ends the loop.
        path += len + (dot != nullptr ? 1 : 0);
    }
    return j;
}

// Reads a number at a dotted path. On false *v_out is left untouched, and callers count on it: a
// Mark's value stays NAN and the histogram's sigma stays 0.
static bool
number_at(const ShellJson *obj, const char *path, double *v_out)
{
    const ShellJson *j = at(obj, path);
    if (j == nullptr || !j->is_number()) return false;
    *v_out = j->get<double>();
    return true;
}

// A missing member, a null and a value of another type all come back as the empty string, which
// callers read as "none".
static std::string
string_at(const ShellJson *obj, const char *path)
{
    const ShellJson *j = at(obj, path);
    return j != nullptr && j->is_string() ? j->get<std::string>() : std::string();
}

// A number as the reports show figures: whole numbers as such, others %.7g.
static void
put_number(std::string *o, const ShellJson *j)
{
    // Integers are printed as integers because %.7g would round a large count: 12345678 would come
    // out as 1.234568e+007.
    if (j->is_number_integer())
        put(o, "%lld", j->get<long long>());
    else if (j->is_number_unsigned())
        put(o, "%llu", j->get<unsigned long long>());
    else
        put(o, "%.7g", j->get<double>());
}

// A number of the object in a span that names it: its dotted key and the JSON's own text
// of it. Missing (null) shows as a dash; a path the object lacks altogether shows nothing.
static void
put_figure(std::string *o, const ShellJson *file, const char *path, const char *tag)
{
    const ShellJson *j = at(file, path);
    if (j == nullptr) return;
    put(o, "<%s class=\"v\" data-key=\"%s\" data-v=\"", tag, path);
    // The dump holds enough digits to give the double back exactly, unlike the seven digits shown.
    // It goes through put_text because the dump of a string carries quotes, which would end the
    // attribute.
    put_text(o, j->dump(-1, ' ', false, ShellJson::error_handler_t::replace));
    *o += "\">";
    if (j->is_number())
        put_number(o, j);
    else
        *o += "&#8211;";
    put(o, "</%s>", tag);
}

// One line of a table: the label, then a cell per path (nullptr: an empty cell). Left out
// when the object has none of the paths (an older object, or another set of options).
static void
put_row(std::string *o, const ShellJson *file, const char *label, const char *a, const char *b)
{
    // A path counts as present when its value is null, so such a row stays, with a dash in the
    // cell.
    if ((a == nullptr || at(file, a) == nullptr) && (b == nullptr || at(file, b) == nullptr))
        return;
    put(o, "<tr><th>%s</th>", label);
    for (const char *path : {a, b}) {
        if (path == nullptr) {
            // An empty first cell keeps b in the second column, as for a figure that exists for
            // "overall" but not for "within".
            if (b != nullptr) *o += "<td></td>";
            continue;
        }
        if (at(file, path) == nullptr)
            *o += "<td></td>";
        else
            put_figure(o, file, path, "td");
    }
    *o += "</tr>\n";
}

// ==== Axes and ticks ====

// v in SVG units; kept within a sane range for values far outside the axis.
static double
axis_map(const Axis *a, double v)
{
    double span = a->hi - a->lo;
    // When hi - lo overflows to infinity, all terms are halved first; the quotient stays the same
    // and each difference becomes finite.
    double f = std::isfinite(span) ? (v - a->lo) / span
                                   : (v * 0.5 - a->lo * 0.5) / (a->hi * 0.5 - a->lo * 0.5);
    double p = a->p0 + f * (a->p1 - a->p0);
    // Written as a negation so that a NaN, such as 0/0 from an axis without extent, also ends up
    // at the lower bound and never reaches the SVG as text.
    if (!(p > -1e5)) return -1e5;
    if (p > 1e5) return 1e5;
    return p;
}

// Round ticks in [lo, hi]: multiples of 1, 2 or 5 times a power of ten, about five of
// them; the two ends alone where no such step is distinct in doubles. Returns how many.
static int
nice_ticks(double lo, double hi, double *ticks, double *step_out)
{
    double span = hi - lo;
    *step_out = 0.0;
    // An empty range gives a single tick, a range too wide for its span to be finite gives its two
    // ends.
    if (!(span > 0.0) || !std::isfinite(span)) {
        ticks[0] = lo;
        if (!(hi > lo)) return 1;
        ticks[1] = hi;
        return 2;
    }
    // For 0 to 42 the raw step is 8.4, its power of ten is 1 and f is 8.4, so the step becomes 10
    // and the ticks are 0, 10, 20, 30 and 40.
    double raw = span / 5.0;
    double mag = std::pow(10.0, std::floor(std::log10(raw)));
    double f = raw / mag;
    double step = (f < 1.5 ? 1.0 : f < 3.5 ? 2.0 : f < 7.5 ? 5.0 : 10.0) * mag;
    // Ticks are counted as whole multiples k of the step. The slack of 1e-9 keeps an end that is
    // itself a multiple when the division lands a hair to the wrong side of it.
    double k0 = std::ceil(lo / step - 1e-9), k1 = std::floor(hi / step + 1e-9);
    // Refuses a step that underflowed to zero, multiples so large that adding 1 no longer changes
    // them (the loop below would not advance), more ticks than the array holds, and a range
    // without a multiple in it.
    if (!(step > 0.0) || !std::isfinite(k0) || !std::isfinite(k1) || k0 + 1.0 == k0 ||
        k1 - k0 > MAX_TICKS - 1 || k1 < k0) {
        ticks[0] = lo;
        ticks[1] = hi;
        return 2;
    }
    int n = 0;
    for (double k = k0; k <= k1 && n < MAX_TICKS; k += 1.0) {
        double v = k * step;
        // Turns a negative zero or a tiny remainder into plain 0, which would otherwise be
        // labelled "-0" or the like.
        if (std::fabs(v) < step * 1e-9) v = 0.0;
        // Far from zero, neighbouring multiples can round to the same double. Ticks must strictly
        // increase, so the two ends replace the ones gathered so far.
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
    // Tries precisions upwards. For ticks 10, 12 and 14 one digit turns 12 into 10 and fails; two
    // digits give all three back.
    for (int p = 1; p < 17; p++) {
        bool ok = true;
        char prev[40] = "", cur[40];
        for (int i = 0; i < n && ok; i++) {
            fmt_snprintf(cur, sizeof cur, "%.*g", p, ticks[i]);
            double back = std::strtod(cur, nullptr);
            // Without a step the tolerance is relative to the tick itself.
            double tol = step > 0.0 ? step * 1e-6 : std::fabs(ticks[i]) * 1e-12;
            if (std::fabs(back - ticks[i]) > tol || std::strcmp(cur, prev) == 0) ok = false;
            // Ticks are in rising order, so equal labels can only be neighbours and comparing with
            // the previous one is enough.
            std::memcpy(prev, cur, sizeof prev);
        }
        if (ok) return p;
    }
    // Seventeen significant digits identify a double uniquely, so nothing more could be gained.
    return 17;
}

// A tick's label: plain decimals, as many as the step needs, for ticks of everyday size;
// else the fewest significant digits that tell the ticks apart.
static void
tick_label(char *buf, size_t size, double t, double step, int digits, double largest)
{
    if (step >= 1e-6 && largest < 1e6) {
        // A step of 0.5 gives ceil(0.301) = 1 decimal, 0.02 gives 2, and 20 gives a negative
        // number, taken as 0. The slack stops a logarithm slightly above a whole number from
        // adding a decimal. A step of 0 never gets here and uses significant digits.
        int decimals = static_cast<int>(std::ceil(-std::log10(step) - 1e-9));
        fmt_snprintf(buf, size, "%.*f", decimals > 0 ? decimals : 0, t);
    } else {
        fmt_snprintf(buf, size, "%.*g", digits, t);
    }
}

// Tick marks, labels and grid lines of a horizontal (x) or vertical axis.
static void
put_ticks(std::string *o, const Axis *a, const Frame *fr, bool x_axis, bool whole)
{
    double ticks[MAX_TICKS], step;
    int n = nice_ticks(a->lo, a->hi, ticks, &step);
    // Filters rather than recomputes: from 0, 0.5, 1, 1.5, 2 the ticks 0, 1 and 2 are kept,
    // compacted in place.
    if (whole && step > 0.0 && step < 1.0) { // observation numbers: steps of one at least
        int m = 0;
        for (int i = 0; i < n; i++)
            if (ticks[i] == std::floor(ticks[i])) ticks[m++] = ticks[i];
        n = m;
    }
    // Found once for the whole axis, so that the labels share one precision.
    int digits = tick_digits(ticks, n, step);
    double largest = 0.0;
    for (int i = 0; i < n; i++)
        largest = std::fmax(largest, std::fabs(ticks[i]));
    *o += "<g class=\"ticks\">";
    for (int i = 0; i < n; i++) {
        double p = axis_map(a, ticks[i]);
        char label[40];
        tick_label(label, sizeof label, ticks[i], step, digits, largest);
        if (x_axis) {
            // The grid line crosses the whole frame. Ticks are drawn before the data, so the lines
            // lie beneath the bars and curves.
            put(o, "<line class=\"grid\" x1=\"%.2f\" y1=\"%.2f\" x2=\"%.2f\" y2=\"%.2f\"/>", p,
                fr->top, p, fr->bottom);
            put(o,
                "<text class=\"tick\" x=\"%.2f\" y=\"%.2f\" text-anchor=\"middle\" "
                "data-v=\"%.17g\">%s</text>",
                p, fr->bottom + 11.0, ticks[i], label);
        } else {
            put(o, "<line class=\"grid\" x1=\"%.2f\" y1=\"%.2f\" x2=\"%.2f\" y2=\"%.2f\"/>",
                fr->left, p, fr->right, p);
            // The label ends 3 units left of the frame, and its baseline is 3 units below the grid
            // line, which centres the small digits on it.
            put(o,
                "<text class=\"tick\" x=\"%.2f\" y=\"%.2f\" text-anchor=\"end\" "
                "data-v=\"%.17g\">%s</text>",
                fr->left - 3.0, p + 3.0, ticks[i], label);
        }
    }
    *o += "</g>\n";
}

// The plot's mapping, for a reader of the SVG: values x0..x1 and y0..y1 at those units.
static void
put_plot_open(std::string *o, const char *cls, const Axis *x, const Axis *y, int clip)
{
    // Opens a group and leaves it open; the caller writes the closing tag after the frame. Values
    // carry 17 digits so that a reader can invert the mapping exactly, within the two decimals of
    // the positions.
    put(o,
        "<g class=\"plot %s\" data-x0=\"%.17g\" data-x1=\"%.17g\" data-px0=\"%.2f\" "
        "data-px1=\"%.2f\" data-y0=\"%.17g\" data-y1=\"%.17g\" data-py0=\"%.2f\" "
        "data-py1=\"%.2f\">\n",
        cls, x->lo, x->hi, x->p0, x->p1, y->lo, y->hi, y->p0, y->p1);
    (void)clip;
}

// Defines the rectangle that curves and series refer to as url(#cN). Such references are resolved
// in the whole document, so id must not occur twice, on this page or another.
static void
put_clip(std::string *o, int id, const Frame *fr)
{
    put(o,
        "<clipPath id=\"c%d\"><rect x=\"%.2f\" y=\"%.2f\" width=\"%.2f\" height=\"%.2f\"/>"
        "</clipPath>\n",
        id, fr->left, fr->top, fr->right - fr->left, fr->bottom - fr->top);
}

// Outlines the plot. Callers draw it last, so that bars and lines do not cover its edge.
static void
put_frame(std::string *o, const Frame *fr)
{
    put(o, "<rect class=\"frame\" x=\"%.2f\" y=\"%.2f\" width=\"%.2f\" height=\"%.2f\"/>\n",
        fr->left, fr->top, fr->right - fr->left, fr->bottom - fr->top);
}

// ==== Densities ====

static double
normal_pdf(double z)
{
    // The standard normal density, 0.3989 at z = 0; put_histogram takes that value for the height
    // of the curve's peak.
    return 0.3989422804014327 * std::exp(-0.5 * z * z);
}

namespace {
// The curve of a model over the histogram, as counts per class.
struct Model {
    int kind;      // MODEL_NORMAL, ...
    double a, b;   // mean and sigma; meanlog and sdlog; shape and scale; mean and sigma of y
    // Set and read for MODEL_BOXCOX alone; suggested_model leaves it unset for the other fits.
    double lambda; // Box-Cox
};
} // namespace

static constexpr int MODEL_NORMAL = 0, MODEL_LOGNORMAL = 1, MODEL_WEIBULL = 2, MODEL_BOXCOX = 3;

// The model's density at x, per unit of x. Needs b > 0, since each branch divides by it. The three
// models for positive data return 0 at x <= 0, where logarithm and power have no use, though the
// axis may well extend there.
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
    // Box-Cox: x is transformed to y, which is normal, and the density of y is multiplied by dy/dx
    // = x^(lambda - 1) to give that of x. With lambda 0 the transform is ln x and the same factor
    // is 1/x.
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
    // The object names the fit and the branches below fetch its parameters. On false *m_out may be
    // half filled, so callers must not use it then.
    std::string s = string_at(file, "nonnormal.suggested");
    if (s == "lognormal") {
        m_out->kind = MODEL_LOGNORMAL;
        if (!number_at(file, "nonnormal.lognormal.meanlog", &m_out->a) ||
            !number_at(file, "nonnormal.lognormal.sdlog", &m_out->b))
            return false;
    } else if (s == "weibull") {
        m_out->kind = MODEL_WEIBULL;
        if (!number_at(file, "nonnormal.weibull.shape", &m_out->a) ||
            !number_at(file, "nonnormal.weibull.scale", &m_out->b))
            return false;
    } else if (s == "boxcox") {
        m_out->kind = MODEL_BOXCOX;
        // The standard deviation below divides by the count less one, so a single value cannot do.
        if (!number_at(file, "nonnormal.boxcox.lambda", &m_out->lambda) || values.size() < 2)
            return false;
        double l = m_out->lambda, sum = 0.0, ss = 0.0;
        std::vector<double> y(values.size());
        for (size_t i = 0; i < values.size(); i++) {
            // The transform exists for positive values only, so one zero or negative value means
            // no curve at all.
            if (!(values[i] > 0.0)) return false;
            // For lambda 0.5 and a value of 4 this is (2 - 1) / 0.5 = 2; lambda 0 is the limit of
            // the formula, the logarithm.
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
    // The last guard before model_pdf divides by b; it also catches sums that overflowed in the
    // Box-Cox branch.
    return std::isfinite(m_out->a) && std::isfinite(m_out->b) && m_out->b > 0.0;
}

// A model's expected counts per class of width w over the x axis, as a path.
static void
put_curve(std::string *o, const char *cls, const Model *m, double n, double w, const Axis *x,
          const Axis *y, int clip)
{
    put(o, "<path class=\"curve %s\" clip-path=\"url(#c%d)\" d=\"", cls, clip);
    // False while no line is under way: the next point is then written as a move (M) instead of a
    // line (L).
    bool pen = false;
    for (int i = 0; i <= CURVE_POINTS; i++) {
        double t = static_cast<double>(i) / CURVE_POINTS;
        // Weighting the two ends avoids forming hi - lo, which can overflow for extreme data.
        double v = x->lo * (1.0 - t) + x->hi * t;
        // Density times class width is the share of a class, times n its count: 100 values in
        // classes 0.5 wide with sigma 1 peak at 100 * 0.5 * 0.3989 = 19.9. This puts the curve on
        // the scale of the bars.
        double c = n * w * model_pdf(m, v);
        // A point that is not finite breaks the path, and the curve resumes after the gap.
        if (!std::isfinite(c)) {
            pen = false;
            continue;
        }
        put(o, "%c%.2f %.2f", pen ? 'L' : 'M', axis_map(x, v), axis_map(y, c));
        pen = true;
    }
    *o += "\"/>\n";
}

// A fit's name in words, from its JSON key.
static const char *
fit_word(const std::string &key)
{
    if (key == "weibull") return "Weibull";
    if (key == "boxcox") return "Box-Cox";
    // Any other key is its own word, such as "lognormal". The pointer then belongs to key, so the
    // caller's string must outlive its use.
    return key.c_str();
}

// ==== The histogram ====

namespace {
// The first letter of cls ('l', 'u' or 't') also decides the height of the label, so a new mark
// needs a letter of its own.
struct Mark {
    const char *cls, *label, *path; // class, text ("LSL") and the figure's key
    // NAN while the object has no such limit; the drawing loop skips those.
    double v;
};
} // namespace

// Draws the bars from the object's classes, with the normal curve, the suggested fit and the
// limits over them. The values are needed only for a Box-Cox fit. Writes nothing when n, mean, min
// or max is missing or n is below 1.
static void
put_histogram(std::string *o, const ShellJson *file, std::span<const double> values, int id)
{
    double n, mean, vmin, vmax;
    if (!number_at(file, "n", &n) || !number_at(file, "mean", &mean) ||
        !number_at(file, "min", &vmin) || !number_at(file, "max", &vmax) || n < 1)
        return;
    const ShellJson *hist = at(file, "histogram");
    std::vector<double> low, count;
    if (hist != nullptr && hist->is_array())
        for (const ShellJson &c : *hist) {
            // A class gives its lower edge; the upper one is taken from the next class when the
            // bars are drawn.
            low.push_back(c["low"].get<double>());
            count.push_back(c["count"].get<double>());
        }
    // False for equal values or a list without the expected number of classes. The plot then has
    // one bar of n and no curves.
    bool spread = low.size() == static_cast<size_t>(HIST_CLASSES) && vmax > vmin;
    double sigma = 0.0;
    // Overall sigma first, then the sample's standard deviation; with neither it stays 0 and the
    // normal curve is left out.
    if (!number_at(file, "overall.sigma", &sigma)) number_at(file, "sd_n1", &sigma);

    // The view: the data, and the limits and target where they lie within twice the
    // data's span of them; a limit further off is drawn as a mark at the edge.
    double span = vmax - vmin;
    if (!std::isfinite(span)) span = vmax * 0.5 - vmin * 0.5;
    // Equal values still need a width: a tenth of their magnitude, or 1 when they are all 0.
    if (!(span > 0.0)) span = vmin != 0.0 ? std::fabs(vmin) * 0.1 : 1.0;
    // For data from 10 to 20 the reach is -10 to 40: an LSL of 5 widens the view to start at 5, a
    // USL of 45 becomes a mark at the edge.
    double reach_lo = vmin - 2.0 * span, reach_hi = vmax + 2.0 * span;
    Mark marks[3] = {{"lsl", "LSL", "limits.lsl", NAN},
                     {"usl", "USL", "limits.usl", NAN},
                     {"target", "T", "limits.target", NAN}};
    double lo = vmin, hi = vmax;
    for (Mark &mk : marks) {
        if (!number_at(file, mk.path, &mk.v)) continue;
        if (mk.v >= reach_lo && mk.v <= reach_hi) {
            lo = std::fmin(lo, mk.v);
            hi = std::fmax(hi, mk.v);
        }
    }
    // Four per cent of the view on each side: 5 to 20 becomes 4.4 to 20.6.
    double pad = (std::isfinite(hi - lo) ? hi - lo : span) * 0.04;
    // Equal values without a limit nearby: 50 has a span of 5, so the pad is 2.5 and the view runs
    // from 47.5 to 52.5.
    if (!(pad > 0.0)) pad = span * 0.5;
    lo -= pad;
    hi += pad;
    // Padding can push an end beyond the range of doubles; the data's own end then serves.
    if (!std::isfinite(lo)) lo = vmin;
    if (!std::isfinite(hi)) hi = vmax;

    const Frame fr = {52.0, 708.0, 26.0, 196.0};
    Axis x = {lo, hi, fr.left, fr.right};
    double largest = 0.0;
    for (double c : count)
        largest = std::fmax(largest, c);
    if (!spread) largest = n;
    // The classes are taken as equally wide, so the first two edges give the width for all.
    double w = spread ? low[1] - low[0] : 0.0;
    if (spread && !std::isfinite(w)) w = 0.0;
    // Each condition guards the arithmetic that follows: sigma is a divisor, and without a class
    // width a density cannot become a count.
    bool curve = spread && sigma > 0.0 && std::isfinite(sigma) && w > 0.0;
    double peak = curve ? n * w * normal_pdf(0.0) / sigma : 0.0;
    Model fit;
    std::string fit_name;
    bool with_fit = spread && w > 0.0 && suggested_model(file, values, &fit, &fit_name);
    // Room for the tallest bar and the curve's peak, but a sharp peak may not flatten the bars.
    // With a tallest bar of 30, a peak of 40 gives 42, while a peak of 200 is held to 90 and the
    // clip path cuts off the rest.
    double top = std::fmax(largest * 1.1, std::fmin(peak * 1.05, largest * 3.0));
    if (!(top > 0.0)) top = 1.0;
    Axis y = {0.0, top, fr.bottom, fr.top};

    *o += "<svg class=\"histogram\" viewBox=\"0 0 720 222\" role=\"img\" "
          "aria-label=\"Histogram of the 20 classes with the normal curve\">\n";
    put_clip(o, id, &fr);
    put_plot_open(o, "hist", &x, &y, id);
    put_ticks(o, &x, &fr, true, false);
    // Counts are whole, hence the last argument: ticks such as 0.5 are dropped.
    put_ticks(o, &y, &fr, false, true);
    if (spread) {
        for (int k = 0; k < HIST_CLASSES; k++) {
            double a = low[static_cast<size_t>(k)];
            // The last class has no successor and ends at the maximum.
            double b = k + 1 < HIST_CLASSES ? low[static_cast<size_t>(k) + 1] : vmax;
            double px0 = axis_map(&x, a), px1 = axis_map(&x, b);
            double py = axis_map(&y, count[static_cast<size_t>(k)]);
            put(o,
                "<rect class=\"bar\" data-low=\"%.17g\" data-high=\"%.17g\" data-count=\"%.0f\" "
                "x=\"%.2f\" y=\"%.2f\" width=\"%.2f\" height=\"%.2f\"/>\n",
                a, b, count[static_cast<size_t>(k)], px0, py, std::fmax(px1 - px0, 0.5),
                fr.bottom - py);
        }
    } else {
        // Every value the same: one bar of them all, a fortieth of the view wide.
        double px = axis_map(&x, vmin), half = (fr.right - fr.left) / 80.0;
        double py = axis_map(&y, n);
        put(o,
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
            double px = axis_map(&x, mk.v);
            put(o,
                "<line class=\"limit %s\" data-v=\"%.17g\" x1=\"%.2f\" y1=\"%.2f\" x2=\"%.2f\" "
                "y2=\"%.2f\"/>",
                mk.cls, mk.v, px, fr.top, px, fr.bottom);
            // The target's label sits 10 units below the row of LSL and USL, so that it does not
            // run into them when the values lie close together.
            double ly = mk.cls[0] == 't' ? fr.top - 4.0 : fr.top - 14.0;
            put(o,
                "<text class=\"label %s\" x=\"%.2f\" y=\"%.2f\" text-anchor=\"middle\">%s</text>\n",
                mk.cls, px, ly, label);
        } else {
            // Limits off the view are written just inside the frame with an arrow to their side,
            // on lines of their own (12, 24 and 36 units down), so that several on one side do not
            // overlap.
            bool left = mk.v < x.lo;
            put(o,
                "<text class=\"label offscale %s\" data-v=\"%.17g\" x=\"%.2f\" y=\"%.2f\" "
                "text-anchor=\"%s\">%s%s%s</text>\n",
                mk.cls, mk.v, left ? fr.left + 2.0 : fr.right - 2.0,
                fr.top + (mk.cls[0] == 'l'   ? 12.0
                          : mk.cls[0] == 'u' ? 24.0
                                             : 36.0),
                left ? "start" : "end", left ? "&#9664; " : "", label, left ? "" : " &#9654;");
        }
    }
    put_frame(o, &fr);
    *o += "</g>\n";
    put(o, "<text class=\"axis\" x=\"%.2f\" y=\"%.2f\" text-anchor=\"middle\">value</text>",
        (fr.left + fr.right) / 2.0, fr.bottom + 24.0);
    put(o,
        "<text class=\"axis\" x=\"12\" y=\"%.2f\" transform=\"rotate(-90 12 %.2f)\" "
        "text-anchor=\"middle\">count</text>\n",
        (fr.top + fr.bottom) / 2.0, (fr.top + fr.bottom) / 2.0);
    *o += "</svg>\n";
    *o += "<p class=\"caption\">The 20 classes of the histogram";
    // The caption tests the same flags as the drawing above, so it names a curve only when one was
    // asked for.
    if (curve) *o += "; the normal curve of the mean and overall sigma (solid)";
    if (with_fit) put(o, "; the suggested %s fit (dashed)", fit_word(fit_name));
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
    // One entry per observation; on_mr[i] belongs to the range between observations i - 1 and i.
    std::vector<unsigned> on_i, on_mr;
};
} // namespace

// Turns the object's list of tests, each with its points, into a mask per observation. Both lists
// get n zeros before anything can return, so put_series may index them even when no test fired.
static void
collect_flags(const ShellJson *tests, size_t n, Flags *f)
{
    f->on_i.assign(n, 0u);
    f->on_mr.assign(n, 0u);
    if (tests == nullptr || !tests->is_array()) return;
    for (const ShellJson &t : *tests) {
        // Entries without a test number or a list of points are passed over, and so are numbers
        // outside 1 to 8, which have neither a bit nor a word.
        if (!t.contains("test") || !t["test"].is_number() || !t.contains("points")) continue;
        int k = t["test"].get<int>();
        if (k < 1 || k > 8) continue;
        // An entry that does not name its chart counts for the individuals.
        bool mr = t.contains("chart") && t["chart"].is_string() && t["chart"] == "MR";
        for (const ShellJson &p : t["points"]) {
            if (!p.is_number()) continue;
            long i = p.get<long>();
            // Points are positions counted from 0; those outside the sample are dropped, as they
            // would write beyond the masks.
            if (i < 0 || static_cast<size_t>(i) >= n) continue;
            (mr ? f->on_mr : f->on_i)[static_cast<size_t>(i)] |= 1u << (k - 1);
        }
    }
}

// The mask as a list: bits 0 and 2 give "1,3". Test numbers are single digits, which the character
// arithmetic relies on.
static std::string
test_numbers(unsigned bits)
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
static void
put_line(std::string *o, const char *cls, const char *label, const ShellJson *file,
         const char *path, const Axis *y, const Frame *fr, double *label_y_io)
{
    double v;
    if (!number_at(file, path, &v)) return;
    double py = axis_map(y, v);
    // Lines at 50 and 52 would have their labels at 53 and 55; the second is moved to 53 + 9 = 62.
    // The line itself stays at its true height. Callers start *label_y_io far above the panel, so
    // the first label is never moved.
    double ly = std::fmax(py + 3.0, *label_y_io + 9.0);
    *label_y_io = ly;
    put(o,
        "<line class=\"cl %s\" data-key=\"%s\" data-v=\"%.17g\" x1=\"%.2f\" y1=\"%.2f\" "
        "x2=\"%.2f\" y2=\"%.2f\"/>",
        cls, path, v, fr->left, py, fr->right, py);
    put(o, "<text class=\"cllabel\" x=\"%.2f\" y=\"%.2f\">%s %.7g</text>\n", fr->right + 3.0, ly,
        label, v);
}

// One panel's series: every point when there are few, else the range of each column.
static void
put_series(std::string *o, const char *cls, std::span<const double> v, size_t first,
           const std::vector<unsigned> &flags, const Axis *x, const Axis *y, int clip,
           int *labels_io)
{
    // Positions are indices into v, and flags must be as long as v. Drawing starts at first, which
    // is 1 for the moving ranges because the first observation has none.
    size_t n = v.size();
    put(o, "<g clip-path=\"url(#c%d)\">", clip);
    if (n <= static_cast<size_t>(CHART_EACH_MAX)) {
        put(o, "<polyline class=\"series %s\" points=\"", cls);
        for (size_t i = first; i < n; i++)
            put(o, "%s%.2f,%.2f", i > first ? " " : "", axis_map(x, static_cast<double>(i)),
                axis_map(y, v[i]));
        *o += "\"/>\n";
        // A second pass after the line is finished, so that the circles lie on top of it.
        for (size_t i = first; i < n; i++) {
            if (flags[i] == 0) continue;
            double px = axis_map(x, static_cast<double>(i)), py = axis_map(y, v[i]);
            std::string nums = test_numbers(flags[i]);
            put(o,
                "<circle class=\"flag %s\" data-obs=\"%zu\" data-tests=\"%s\" data-v=\"%.17g\" "
                "cx=\"%.2f\" cy=\"%.2f\" r=\"3\"/>",
                cls, i, nums.c_str(), v[i], px, py);
            // Counts past the maximum too, so that put_chart can tell from the total whether its
            // caption must mention unlabelled points.
            if ((*labels_io)++ < FLAG_LABELS_MAX)
                put(o,
                    "<text class=\"flagno\" x=\"%.2f\" y=\"%.2f\" text-anchor=\"middle\">%s</text>",
                    px, py - 5.0, nums.c_str());
            *o += "\n";
        }
    } else {
        // Columns of observations: each drawn from its least to its greatest value, and
        // its most extreme flagged point marked.
        put(o, "<path class=\"series %s range\" d=\"", cls);
        // Rounded up, so there are never more than CHART_COLUMNS columns: 10000 values give 10639
        // / 640 = 16 to a column and 625 columns.
        size_t per = (n - first + CHART_COLUMNS - 1) / CHART_COLUMNS;
        // Collected apart because the path's d attribute is still open; the circles follow once it
        // is closed.
        std::string marks;
        for (size_t c0 = first; c0 < n; c0 += per) {
            size_t c1 = std::min(n, c0 + per);
            double a = v[c0], b = v[c0];
            // n is no valid position and stands for "no flagged point in this column".
            size_t flagged = n;
            for (size_t i = c0; i < c1; i++) {
                a = std::fmin(a, v[i]);
                b = std::fmax(b, v[i]);
                if (flags[i] != 0 && flagged == n) flagged = i;
            }
            // The middle of the column's positions: observations 0 and 1 are drawn at 0.5. The
            // last column may hold fewer.
            double px = axis_map(x, static_cast<double>(c0 + c1 - 1) / 2.0);
            // The extra 0.01 gives a column whose values are all equal a line of some length; one
            // of zero length might not be drawn.
            put(o, "M%.2f %.2fV%.2f", px, axis_map(y, a), axis_map(y, b) - 0.01);
            if (flagged < n) {
                std::string nums = test_numbers(flags[flagged]);
                put(&marks,
                    "<circle class=\"flag %s\" data-obs=\"%zu\" data-tests=\"%s\" "
                    "data-v=\"%.17g\" cx=\"%.2f\" cy=\"%.2f\" r=\"2\"/>\n",
                    cls, flagged, nums.c_str(), v[flagged], px, axis_map(y, v[flagged]));
            }
        }
        *o += "\"/>\n";
        *o += marks;
    }
    *o += "</g>\n";
}

// Draws the individuals and, below them, the moving ranges. Without a "chart" member nothing is
// written; a null one, missing limits or fewer than two values give a sentence instead of a
// picture. Limits and flags come from the object, the points from the values, which must be in the
// order the tests saw.
static void
put_chart(std::string *o, const ShellJson *file, std::span<const double> values, int id)
{
    const ShellJson *chart = at(file, "chart");
    if (chart == nullptr) return;
    double center, ucl, lcl, mr_center, mr_ucl;
    if (!chart->is_object() || !number_at(file, "chart.center", &center) ||
        !number_at(file, "chart.ucl", &ucl) || !number_at(file, "chart.lcl", &lcl) ||
        values.size() < 2) {
        *o += "<p class=\"caption\">No control chart: it needs two values or more, with "
              "figures that exist.</p>\n";
        return;
    }
    // Both figures or neither: mr_ucl has no value unless this is true, so later uses are guarded
    // by with_mr.
    bool with_mr =
        number_at(file, "chart.mr_center", &mr_center) && number_at(file, "chart.mr_ucl", &mr_ucl);
    const size_t n = values.size();
    // As long as the values, with mr[0] left at 0 and never drawn. The equal length makes both
    // panels switch from points to columns at the same n.
    std::vector<double> mr(n, 0.0);
    double vmin = values[0], vmax = values[0], mr_max = 0.0;
    for (size_t i = 0; i < n; i++) {
        vmin = std::fmin(vmin, values[i]);
        vmax = std::fmax(vmax, values[i]);
        if (i > 0) {
            mr[i] = std::fabs(values[i] - values[i - 1]);
            // A difference that overflowed must not set the scale of the panel.
            if (std::isfinite(mr[i])) mr_max = std::fmax(mr_max, mr[i]);
        }
    }
    Flags flags;
    collect_flags(at(file, "chart.tests"), n, &flags);

    // Both panels end at 648 of the 720 units; the rest of the width holds the labels of the limit
    // lines.
    const Frame fi = {52.0, 648.0, 10.0, 150.0}, fm = {52.0, 648.0, 176.0, 252.0};
    // Half a position free at each end keeps the first and last points off the frame: three values
    // span -0.5 to 2.5.
    Axis x = {-0.5, static_cast<double>(n) - 0.5, fi.left, fi.right};
    // The control limits always belong to the view, even when the data lie well inside them.
    double lo = std::fmin(vmin, lcl), hi = std::fmax(vmax, ucl);
    double pad = (hi - lo) * 0.08;
    // A flat series whose limits coincide with it has no range to pad, so the pad is 5 % of the
    // centre, or 1 around zero.
    if (!(pad > 0.0) || !std::isfinite(pad))
        pad = std::fabs(center) > 0.0 ? std::fabs(center) * 0.05 : 1.0;
    Axis yi = {lo - pad, hi + pad, fi.bottom, fi.top};
    double mtop = std::fmax(mr_max, with_mr ? mr_ucl : 0.0) * 1.1;
    // Equal values have moving ranges of 0, and the axis still needs a height.
    if (!(mtop > 0.0) || !std::isfinite(mtop)) mtop = 1.0;
    Axis ym = {0.0, mtop, fm.bottom, fm.top};
    Axis xm = {-0.5, static_cast<double>(n) - 0.5, fm.left, fm.right};

    // Passed to both series, so the limit on labels holds for the chart as a whole.
    int labels = 0;
    *o += "<svg class=\"chart\" viewBox=\"0 0 720 276\" role=\"img\" "
          "aria-label=\"Individuals and moving-range chart\">\n";
    // With id a multiple of 4, page 1 uses 4 for the histogram and 9 and 10 here, page 2 uses 8,
    // 17 and 18. The remainders by 4 differ, so the numbers never meet.
    put_clip(o, id * 2 + 1, &fi);
    put_clip(o, id * 2 + 2, &fm);
    put_plot_open(o, "ichart", &x, &yi, id);
    put_ticks(o, &yi, &fi, false, false);
    double label_y = -1e9;
    // Top to bottom, the order put_line needs to push labels downwards. The series comes after the
    // lines and is drawn over them.
    put_line(o, "ucl", "UCL", file, "chart.ucl", &yi, &fi, &label_y);
    put_line(o, "center", "X&#772;", file, "chart.center", &yi, &fi, &label_y);
    put_line(o, "lcl", "LCL", file, "chart.lcl", &yi, &fi, &label_y);
    put_series(o, "i", values, 0, flags.on_i, &x, &yi, id * 2 + 1, &labels);
    put_frame(o, &fi);
    *o += "</g>\n";
    put_plot_open(o, "mrchart", &xm, &ym, id);
    put_ticks(o, &xm, &fm, true, true);
    put_ticks(o, &ym, &fm, false, false);
    if (with_mr) {
        // The lower panel starts its own column of labels; without this they would be placed below
        // those of the upper one.
        label_y = -1e9;
        put_line(o, "mr_ucl", "UCL", file, "chart.mr_ucl", &ym, &fm, &label_y);
        put_line(o, "mr_center", "MR&#772;", file, "chart.mr_center", &ym, &fm, &label_y);
    }
    // Starts at 1, as the first observation has no predecessor to differ from.
    put_series(o, "mr", mr, 1, flags.on_mr, &xm, &ym, id * 2 + 2, &labels);
    put_frame(o, &fm);
    *o += "</g>\n";
    put(o, "<text class=\"axis\" x=\"%.2f\" y=\"273\" text-anchor=\"middle\">observation</text>",
        (fm.left + fm.right) / 2.0);
    *o += "<text class=\"axis\" x=\"12\" y=\"80\" transform=\"rotate(-90 12 80)\" "
          "text-anchor=\"middle\">individuals</text>";
    *o += "<text class=\"axis\" x=\"12\" y=\"214\" transform=\"rotate(-90 12 214)\" "
          "text-anchor=\"middle\">moving range</text>\n";
    *o += "</svg>\n";
    *o += "<p class=\"caption\">The individuals (above) and their moving ranges (below) in "
          "the order read; limits from the within sigma. Flagged points are red, with the "
          "numbers of their tests";
    if (n > static_cast<size_t>(CHART_EACH_MAX))
        put(o, "; %zu values, drawn as the range of each of about %d columns", n, CHART_COLUMNS);
    if (labels > FLAG_LABELS_MAX) put(o, "; the numbers of the first %d only", FLAG_LABELS_MAX);
    *o += ".</p>\n";
}

// The tests that fired, in words, with their observation numbers.
static void
put_tests(std::string *o, const ShellJson *file)
{
    // A chart without a list of tests writes nothing, while an empty list is a result and gets its
    // sentence.
    const ShellJson *tests = at(file, "chart.tests");
    if (tests == nullptr || !tests->is_array()) return;
    *o += "<div class=\"tests\"><h2>Tests for special causes</h2>\n";
    if (tests->empty()) {
        *o += "<p>No test for special causes failed.</p></div>\n";
        return;
    }
    *o += "<ul>\n";
    // The list is not empty here, so the division is sound. One test gives 60, cut to 40; two give
    // 30 each; twelve give 5, raised to 6.
    size_t listed = POINTS_LISTED_ALL / tests->size();
    if (listed > static_cast<size_t>(POINTS_LISTED_MAX)) listed = POINTS_LISTED_MAX;
    if (listed < static_cast<size_t>(POINTS_LISTED_MIN)) listed = POINTS_LISTED_MIN;
    for (const ShellJson &t : *tests) {
        int k = t.value("test", 0);
        // k indexes TEST_WORDS, whose entry 0 is only there so that tests count from 1.
        if (k < 1 || k > 8) continue;
        bool mr = t.value("chart", std::string("I")) == "MR";
        const ShellJson &pts = t["points"];
        // On the moving ranges the wording is fixed, whatever k is, as the words of the table
        // speak of the individuals.
        put(o, "<li data-test=\"%d\" data-chart=\"%s\">Test %d%s: %s; observation%s ", k,
            mr ? "MR" : "I", k, mr ? " on the moving ranges" : "",
            mr ? "a moving range above its upper limit" : TEST_WORDS[k], pts.size() > 1 ? "s" : "");
        size_t shown = 0;
        for (const ShellJson &p : pts) {
            if (shown == listed) break;
            put(o, "%s%lld", shown > 0 ? " " : "", p.get<long long>());
            shown++;
        }
        // With one test of 45 points, 40 are listed and "and 5 more" follows.
        if (pts.size() > shown) put(o, " and %zu more", pts.size() - shown);
        *o += "</li>\n";
    }
    *o += "</ul>\n<p class=\"verdict\">The indices describe no stable process.</p></div>\n";
}

// ==== The page of a file ====

static void
put_heading(std::string *o, const ShellJson *file, time_t when)
{
    *o += "<header><h1>Capability report: ";
    // The name comes from outside and goes through put_text, which escapes markup and replaces
    // bytes that are not UTF-8.
    put_text(o, string_at(file, "file"));
    *o += "</h1>\n<p class=\"meta\">n = ";
    put_figure(o, file, "n", "span");
    const char *const names[][2] = {
        {"LSL", "limits.lsl"}, {"USL", "limits.usl"}, {"target", "limits.target"}};
    for (const auto &nm : names) {
        // Limits the object lacks are left out together with their names.
        if (at(file, nm[1]) == nullptr) continue;
        put(o, " &#183; %s ", nm[0]);
        put_figure(o, file, nm[1], "span");
    }
    struct tm t;
    char date[64] = "";
    // UTC, so that the same time gives the same text in any time zone. A time that cannot be
    // broken down leaves the date empty.
    if (gmtime_r(&when, &t) != nullptr) std::strftime(date, sizeof date, "%Y-%m-%d %H:%M UTC", &t);
    put(o, " &#183; <span class=\"date\">%s</span></p></header>\n", date);
}

// The normality test in words, as the further figures say it.
static void
put_verdict(std::string *o, const ShellJson *file)
{
    double p;
    // Without the details, or with a null p, there is no row at all.
    if (!number_at(file, "details.sample.anderson_darling.p", &p)) return;
    // Writes a table row, so it must be called between a table's opening and closing tags. A p
    // exactly at the bound still counts as normal.
    put(o, "<tr><th>Verdict</th><td class=\"words\" colspan=\"2\">%s</td></tr>\n",
        p >= FIGURES_NORMAL_DOUBT ? "no evidence against a normal process"
                                  : "a normal process is doubtful");
}

// One paragraph on the suggested model, or nothing when the object suggests none. It reads the
// same key as suggested_model, so the text and the dashed curve speak of the same fit.
static void
put_nonnormal(std::string *o, const ShellJson *file)
{
    std::string s = string_at(file, "nonnormal.suggested");
    if (s.empty()) return;
    *o += "<p class=\"nonnormal\">";
    if (s == "normal") {
        *o += "Not normal? The normal model describes these data (normality p &#8805; 0.05).</p>\n";
        return;
    }
    // May point into s, which therefore has to stay unchanged until the paragraph is written.
    const char *word = fit_word(s);
    // The suggested name is also the key of the fit's own figures: "weibull" leads to
    // "nonnormal.weibull.ppk".
    std::string a2 = "nonnormal." + s + ".a2", ppk = "nonnormal." + s + ".ppk";
    put(o, "Not normal: the %s fit describes these data best (A&#178; ", word);
    put_figure(o, file, a2.c_str(), "span");
    *o += "); its Ppk is ";
    put_figure(o, file, ppk.c_str(), "span");
    if (s == "boxcox") {
        *o += " (&#955; ";
        put_figure(o, file, "nonnormal.boxcox.lambda", "span");
        *o += ")";
    }
    *o += ".</p>\n";
}

// Writes three tables side by side. The rows are listed for the fullest object; put_row drops
// those whose paths are absent, so a report without details simply has shorter tables.
static void
put_tables(std::string *o, const ShellJson *file)
{
    *o += "<div class=\"figures\">\n<table class=\"sample\"><caption>Sample</caption>\n";
    put_row(o, file, "n", "n", nullptr);
    put_row(o, file, "Mean", "mean", nullptr);
    put_row(o, file, "Std. deviation, n &#8722; 1", "sd_n1", nullptr);
    put_row(o, file, "Std. deviation, n", "sd", nullptr);
    put_row(o, file, "Minimum", "min", nullptr);
    put_row(o, file, "Maximum", "max", nullptr);
    put_row(o, file, "Median", "details.sample.median", nullptr);
    put_row(o, file, "Skewness g1", "details.sample.skewness", nullptr);
    put_row(o, file, "Excess kurtosis g2", "details.sample.kurtosis", nullptr);
    *o += "</table>\n";

    *o += "<table class=\"capability\"><caption>Capability</caption>\n"
          "<tr><th></th><th class=\"col\">within</th><th class=\"col\">overall</th></tr>\n";
    put_row(o, file, "Sigma", "within.sigma", "overall.sigma");
    put_row(o, file, "MR&#772;", "within.mr_bar", nullptr);
    put_row(o, file, "Cp, Pp", "within.cp", "overall.pp");
    put_row(o, file, "CPL, PPL", "within.cpl", "overall.ppl");
    put_row(o, file, "CPU, PPU", "within.cpu", "overall.ppu");
    put_row(o, file, "Cpk, Ppk", "within.cpk", "overall.ppk");
    if (at(file, "overall.cpm") != nullptr)
        put_row(o, file, "Cpm", nullptr, "overall.cpm");
    else
        put_row(o, file, "Cp, Cpk, Cpm", "indices.cp", "indices.cpm");
    put_row(o, file, "Expected ppm &lt; LSL", "within.ppm.below", "overall.ppm.below");
    put_row(o, file, "Expected ppm &gt; USL", "within.ppm.above", "overall.ppm.above");
    put_row(o, file, "Expected ppm, total", "within.ppm.total", "overall.ppm.total");
    *o += "</table>\n";

    *o += "<table class=\"limits\"><caption>Against the limits</caption>\n";
    // The two cells are the count of values beyond the limit and the same as parts per million.
    put_row(o, file, "Observed &lt; LSL", "details.sample.observed.below",
            "details.sample.observed.below_ppm");
    put_row(o, file, "Observed &gt; USL", "details.sample.observed.above",
            "details.sample.observed.above_ppm");
    put_row(o, file, "Anderson-Darling A&#178;", "details.sample.anderson_darling.a2", nullptr);
    put_row(o, file, "Adjusted A*&#178;", "details.sample.anderson_darling.a2_star", nullptr);
    put_row(o, file, "Normality p", "details.sample.anderson_darling.p", nullptr);
    put_verdict(o, file);
    put_row(o, file, "Worksheet's Cpm", "indices.cpm", nullptr);
    put_row(o, file, "Its lower bound, alpha", "details.worksheet.cpm_lower",
            "details.worksheet.alpha");
    put_row(o, file, "True confidence", "details.worksheet.confidence", nullptr);
    *o += "</table>\n</div>\n";
}

// Lists the object's warnings as notes, with no heading when there are none. The texts are
// escaped, and entries that are not strings are passed over.
static void
put_warnings(std::string *o, const ShellJson *file)
{
    const ShellJson *w = at(file, "warnings");
    if (w == nullptr || !w->is_array() || w->empty()) return;
    *o += "<div class=\"notes\"><h2>Notes</h2><ul>\n";
    for (const ShellJson &line : *w) {
        if (!line.is_string()) continue;
        *o += "<li>";
        put_text(o, line.get<std::string>());
        *o += "</li>\n";
    }
    *o += "</ul></div>\n";
}

// Appends one page for one file. The object supplies the figures and the values supply the points,
// so both must describe the same sample, the values in the order read.
void
shell_html_page(const ShellJson *file, std::span<const double> values, time_t when,
                std::string *pages_io)
{
    std::string *o = pages_io;
    // Multiples of 4 leave room for the histogram's clip path and the two that put_chart derives
    // from the same number.
    int id = ++page_serial * 4;
    *o += "<section class=\"page\">\n";
    put_heading(o, file, when);
    double n = 0.0;
    // A file without values gets its heading and its notes, which can still say why.
    if (number_at(file, "n", &n) && n >= 1) {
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

// Wraps finished pages into one document with the style inline, so the file needs nothing beside
// it. The pages go in as they are and must already be escaped HTML. Call it once, after the last
// page.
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

// The time for the headings: SOURCE_DATE_EPOCH when it holds a usable number of seconds, so that
// repeated runs can give identical files, else the clock.
time_t
shell_html_date()
{
    const char *epoch = std::getenv("SOURCE_DATE_EPOCH");
    if (epoch != nullptr && *epoch != '\0') {
        char *end;
        // strtoll reports overflow through errno but never clears it, so an earlier error would
        // otherwise be taken for one of its own.
        errno = 0;
        long long t = std::strtoll(epoch, &end, 10);
        // The whole text must be a number that fits and is not negative: "12x", "-5" and a number
        // too large for long long all fall back to the clock.
        if (*end == '\0' && errno == 0 && t >= 0) return static_cast<time_t>(t);
    }
    return std::time(nullptr);
}
