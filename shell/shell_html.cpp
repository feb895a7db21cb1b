// The HTML report. Numbers shown are the JSON object's: measurements and sigmas as the
// text reports print figures (%.7g, three-digit exponents), indices, ppm, p and A^2 to three
// significant digits; each cell also carries the JSON's own text of the number (data-v),
// its dotted key (data-key) and, when rounded, its digits (data-p), so that a reader can
// check the two agree. The pictures (html_dist, html_chart) map figures to the SVG's user
// units; each plot states its mapping in data- attributes, and every mark carries the
// value it stands for.
#include "shell/shell_html.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "base/fmt.h"
#include "shell/html_chart.h"
#include "shell/html_subgroup.h"
#include "shell/html_dist.h"
#include "shell/html_doc.h"
#include "report/interval_text.h"
#include "stats/figures.h"

static constexpr int INDEX_DIGITS = 3; // indices, ppm, p and A^2 as the page shows them
// shell_html_page raises it and shell_html_document sets it back to 0, with no lock, so pages are
// to be built one at a time.
static int page_serial;                // makes the clip paths' ids unique in a document

// ==== Heading and headline ====

static void
put_heading(std::string *o, const ShellJson *file, time_t when)
{
    *o += "<header><h1>Capability report: ";
    html_doc_text(o, html_doc_string(file, "file"));
    std::string column = html_doc_string(file, "column");
    if (!column.empty()) {
        *o += " <span class=\"column\" data-key=\"column\">&#183; ";
        html_doc_text(o, column);
        *o += "</span>";
    }
    *o += "</h1>\n<p class=\"meta\">n = ";
    html_doc_figure(o, file, "n", "span");
    // The lower bound is singled out below by its index, 3, so adding or moving a row means
    // changing that test as well.
    const char *const names[][2] = {{"LSL", "limits.lsl"},
                                    {"USL", "limits.usl"},
                                    {"target", "limits.target"},
                                    {"lower bound", "limits.lower_bound"}};
    for (const auto &nm : names) {
        const ShellJson *j = html_doc_at(file, nm[1]);
        // A missing key and a null differ here: a missing one is passed over, while a null LSL,
        // USL or target is still named on the page.
        if (j == nullptr) continue;
        if (j->is_null() && &nm == &names[3]) continue; // no bound: nothing to say
        html_doc_put(o, " &#183; %s ", nm[0]);
        html_doc_figure(o, file, nm[1], "span");
    }
    struct tm t;
    char date[64] = "";
    // UTC makes the text independent of the machine's time zone. A time that gmtime_r cannot
    // convert leaves the date empty.
    if (gmtime_r(&when, &t) != nullptr) std::strftime(date, sizeof date, "%Y-%m-%d %H:%M UTC", &t);
    html_doc_put(o, " &#183; <span class=\"date\">%s</span></p></header>\n", date);
}

// A string of the object as a paragraph of its own class; nothing for none.
static void
put_sentence(std::string *o, const ShellJson *file, const char *path, const char *cls)
{
    std::string s = html_doc_string(file, path);
    if (s.empty()) return;
    html_doc_put(o, "<p class=\"%s\" data-key=\"%s\">", cls, path);
    html_doc_text(o, s);
    *o += "</p>\n";
}

// What the reader takes away: the model whose capability leads, its Ppk and expected ppm,
// the suggestion, the rounding note and the chart's verdict.
static void
put_headline(std::string *o, const ShellJson *file)
{
    const ShellJson *h = html_doc_at(file, "headline");
    // Decided before the block is opened, so that a file with no headline, verdict or rounding
    // note leaves no empty box.
    bool any = (h != nullptr && h->is_object()) ||
               !html_doc_string(file, "chart.verdict").empty() ||
               !html_doc_string(file, "resolution.note").empty();
    if (!any) return;
    *o += "<div class=\"headline\">\n";
    if (h != nullptr && h->is_object()) {
        std::string model = html_doc_string(file, "headline.model");
        const ShellJson *leads = html_doc_at(file, "headline.leads");
        // The type is tested first because the JSON library throws when get<bool> meets anything
        // but a boolean.
        bool leading = leads != nullptr && leads->is_boolean() && leads->get<bool>();
        *o += "<p class=\"lead\">";
        // Without a model's name there is nothing a Ppk or an expected ppm could belong to, so
        // neither is printed.
        if (model.empty()) {
            *o += "No model describes these data: read the capability figures with care.";
        } else {
            html_doc_put(o, "<b>%s%s</b>: Ppk ",
                         model == "normal" ? "Normal model" : html_dist_fit_word(model),
                         model == "normal" ? "" : " fit");
            html_doc_figure_digits(o, file, "headline.ppk", "b", INDEX_DIGITS);
            *o += ", expected ppm ";
            html_doc_figure_digits(o, file, "headline.ppm.total", "b", INDEX_DIGITS);
            if (leading) {
                *o += " &#8212; <span class=\"rejected\">";
                // The fixed words stand in for a missing note, so that the mark is not left
                // without text.
                std::string note = html_doc_string(file, "headline.note");
                html_doc_text(o, note.empty() ? std::string("normal model rejected") : note);
                *o += "</span>";
            }
            *o += ".";
        }
        *o += "</p>\n";
        put_sentence(o, file, "headline.suggestion", "suggestion");
    }
    // Outside the headline's test, since a file can have either of these without a headline
    // object.
    put_sentence(o, file, "resolution.note", "rounding");
    put_sentence(o, file, "chart.verdict", "verdict");
    *o += "</div>\n";
}

// ==== Tables ====

static bool
has(const ShellJson *file, const char *path)
{
    return path != nullptr && html_doc_at(file, path) != nullptr;
}

// Asks for a number, where has is content with any value, null included. put_cells decides with
// this one whether a row is worth writing, and with has whether a cell gets a figure.
static bool
has_number(const ShellJson *file, const char *path)
{
    double v;
    return path != nullptr && html_doc_number(file, path, &v);
}

// The interval of an index beside it (key with "_ci"), when the object has one.
static void
put_interval(std::string *o, const ShellJson *file, const char *path)
{
    // "within.cp" leads to "within.cp_ci.lower" and "within.cp_ci.upper".
    std::string ci = std::string(path) + "_ci";
    std::string lower = ci + ".lower", upper = ci + ".upper";
    // One bound with a number is enough to show the interval; it is left out only when both lack
    // one.
    if (!has_number(file, lower.c_str()) && !has_number(file, upper.c_str())) return;
    *o += "<span class=\"ci\">";
    html_doc_figure_digits(o, file, lower.c_str(), "span", INDEX_DIGITS);
    *o += " &#8211; ";
    html_doc_figure_digits(o, file, upper.c_str(), "span", INDEX_DIGITS);
    *o += "</span>";
}

// One line of a table of figures: a cell per path (nullptr: an empty cell), each to
// `digits` (0: as the reports print figures), an index's interval beside it, the first
// cell of class cls (or none). Left out when none of the paths has a number (a side
// without a limit, a figure of other options).
static void
put_cells(std::string *o, const ShellJson *file, const char *label, const char *const *paths,
          int count, int digits, bool intervals, const char *cls)
{
    // Looked at before anything is written, so that a row left out leaves no open tag behind.
    bool any = false;
    for (int k = 0; k < count; k++)
        if (has_number(file, paths[k])) any = true;
    if (!any) return;
    html_doc_put(o, "<tr><th>%s</th>", label);
    for (int k = 0; k < count; k++) {
        if (k == 0 && cls != nullptr)
            html_doc_put(o, "<td class=\"%s\">", cls); // the first cell's own class
        else
            *o += "<td>";
        // A nullptr or missing path still gets its empty cell, which keeps the later cells under
        // their own headings.
        if (has(file, paths[k])) {
            if (digits > 0)
                html_doc_figure_digits(o, file, paths[k], "span", digits);
            else
                html_doc_figure(o, file, paths[k], "span");
            if (intervals) put_interval(o, file, paths[k]);
        }
        *o += "</td>";
    }
    *o += "</tr>\n";
}

static void
put_sample(std::string *o, const ShellJson *file)
{
    *o += "<table class=\"sample\"><caption>Sample</caption>\n"
          "<thead><tr><th>Figure</th><th class=\"col\">value</th></tr></thead>\n";
    const char *const rows[][2] = {
        {"n", "n"},
        {"Mean", "mean"},
        {"s, n &#8722; 1", "sd_n1"},
        {"s, n", "sd"},
        {"Minimum", "min"},
        {"Maximum", "max"},
        {"Median", "details.sample.median"},
        {"Skewness g1", "details.sample.skewness"},
        {"Kurtosis g2", "details.sample.kurtosis"},
    };
    // &r[1] passes the path as an array of one. Each row drops out by itself when its figure is
    // missing, so the table shrinks with the details the object has.
    for (const auto &r : rows)
        put_cells(o, file, r[0], &r[1], 1, 0, false, nullptr);
    *o += "</table>\n";
}

static void
put_observed(std::string *o, const ShellJson *file)
{
    const char *below[] = {"details.sample.observed.below", "details.sample.observed.below_ppm"};
    const char *above[] = {"details.sample.observed.above", "details.sample.observed.above_ppm"};
    // The counts decide: without one on either side the table is not opened at all. With one side
    // only, put_cells drops the other side's line.
    if (!has_number(file, below[0]) && !has_number(file, above[0])) return;
    *o += "<table class=\"observed\"><caption>Observed</caption>\n"
          "<thead><tr><th>Outside</th><th class=\"col\">count</th><th class=\"col\">ppm</th>"
          "</tr></thead>\n";
    put_cells(o, file, "&lt; LSL", below, 2, INDEX_DIGITS, false, nullptr);
    put_cells(o, file, "&gt; USL", above, 2, INDEX_DIGITS, false, nullptr);
    *o += "</table>\n";
}

// The within sigma's estimator in words, for the capability table's note.
static const char *
within_words(const std::string &method)
{
    // Any name not listed gets the moving range's wording, so a new estimator needs its own line
    // here.
    if (method == "pooled") return "pooled standard deviation of the subgroups / c4";
    if (method == "rbar") return "mean range of the subgroups / d2";
    if (method == "sbar") return "mean standard deviation of the subgroups / c4";
    return "mean moving range / 1.128";
}

// The intervals' level, methods and degrees of freedom, grouped: "95 % intervals: Cp, Pp
// chi-square, nu 49; ...".
static void
put_interval_note(std::string *o, const ShellJson *file)
{
    // The order here is the order in the note: the first index of a group opens it, and later ones
    // join behind it.
    const char *const keys[][2] = {
        {"Cp", "within.cp_ci"},    {"CPL", "within.cpl_ci"},  {"CPU", "within.cpu_ci"},
        {"Cpk", "within.cpk_ci"},  {"Pp", "overall.pp_ci"},   {"PPL", "overall.ppl_ci"},
        {"PPU", "overall.ppu_ci"}, {"Ppk", "overall.ppk_ci"}, {"Cpm", "overall.cpm_ci"},
    };
    // Indices with the same method and nu share one entry, and names collects their labels, as
    // "Cp, Pp".
    struct Group {
        std::string method, nu, names;
    };
    std::vector<Group> groups;
    double level = 0.0;
    for (const auto &k : keys) {
        const ShellJson *ci = html_doc_at(file, k[1]);
        if (ci == nullptr || !ci->is_object()) continue;
        std::string lv = std::string(k[1]) + ".level", nu = std::string(k[1]) + ".nu";
        // Each interval writes to the same variable, and the caption states a single level, so the
        // intervals of one file are expected to share it.
        html_doc_number(file, lv.c_str(), &level);
        std::string method = html_doc_string(file, (std::string(k[1]) + ".method").c_str());
        double nuv;
        char nutext[40] = "";
        // Groups are matched on this rounded text, so two values of nu that print alike fall
        // together. Without a nu the text stays empty and the caption leaves that part out.
        if (html_doc_number(file, nu.c_str(), &nuv))
            html_doc_rounded(nutext, sizeof nutext, nuv, 4);
        bool found = false;
        for (Group &g : groups)
            if (g.method == method && g.nu == nutext) {
                g.names += std::string(", ") + k[0];
                found = true;
            }
        if (!found) groups.push_back({method, nutext, k[0]});
    }
    // With no interval object there is no level to state either.
    if (groups.empty()) return;
    char percent[32];
    interval_text_level(level, percent, sizeof percent);
    html_doc_put(o, "<p class=\"caption\">%s %% intervals, two-sided: ", percent);
    for (size_t g = 0; g < groups.size(); g++) {
        if (g > 0) *o += "; ";
        html_doc_text(o, groups[g].names + " " + groups[g].method);
        if (!groups[g].nu.empty()) html_doc_put(o, ", &#957; = %s", groups[g].nu.c_str());
    }
    *o += ".</p>\n";
}

// The capability of the study: within and overall, led by the fit when the headline says
// the normal model is rejected and a fit accepted.
static void
put_capability(std::string *o, const ShellJson *file)
{
    const ShellJson *leads = html_doc_at(file, "headline.leads");
    std::string model = html_doc_string(file, "headline.model");
    // Stricter than the flag alone: an empty name or "normal" has no fit to show in a column of
    // its own, so the table then keeps its two columns.
    bool leading = leads != nullptr && leads->is_boolean() && leads->get<bool>() &&
                   !model.empty() && model != "normal";
    *o += "<table class=\"capability\"><caption>Capability</caption>\n<thead><tr><th>Index</th>";
    if (leading) html_doc_put(o, "<th class=\"col lead\">%s fit</th>", html_dist_fit_word(model));
    html_doc_put(o, "<th class=\"col%s\">within</th><th class=\"col%s\">overall</th></tr>",
                 leading ? " normal" : "", leading ? " normal" : "");
    // The two empty cells stand over the label and the fit, so that the note spans just the within
    // and overall columns it speaks of.
    if (leading) {
        *o += "\n<tr><th></th><th></th><th colspan=\"2\" class=\"rejected\">";
        std::string note = html_doc_string(file, "headline.note");
        html_doc_text(o, note.empty() ? std::string("normal model rejected") : note);
        *o += "</th></tr>";
    }
    *o += "</thead>\n";
    // The rows below keep only a pointer to this text, so the string must outlive them. Without a
    // leading fit the path is built but not read.
    std::string fit_pp = "nonnormal." + model + ".pp";
    struct Row {
        const char *label, *fit, *within, *overall;
        int digits;
    };
    // The fit's figures come from the headline, except Pp, which is read from the model's own
    // object. A nullptr leaves that cell empty when a fit leads.
    const Row rows[] = {
        {"Sigma", nullptr, "within.sigma", "overall.sigma", 0},
        {"Cp, Pp", fit_pp.c_str(), "within.cp", "overall.pp", INDEX_DIGITS},
        {"CPL, PPL", "headline.ppl", "within.cpl", "overall.ppl", INDEX_DIGITS},
        {"CPU, PPU", "headline.ppu", "within.cpu", "overall.ppu", INDEX_DIGITS},
        {"Cpk, Ppk", "headline.ppk", "within.cpk", "overall.ppk", INDEX_DIGITS},
        {"Cpm", nullptr, nullptr, "overall.cpm", INDEX_DIGITS},
        {"ppm &lt; LSL", "headline.ppm.below", "within.ppm.below", "overall.ppm.below",
         INDEX_DIGITS},
        {"ppm &gt; USL", "headline.ppm.above", "within.ppm.above", "overall.ppm.above",
         INDEX_DIGITS},
        {"ppm, total", "headline.ppm.total", "within.ppm.total", "overall.ppm.total", INDEX_DIGITS},
    };
    for (const Row &r : rows) {
        // paths + 1 skips the fit, so that two cells stand under two headings; with a leading fit
        // all three are passed and the first is marked.
        const char *paths[3] = {r.fit, r.within, r.overall};
        if (leading)
            put_cells(o, file, r.label, paths, 3, r.digits, true, "lead");
        else
            put_cells(o, file, r.label, paths + 1, 2, r.digits, true, nullptr);
    }
    *o += "</table>\n";
    std::string method = html_doc_string(file, "within.method");
    *o += "<p class=\"caption\">Sigma within: ";
    *o += within_words(method);
    double nu;
    // The degrees of freedom are named only when the object has them as a number; the sentence
    // reads on without them.
    if (html_doc_number(file, "within.nu", &nu)) {
        *o += " (&#957; = ";
        html_doc_figure(o, file, "within.nu", "span");
        *o += ")";
    }
    *o += "; overall: s, n &#8722; 1; ppm: expected parts per million.</p>\n";
    put_interval_note(o, file);
}

// The normal model and the three fits side by side, the fit the page shows marked.
static void
put_fits(std::string *o, const ShellJson *file)
{
    const ShellJson *nn = html_doc_at(file, "nonnormal");
    if (nn == nullptr || !nn->is_object()) return;
    const char *const fits[] = {"lognormal", "weibull", "boxcox"};
    // Marks one column in the heading, the parameters and the last row. The rows of figures
    // between go without the mark, as put_cells can give a class only to its first cell, which
    // here is the normal model's.
    std::string shown = html_dist_fit(file);
    *o += "<table class=\"fits\"><caption>The normal model and the fits</caption>\n"
          "<thead><tr><th>Model</th><th class=\"col\">normal</th>";
    for (const char *f : fits)
        html_doc_put(o, "<th class=\"col%s\">%s</th>", shown == f ? " lead" : "",
                     html_dist_fit_word(f));
    *o += "</tr></thead>\n";
    // fit ties a parameter to its column and must be spelled as in the loop below.
    struct Param {
        const char *fit, *path, *name;
    };
    const Param params[] = {
        {"lognormal", "nonnormal.lognormal.meanlog", "&#956;<sub>ln</sub>"},
        {"lognormal", "nonnormal.lognormal.sdlog", "&#963;<sub>ln</sub>"},
        {"weibull", "nonnormal.weibull.shape", "shape"},
        {"weibull", "nonnormal.weibull.scale", "scale"},
        {"boxcox", "nonnormal.boxcox.lambda", "&#955;"},
    };
    *o += "<tr><th>Parameters</th>";
    for (const char *f : {"normal", "lognormal", "weibull", "boxcox"}) {
        html_doc_put(o, "<td class=\"params%s\">", shown == f ? " lead" : "");
        // The normal model's mean and deviation already stand in the Sample table, so the cell
        // points there.
        if (std::strcmp(f, "normal") == 0) *o += "in Sample";
        bool first = true;
        for (const Param &p : params) {
            // Each column takes only its own parameters. first changes only once one is written,
            // so a missing parameter leaves no blank line at the top of the cell.
            if (std::strcmp(p.fit, f) != 0 || !has(file, p.path)) continue;
            html_doc_put(o, "%s%s ", first ? "" : "<br>", p.name);
            html_doc_figure_digits(o, file, p.path, "span", 4);
            first = false;
        }
        *o += "</td>";
    }
    *o += "</tr>\n";
    // normal is a whole path, key only a tail added to each fit: "a2" becomes
    // "nonnormal.weibull.a2". The two can differ in name for one row, as a2_star and a2_modified
    // do.
    struct Row {
        const char *label, *normal, *key;
    };
    const Row rows[] = {
        {"A&#178;", "details.sample.anderson_darling.a2", "a2"},
        {"A&#178; adjusted", "details.sample.anderson_darling.a2_star", "a2_modified"},
        {"5 % point", nullptr, "a2_critical"},
        {"Normality p", "details.sample.anderson_darling.p", "p"},
        {"Pp", "overall.pp", "pp"},
        {"Ppk", "overall.ppk", "ppk"},
        {"ppm", "overall.ppm.total", "ppm.total"},
    };
    for (const Row &r : rows) {
        std::string p[3];
        // The normal model's path comes first and the loop fills the other three. p owns the
        // strings that paths points into, so both must live until put_cells returns.
        const char *paths[4] = {r.normal};
        for (int k = 0; k < 3; k++) {
            p[k] = std::string("nonnormal.") + fits[k] + "." + r.key;
            paths[k + 1] = p[k].c_str();
        }
        put_cells(o, file, r.label, paths, 4, INDEX_DIGITS, false, nullptr);
    }
    // Yes and no under the figures they judge, right as those.
    *o += "<tr><th>Accepted</th><td>";
    double p;
    // The normal model is judged here by its p, where the fits bring their own accepted flag. A p
    // equal to the limit is a yes; without a p the cell stays empty.
    if (html_doc_number(file, "details.sample.anderson_darling.p", &p))
        *o += p >= FIGURES_NORMAL_DOUBT ? "yes" : "no";
    *o += "</td>";
    // Why a fit is not accepted, gathered by reason for the caption: "lognormal and
    // Weibull: its own test rejects it".
    std::vector<std::string> whys, who;
    for (const char *f : fits) {
        std::string base = std::string("nonnormal.") + f;
        const ShellJson *a = html_doc_at(file, (base + ".accepted").c_str());
        std::string why = html_doc_string(file, (base + ".why").c_str());
        html_doc_put(o, "<td%s>", shown == f ? " class=\"lead\"" : "");
        // A flag that is missing or not a boolean leaves the cell empty, which is not the same as
        // "no".
        if (a != nullptr && a->is_boolean())
            html_doc_put(o, "<span data-key=\"%s.accepted\">%s</span>", base.c_str(),
                         a->get<bool>() ? "yes" : "no");
        *o += "</td>";
        // A fit without a reason adds nothing to the caption.
        if (why.empty()) continue;
        size_t k = 0;
        while (k < whys.size() && whys[k] != why)
            k++;
        // whys and who grow together, so entry k of who names the fits that entry k of whys speaks
        // of. If the lognormal and the Weibull give the same text, the second joins the first with
        // "and" and no new entry is made.
        if (k == whys.size()) {
            whys.push_back(why);
            who.push_back(html_dist_fit_word(f));
        } else {
            who[k] += std::string(" and ") + html_dist_fit_word(f);
        }
    }
    *o += "</tr>\n</table>\n<p class=\"caption\">";
    for (size_t k = 0; k < whys.size(); k++) {
        // Ends in "; " because the fixed sentence on the tests follows in the same paragraph. The
        // line holds at least the separators, so its first character exists.
        std::string line = who[k] + ": " + whys[k] + "; ";
        // The cast keeps bytes above 127 from reaching toupper as negative numbers, which it does
        // not accept.
        line[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(line[0])));
        html_doc_text(o, line);
    }
    *o += "normality p of x, ln x and the Box-Cox y; Weibull: A&#178; (1 + 0.2/&#8730;n) "
          "against its 5 % point for an estimated shape and scale.</p>\n";
}

// ==== Notes ====

// A figure's key in the words the page uses for it; nullptr for the worksheet's figures,
// which the page does not show.
static std::string
key_words(const std::string &key)
{
    // An empty result means that the notes name no figure for this key. The fits' keys are among
    // these, but put_notes still records them through Missing::fits.
    if (key.rfind("indices.", 0) == 0 || key.rfind("bound", 0) == 0 ||
        key.rfind("details.worksheet", 0) == 0 || key.rfind("nonnormal.", 0) == 0)
        return "";
    // Matched against the end of the key, and the first match wins. ".cp" does not catch
    // "within.cpk", since the key has to end there. Several endings share their words, as a2 and p
    // both give "normality test", and put_notes then lists them once.
    static const char *const ends[][2] = {
        {"ppm.below", "expected ppm below the LSL"},
        {"ppm.above", "expected ppm above the USL"},
        {"ppm.total", "expected ppm"},
        {"observed.below", "observed count below the LSL"},
        {"observed.below_ppm", "observed count below the LSL"},
        {"observed.above", "observed count above the USL"},
        {"observed.above_ppm", "observed count above the USL"},
        {"anderson_darling.a2", "normality test"},
        {"anderson_darling.a2_star", "normality test"},
        {"anderson_darling.p", "normality test"},
        {".skewness", "skewness"},
        {".kurtosis", "kurtosis"},
        {".median", "median"},
        {".cpm", "Cpm"},
        {".cp", "Cp"},
        {".cpl", "CPL"},
        {".cpu", "CPU"},
        {".cpk", "Cpk"},
        {".pp", "Pp"},
        {".ppl", "PPL"},
        {".ppu", "PPU"},
        {".ppk", "Ppk"},
        {".sigma", "sigma"},
        {"_ci", "interval"},
    };
    for (const auto &e : ends) {
        size_t len = std::strlen(e[0]);
        // The size is tested first because the unsigned subtraction would wrap for a key shorter
        // than the ending.
        if (key.size() >= len && key.compare(key.size() - len, len, e[0]) == 0) return e[1];
    }
    size_t dot = key.rfind('.');
    // A key without an entry is shown by its last part with blanks for underscores:
    // "limits.lower_bound" reads "lower bound".
    std::string last = dot == std::string::npos ? key : key.substr(dot + 1);
    for (char &c : last)
        if (c == '_') c = ' ';
    return last;
}

// Whether s is a list of the object's keys ("within.cp, overall.pp"), as the remarks of
// missing figures begin.
static bool
is_key_list(const std::string &s)
{
    if (s.empty()) return false;
    // A dot is required, or an ordinary remark that begins with a lower-case word and a colon
    // would pass for a list of keys.
    bool dotted = false;
    for (char c : s) {
        if (c == '.') dotted = true;
        // One capital or other sign makes it prose: "within.cpk" passes, "Ppk" does not. The casts
        // keep negative chars out of the character tests.
        if (!(std::islower(static_cast<unsigned char>(c)) ||
              std::isdigit(static_cast<unsigned char>(c)) || c == '_' || c == '.' || c == ',' ||
              c == ' '))
            return false;
    }
    return dotted;
}

namespace {
// Missing figures of one reason, in the page's words.
struct Missing {
    std::string reason;
    // Each wording once, in the order first met.
    std::vector<std::string> words;
    bool fits; // the fits' figures are missing too
};
} // namespace

// The file's remarks in plain words: its name and the program's name left off, the
// figures a remark lists by key named as the page names them and gathered by reason, and
// the remarks about the worksheet's figures (not on this page) left out.
static void
put_notes(std::string *o, const ShellJson *file)
{
    std::vector<std::string> lines;
    std::vector<Missing> missing;
    const ShellJson *lsl = html_doc_at(file, "limits.lsl"), *usl = html_doc_at(file, "limits.usl");
    // One side must be null and the other not. If either key is absent altogether, the study is
    // not called one-sided.
    bool one_sided = lsl != nullptr && usl != nullptr && (lsl->is_null() != usl->is_null());
    if (one_sided)
        lines.push_back(std::string("One-sided (only ") +
                        (lsl->is_null() ? "an upper" : "a lower") +
                        " limit): Cp and Pp need both limits, and Cpk is " +
                        (lsl->is_null() ? "CPU, Ppk is PPU." : "CPL, Ppk is PPL."));
    const ShellJson *w = html_doc_at(file, "warnings");
    // Has to match the start of the warnings letter for letter; a line that begins otherwise is
    // kept whole.
    std::string prefix = "zorvik: " + html_doc_string(file, "file") + ": ";
    if (w != nullptr && w->is_array())
        for (const ShellJson &line : *w) {
            if (!line.is_string()) continue;
            std::string s = line.get<std::string>();
            // rfind with position 0 looks at the start only, so the same words later in the line
            // are left alone.
            if (s.rfind(prefix, 0) == 0) s = s.substr(prefix.size());
            // This test and the next go by the remark's wording, so rewording the warning where it
            // is made would let it through.
            if (s.find("as the worksheet does") != std::string::npos) continue;
            // The line added above already says this. When the study does not count as one-sided
            // here, the remark is kept.
            if (one_sided &&
                (s.rfind("only an upper limit", 0) == 0 || s.rfind("only a lower limit", 0) == 0))
                continue;
            // The first ": " parts the keys from the reason: "within.cpk, overall.ppk: no spread"
            // gives two keys and "no spread". Later colons stay in the reason, and a line whose
            // start is not a key list is kept as it is.
            size_t colon = s.find(": ");
            if (colon != std::string::npos && is_key_list(s.substr(0, colon))) {
                std::string reason = s.substr(colon + 2);
                Missing *m = nullptr;
                // Remarks with the same reason gather in one entry, and the entries stay in the
                // order their reasons first came.
                for (Missing &x : missing)
                    if (x.reason == reason) m = &x;
                if (m == nullptr) {
                    missing.push_back({reason, {}, false});
                    // Points into the vector, so it holds only until the next push_back; it is not
                    // used beyond this remark.
                    m = &missing.back();
                }
                std::string keys = s.substr(0, colon);
                for (size_t at = 0; at < keys.size();) {
                    // At the last key end is npos: substr then takes the rest of the text, and at
                    // moves to the end of keys, which stops the loop.
                    size_t end = keys.find(", ", at);
                    std::string key = keys.substr(at, end - at);
                    // A fit's key sets only this flag, as key_words has no wording for it.
                    if (key.rfind("nonnormal.", 0) == 0) m->fits = true;
                    std::string word = key_words(key);
                    if (!word.empty() &&
                        std::find(m->words.begin(), m->words.end(), word) == m->words.end())
                        m->words.push_back(word);
                    at = end == std::string::npos ? keys.size() : end + 2;
                }
                continue;
            }
            lines.push_back(s);
        }
    for (const Missing &m : missing) {
        // Neither words nor fits: the remark listed only figures this page does not show, so it is
        // dropped with its reason.
        if (m.words.empty() && !m.fits) continue;
        std::string s = m.reason + ": ";
        if (m.words.empty()) s += "the fits' figures that need it are left out";
        for (size_t k = 0; k < m.words.size(); k++) {
            // Builds "no Cp, Cpk or Ppk" from three words and "no Cp or Cpk" from two; "no" stands
            // only before the first.
            if (k > 0) s += k + 1 == m.words.size() ? " or " : ", ";
            s += (k == 0 ? "no " : "") + m.words[k];
        }
        // Said only beside named figures; a group with nothing but fits' keys got its own sentence
        // above.
        if (!m.words.empty() && m.fits) s += ", for the normal model and the fits";
        s[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(s[0])));
        lines.push_back(s + ".");
    }
    // Tested after the filtering, since a file with warnings can still end up with nothing to
    // show.
    if (lines.empty()) return;
    *o += "<div class=\"notes\"><h2>Notes</h2><ul>\n";
    for (const std::string &s : lines) {
        *o += "<li>";
        html_doc_text(o, s);
        *o += "</li>\n";
    }
    *o += "</ul></div>\n";
}

// ==== The page of a file ====

void
shell_html_page(const ShellJson *file, std::span<const double> values, time_t when,
                std::string *pages_io)
{
    std::string *o = pages_io;
    // Each page has a block of eight ids: the first takes 8 to 15, the second 16 to 23. The
    // pictures start at offsets 0, 2, 4 and 6 within it, and the subgroup chart also uses 7, so a
    // picture that needs more ids needs a wider block.
    int id = ++page_serial * 8;
    *o += "<section class=\"page\">\n";
    put_heading(o, file, when);
    double n = 0.0;
    // A file without at least one observation gets only its heading and notes; the tables and
    // pictures are not called for it.
    if (html_doc_number(file, "n", &n) && n >= 1) {
        put_headline(o, file);
        *o += "<div class=\"figures\">\n<div>";
        put_capability(o, file);
        *o += "</div>\n<div>";
        put_sample(o, file);
        put_observed(o, file);
        *o += "</div>\n<div>";
        put_fits(o, file);
        *o += "</div>\n</div>\n<div class=\"pictures\">\n";
        *o += "<div class=\"pair\"><div>";
        html_dist_histogram(o, file, values, id);
        *o += "</div><div>";
        html_dist_probability(o, file, values, id + 2);
        *o += "</div></div>\n";
        const ShellJson *sub = html_doc_at(file, "subgroups");
        // A page has one control chart: that of the single values, or the X-bar chart when the
        // object has subgroups.
        if (sub == nullptr || !sub->is_object()) {
            *o += "<div class=\"wide\">"; // on a phone the chart scrolls sideways, readable
            html_chart_picture(o, file, values, id + 4);
            *o += "</div>\n";
        } else {
            *o += "<div class=\"wide\">";
            html_subgroup_chart(o, file, values, id + 6);
            *o += "</div>\n";
        }
        // The price beside the tests while their table is short; else beneath it, beside
        // the notes.
        const ShellJson *fired = html_doc_at(file, "chart.tests");
        // A missing list is not short: the price then goes beneath, as it does with four tests or
        // more.
        bool beside = fired != nullptr && fired->is_array() && fired->size() <= 3;
        *o += "</div>\n<div class=\"stability\">\n<div>";
        html_chart_tests(o, file);
        *o += "</div>\n";
        // Both branches close the stability grid. In the second it holds the tests alone, and the
        // :only-child rule of STYLE then stretches them over both columns.
        if (beside) {
            *o += "<div>";
            html_chart_price(o, file);
            *o += "</div>\n</div>\n";
            put_notes(o, file);
        } else {
            *o += "</div>\n<div class=\"foot\">\n<div>";
            html_chart_price(o, file);
            *o += "</div>\n<div>";
            put_notes(o, file);
            *o += "</div>\n</div>\n";
        }
    } else {
        put_notes(o, file);
    }
    *o += "</section>\n";
}

// Printed, each file fills one portrait sheet of A4 or Letter: the content is sized for
// the smaller of each side (A4's width less margins is 190 mm; Letter's height 259 mm).
// On a screen the page's content is as wide as printed (190 mm); on a narrow screen the
// tables stack and the page takes the screen's width.
static const char STYLE[] = R"(
:root { color-scheme: light; }
body { font-family: sans-serif; font-size: 10pt; color: #111; background: #e8e8e8; margin: 0; }
section.page { background: #fff; max-width: 206mm; margin: 8mm auto; padding: 6mm 8mm;
  box-sizing: border-box; box-shadow: 0 0 3mm #999; }
header h1 { font-size: 14pt; margin: 0 0 1mm 0; overflow-wrap: anywhere; }
h1 .column { font-weight: normal; }
.meta { margin: 0 0 2mm 0; color: #333; overflow-wrap: anywhere; }
h2 { font-size: 8.5pt; margin: 1mm 0 0.2mm 0; }
.headline { border-left: 1.2mm solid #246; padding: 0.3mm 0 0.3mm 2.5mm; margin: 0 0 2mm 0; }
.headline p { margin: 0.1mm 0; overflow-wrap: anywhere; line-height: 1.15; }
.headline .lead { font-size: 10pt; }
.headline .suggestion, .headline .rounding { font-size: 8.5pt; }
.rejected { color: #a33a00; }
.verdict { font-weight: bold; font-size: 8.5pt; }
.stability { display: grid; grid-template-columns: 1.25fr 1fr; gap: 3mm; align-items: start; }
.stability > div:only-child { grid-column: 1 / -1; }
.foot { display: grid; grid-template-columns: 1fr 1fr; gap: 3mm; align-items: start; }
.pair { display: grid; grid-template-columns: 1fr 1fr; gap: 3mm; align-items: start; }
.figures { display: grid; grid-template-columns: 1.4fr 0.8fr 1.7fr; gap: 3mm; align-items: start; }
table { border-collapse: collapse; font-size: 8pt; width: 100%; }
caption { text-align: left; font-weight: bold; padding-bottom: 0.5mm; }
th { text-align: left; font-weight: normal; color: #333; padding: 0.2mm 1mm 0.2mm 0;
  vertical-align: top; }
thead th { font-style: italic; border-bottom: 0.3mm solid #888; white-space: nowrap; }
th.col, th.num { text-align: right; }
thead th.rejected { text-align: right; font-style: normal; font-size: 6.5pt; white-space: normal; }
td { text-align: right; padding: 0.2mm 0 0.2mm 1.5mm; font-variant-numeric: tabular-nums;
  white-space: nowrap; vertical-align: top; }
td.words, td.obs, td.test { text-align: left; white-space: normal; overflow-wrap: anywhere; }
td.obs { font-size: 7.5pt; }
table.tests td.words { white-space: nowrap; }
table.tests td, table.tests th { font-size: 7.5pt; padding-top: 0; padding-bottom: 0; }
td.lead, th.lead { background: #e9f0f7; }
td.lead { font-weight: bold; }
td.params { font-size: 7pt; white-space: normal; }
table.observed th, table.capability th:first-child { white-space: nowrap; }
table.fits { font-size: 7.5pt; }
.figures > div, .stability > div, .pair > div, .foot > div { min-width: 0; }
.ci { display: block; font-size: 6.5pt; color: #555; font-weight: normal; white-space: normal; }
tr { border-bottom: 0.2mm solid #ddd; }
table.observed { margin-top: 1.5mm; }
svg { display: block; width: 100%; height: auto; margin-top: 1.5mm; }
svg text { font-family: sans-serif; font-size: 9px; fill: #222; }
svg .tick { font-size: 8px; fill: #444; }
svg .grid { stroke: #e4e4e4; stroke-width: 0.6; }
svg .frame { fill: none; stroke: #666; stroke-width: 0.8; }
svg .bar { fill: #9db8d9; stroke: #4a6f99; stroke-width: 0.5; }
svg .curve { fill: none; stroke: #123; stroke-width: 1.4; }
svg .curve.within { stroke: #123; stroke-dasharray: 5 3; }
svg .curve.fit { stroke: #b35900; stroke-width: 1.6; stroke-dasharray: 1.5 2; }
svg .key { font-size: 8.5px; }
svg .limit { stroke: #c00; stroke-width: 1.2; stroke-dasharray: 4 2; }
svg .limit.target { stroke: #080; }
svg .limit.bound { stroke: #666; }
svg .label.lsl, svg .label.usl { fill: #c00; }
svg .label.target { fill: #080; }
svg .cl { stroke: #555; stroke-width: 0.8; stroke-dasharray: 3 2; }
svg .cl.center, svg .cl.mr_center { stroke: #080; stroke-dasharray: none; }
svg .cl.ucl, svg .cl.lcl, svg .cl.mr_ucl { stroke: #c00; }
svg .cllabel { font-size: 8px; }
svg .steps { fill: none; }
svg .series { fill: none; stroke: #246; stroke-width: 0.8; }
svg .flag { fill: #d00; stroke: #fff; stroke-width: 0.6; }
svg .fitline { fill: none; stroke: #b35900; stroke-width: 1; }
svg .pt { fill: #246; fill-opacity: 0.75; }
svg .pt.fit { fill: #b35900; }
svg .paneltitle { font-size: 9px; font-weight: bold; }
svg .axis { font-size: 9px; fill: #444; }
.caption { font-size: 7.5pt; color: #444; margin: 0.4mm 0 0 0; }
table.tests, table.price { margin-top: 1.5mm; }
.notes { font-size: 7pt; color: #555; }
.notes ul { margin: 0; padding-left: 5mm; }
@page { size: portrait; margin: 10mm; }
@media print {
  body { background: #fff; }
  section.page { max-width: none; margin: 0; padding: 0; box-shadow: none;
    break-after: page; break-inside: avoid; }
  section.page:last-child { break-after: auto; }
  header h1 { font-size: 13pt; }
  .meta { margin-bottom: 1.5mm; }
  svg.chart { width: 86%; margin-left: auto; margin-right: auto; }
  svg.chart.xbar { width: 72%; } /* the taller X-bar picture */
  table.tests.long td, table.tests.long th { font-size: 6.5pt; line-height: 1.1; }
  table.tests.long td.words { white-space: normal; width: 34mm; }
  section.page:has(table.tests.long) svg.chart { width: 72%; }
  section.page:has(table.tests.long) .pair svg { width: 78%; margin-left: auto; margin-right: auto; }
  section.page:has(table.tests.long) svg.chart.xbar { width: 66%; }
  section.page:has(table.tests.long):has(svg.xbar) { zoom: 0.94; }
}
@media screen and (max-width: 640px) {
  body { background: #fff; }
  section.page { margin: 0; padding: 3mm; box-shadow: none; border-bottom: 1mm solid #ccc; }
  .figures, .pair, .stability, .foot { grid-template-columns: 1fr; }
  table { font-size: 9pt; }
  .wide { overflow-x: auto; }
  .wide svg { min-width: 640px; }
  .wide .caption { position: sticky; left: 0; max-width: calc(100vw - 6mm); }
}
)";

// Comes after every shell_html_page call for the document. A page built after it would start again
// at the first ids, so it belongs to the next document. The style is written into the head, so the
// report needs no second file.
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

// The time given in SOURCE_DATE_EPOCH, in seconds since 1970, or else the clock's. With the
// variable set, two runs over the same data can carry the same date.
time_t
shell_html_date()
{
    const char *epoch = std::getenv("SOURCE_DATE_EPOCH");
    if (epoch != nullptr && *epoch != '\0') {
        char *end;
        // strtoll sets errno on overflow but does not clear it on success, so an older error would
        // otherwise be taken for one of this call.
        errno = 0;
        long long t = std::strtoll(epoch, &end, 10);
        // The whole text must be a number from 0 up: "12x" stops at the x and "-5" is negative, so
        // both fall back to the clock without a message.
        if (*end == '\0' && errno == 0 && t >= 0) return static_cast<time_t>(t);
    }
    return std::time(nullptr);
}
