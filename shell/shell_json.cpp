// The JSON objects of the command line's reports, built with nlohmann-json. Numbers go out
// in the shortest form that reads back to the same double; a figure that does not exist
// (NaN, an overflow) goes out as null. Invalid UTF-8 in a file name is replaced, not fatal.
#define JSON_NOEXCEPTION
#include "shell/shell_json.h"

#include <cmath>
#include <nlohmann/json.hpp>
#include <string>

#include "report/chart_text.h"
#include "report/nonnormal_text.h"
#include "shell/shell_csv.h"
#include "shell/shell_html.h"
#include "shell/shell_json_sub.h"
#include "shell/shell_labels.h"

using Json = nlohmann::ordered_json; // the keys in the order the manual lists them

// Starts as an empty array rather than null, so a run that took in no file still writes []. The
// writers put it back to an empty array, which makes a second write start afresh.
static Json files = Json::array(); // the objects of the files done
// Filled in steps by the functions below, from shell_json_file to shell_json_conclusion, then
// moved into files by finish_current. What is added after that move belongs to the next file.
static Json current;               // the object of the file being read, or null
// The functions that fill or draw current test this first, so a call made before the first file or
// after a write changes nothing.
static bool has_current;           // current belongs to a file
// Grows while the files are read, since a page is drawn from current before it is moved away. The
// document around the pages is made at the end.
static std::string html_pages;     // --format html: the pages of the files done

static void
finish_current()
{
    // Calling this twice in a row is harmless: the flag is down after the first call, so no object
    // is added again. The reset below gives the moved-from value a definite state.
    if (has_current) files.push_back(std::move(current));
    current = Json();
    has_current = false;
}

// Opens the object of a new file and closes the one before. It lays down the keys first, because
// an ordered object keeps a key where it was first inserted: later assignments fill the values
// without moving them. A file that yields no figures thus still shows n as 0 and the rest as null.
void
shell_json_file(const char *name, const CliOptions *opt)
{
    finish_current();
    current = Json::object();
    current["file"] = name;
    current["column"] = nullptr;
    current["n"] = 0;
    for (const char *key : {"mean", "sd", "sd_n1", "min", "max", "limits", "indices", "subgroups",
                            "within", "overall", "chart", "nonnormal", "headline", "resolution"})
        current[key] = nullptr;
    // The optional keys go in only when their option asks for them. For histogram and labels the
    // presence of the key is also the later test of whether to fill it.
    if (opt->with_alpha) current["bound"] = nullptr;
    if (opt->histogram) current["histogram"] = nullptr;
    if (opt->details) current["details"] = nullptr;
    if (opt->label > 0 || opt->label_name != nullptr) current["labels"] = nullptr;
    current["warnings"] = Json::array();
    has_current = true;
}

void
shell_json_read(const char *column)
{
    // Without an open file there is no object to fill. A null column leaves the null set at the
    // start.
    if (!has_current) return;
    if (column != nullptr) current["column"] = column;
    // The key stays null when labels were asked for but none were read.
    if (!current.contains("labels") || shell_labels_count() == 0) return;
    Json labels = Json::array();
    for (long i = 0; i < shell_labels_count(); i++)
        labels.push_back(shell_labels_at(i));
    current["labels"] = std::move(labels);
}

void
shell_json_warning(const char *line)
{
    // Lines are kept in the order they come, repeats included.
    if (has_current) current["warnings"].push_back(line);
}

// A figure, or null where its status says it is missing.
static Json
figure(int status, double v)
{
    // A value whose status is good but which is infinite or NaN stays a number in the object and
    // turns into null when the text is dumped.
    return status == FIGURE_OK ? Json(v) : Json(nullptr);
}

// One status governs the three figures, so they are given or null together. study_ppm below
// differs in this.
static Json
ppm(const PpmFigures *p)
{
    // The library reads a braced list as an object when every element is a pair that starts with a
    // string. An element of another shape would turn the whole list into an array.
    return {{"below", figure(p->status, p->below)},
            {"above", figure(p->status, p->above)},
            {"total", figure(p->status, p->total)}};
}

// A sample's ppm of one side, null where that limit is missing.
static Json
side_ppm(int limit_status, const PpmFigures *p, double below_or_above)
{
    // Two things must hold: the limit exists and the ppm were computed. With a USL alone, below is
    // null while above is a number.
    return limit_status == FIGURE_OK ? figure(p->status, below_or_above) : Json(nullptr);
}

// The further figures under names of their own: the sample's, then the worksheet's for
// its inputs (the limits in force, the mean and deviation rounded and repaired), null
// for a one-sided specification (w nullptr).
static Json
details(const SampleFigures *s, const SheetFigures *w)
{
    // A missing limit gives null, not 0, for the observed counts: 0 means that the limit exists
    // and no value lies beyond it.
    const bool lo = s->lsl_status == FIGURE_OK, hi = s->usl_status == FIGURE_OK;
    Json sample = {
        {"median", s->median},
        {"skewness", figure(s->shape_status, s->skewness)},
        {"kurtosis", figure(s->shape_status, s->kurtosis)},
        {"anderson_darling",
         {{"a2", figure(s->ad_status, s->ad_a2)},
          {"a2_star", figure(s->ad_status, s->ad_a2_star)},
          {"p", figure(s->ad_status, s->ad_p)}}},
        {"observed",
         {{"below", lo ? Json(s->below_count) : Json(nullptr)},
          {"above", hi ? Json(s->above_count) : Json(nullptr)},
          {"below_ppm", lo ? Json(s->below_ppm) : Json(nullptr)},
          {"above_ppm", hi ? Json(s->above_ppm) : Json(nullptr)}}},
        {"normal_ppm",
         {{"below", side_ppm(s->lsl_status, &s->ppm, s->ppm.below)},
          {"above", side_ppm(s->usl_status, &s->ppm, s->ppm.above)},
          {"total", figure(s->ppm.status, s->ppm.total)}}},
    };
    // Both keys are present in either case, so a reader can tell a missing worksheet by its null.
    if (w == nullptr) return {{"sample", std::move(sample)}, {"worksheet", nullptr}};
    Json sheet = {
        {"mean", w->process.mean},
        {"sd", w->process.sigma},
        {"n", w->process.n},
        {"alpha", w->alpha},
        {"normal_ppm", ppm(&w->ppm)},
        {"cp_lower", w->cp_lower},
        {"cpk_lower", w->cpk_lower},
        {"cpm_lower", w->cpm_lower},
        {"confidence", figure(w->confidence_status, w->confidence)},
        {"tested", w->tested},
        {"below_tested", figure(w->tail_status, w->tail_below)},
    };
    return {{"sample", std::move(sample)}, {"worksheet", std::move(sheet)}};
}

static Json
study_figure(const StudyFigure *x)
{
    return figure(x->status, x->value);
}

// Each of the three carries its own status, so one side can be null while the other and the total
// are numbers.
static Json
study_ppm(const StudySigma *s)
{
    return {{"below", study_figure(&s->ppm_below)},
            {"above", study_figure(&s->ppm_above)},
            {"total", study_figure(&s->ppm_total)}};
}

// A chart figure, null when the chart has none (NaN).
static Json
chart_figure(double v)
{
    // Tested here so that the object itself holds null for a NaN, whatever later reads it, and not
    // just the dumped text.
    return std::isnan(v) ? Json(nullptr) : Json(v);
}

// The chart's key: its lines, the chosen tests that fired with every point, the chosen
// set, where the limits come from, the verdict and the price.
static Json
shell_json_chart(const ShellStudy *st)
{
    const Chart *c = &st->chart;
    // Keeps two cases apart: an empty list means that the chart exists and no chosen test fired,
    // null that there was no chart to test. A sigma of zero counts as the first case, with no
    // points.
    const bool has_tests = c->status == FIGURE_OK || c->status == FIGURE_SIGMA_ZERO;
    Json tests = has_tests ? Json::array() : Json(nullptr);
    // The chosen set can hold the tests 1 to CHART_TESTS and mr, hence one slot more than
    // CHART_TESTS.
    ChartFired fired[CHART_TESTS + 1];
    // The array is filled only for a chart with status FIGURE_OK. Otherwise the count of 0 keeps
    // the loop from reading it uninitialised.
    const int count = c->status == FIGURE_OK ? chart_fired_chosen(c, st->tests, fired) : 0;
    for (int k = 0; k < count; k++) {
        const ChartFired *t = &fired[k];
        // The file's rows count from 1; the chart's own numbers from 0.
        Json points = Json::array();
        // The chart's points 0, 4 and 9 go out as 1, 5 and 10. For subgroups the number is that of
        // the subgroup, not of a value.
        for (int i = 0; i < t->count; i++)
            points.push_back(t->points[i] + 1);
        Json entry = {{"test", t->test},
                      {"chart", chart_name(c, t->chart)},
                      {"points", std::move(points)}};
        if (shell_labels_count() > 0) {
            // Runs parallel to points: entry i names point i.
            Json labels = Json::array();
            // The lookup uses the chart's own number, before 1 is added. On an individuals chart
            // point 7 takes label 7; with subgroups that start at values 0, 5 and 10, point 2
            // takes label 10.
            for (int i = 0; i < t->count; i++) {
                // A subgroup is named by its first value's label.
                const int at = c->kind == CHART_KIND_IMR ? t->points[i]
                                                         : st->sub.groups.start[t->points[i]];
                const char *label = shell_labels_at(at);
                // An empty string holds the place of a missing label, since leaving it out would
                // shift the later labels against their points.
                labels.push_back(label != nullptr ? label : "");
            }
            entry["labels"] = std::move(labels);
        }
        tests.push_back(std::move(entry));
    }
    Json chosen = Json::array();
    // Test k sits in bit k - 1: a set of 5 (binary 101) gives "1" and "3". They are strings so
    // that "mr" can stand in the same list.
    for (int k = 1; k <= CHART_TESTS; k++)
        if (st->tests & (1u << (k - 1))) chosen.push_back(std::to_string(k));
    if (st->tests & CHART_MR_BIT) chosen.push_back("mr");
    char verdict[256];
    chart_text_verdict(c, st->tests, &st->price, verdict, sizeof verdict);
    Json chart = {{"center", chart_figure(c->center)},
                  {"ucl", chart_figure(c->ucl)},
                  {"lcl", chart_figure(c->lcl)},
                  {"mr_center", chart_figure(c->mr_bar)},
                  {"mr_ucl", chart_figure(c->mr_ucl)},
                  {"tests", std::move(tests)},
                  {"tests_chosen", std::move(chosen)},
                  {"verdict", verdict},
                  {"limits_from", st->known ? "historical" : "data"}};
    // This key exists only for historical limits; with limits from the data it is absent, not
    // null.
    if (st->known) chart["historical"] = {{"mean", st->known_mean}, {"sigma", st->known_sigma}};
    const ChartPrice *p = &st->price;
    // Both conditions are needed: a price with no replications behind it has no probabilities to
    // show and goes out as null.
    if (p->status == FIGURE_OK && p->replications > 0) {
        Json power = Json::array();
        for (int j = 0; j < PRICE_SHIFTS; j++)
            power.push_back({{"shift", p->shift[j]}, {"probability", p->power[j]}});
        // The two far figures can be NaN and pass through chart_figure. The count under seen is
        // taken over the same chosen tests as the fired list.
        chart["price"] = {{"replications", p->replications},
                          {"false_alarm", p->false_alarm},
                          {"p", p->p},
                          {"p_se", p->p_se},
                          {"far", chart_figure(p->far)},
                          {"p_far", chart_figure(p->p_far)},
                          {"power", std::move(power)},
                          {"se", p->se},
                          {"method", p->method},
                          {"seen", chart_count_chosen(c, st->tests)}};
    } else {
        chart["price"] = nullptr;
    }
    return chart;
}

// The keys within, overall and chart of the study: its figures, null where a figure does
// not exist (shell_study_nulls says why).
static void
shell_json_study(const ShellStudy *st)
{
    const StudyFigures *f = &st->figures;
    const StudySigma *w = &f->within, *o = &f->overall;
    current["within"] = {{"sigma", study_figure(&w->sigma)},
                         {"mr_bar", study_figure(&f->mr_bar)},
                         {"cp", study_figure(&w->cp)},
                         {"cpl", study_figure(&w->cpl)},
                         {"cpu", study_figure(&w->cpu)},
                         {"cpk", study_figure(&w->cpk)},
                         {"ppm", study_ppm(w)}};
    // The same struct serves both sigmas, so the overall cp, cpl, cpu and cpk are renamed to pp,
    // ppl, ppu and ppk here. The cpm comes from the study itself, not from that struct.
    current["overall"] = {{"sigma", study_figure(&o->sigma)},
                          {"pp", study_figure(&o->cp)},
                          {"ppl", study_figure(&o->cpl)},
                          {"ppu", study_figure(&o->cpu)},
                          {"ppk", study_figure(&o->cpk)},
                          {"cpm", study_figure(&f->cpm)},
                          {"ppm", study_ppm(o)}};
    current["chart"] = shell_json_chart(st);
    // Called last and given the object itself, so it finds within, overall and chart already set.
    shell_json_sub(st, &current);
}

void
shell_json_figures(const ShellFigures *f)
{
    // A file without a sample keeps the n of 0 and the nulls it was opened with. When there is a
    // sample, the study must be there too, as it is read below without a test.
    if (!has_current || f->sample == nullptr) return;
    const SampleSummary *s = f->sample;
    current["n"] = s->n;
    current["mean"] = s->mean;
    if (s->n > 1) { // one value has no deviation, as its listing shows none
        current["sd"] = s->sd;
        current["sd_n1"] = f->sd_n1;
    }
    current["min"] = s->min;
    current["max"] = s->max;
    const Process *p = f->process;
    const ShellStudy *st = f->study;
    // For a one-sided specification neither process nor indices is read, and the indices key stays
    // null. In the other branch both pointers must be valid.
    if (st->one_sided) {
        const StudyLimits *l = &st->limits;
        current["limits"] = {{"lsl", l->has_lsl ? Json(l->lsl) : Json(nullptr)},
                             {"usl", l->has_usl ? Json(l->usl) : Json(nullptr)},
                             {"target", l->has_target ? Json(l->target) : Json(nullptr)}};
    } else {
        current["limits"] = {{"lsl", p->lsl}, {"usl", p->usl}, {"target", p->target}};
        const Indices *ix = f->indices;
        current["indices"] = {{"cp", ix->cp}, {"cpk", ix->cpk}, {"cpm", ix->cpm}};
    }
    // Comes after both branches because each assigns limits as a whole, which would wipe out a key
    // added earlier.
    current["limits"]["lower_bound"] = st->has_lower_bound ? Json(st->lower_bound) : Json(nullptr);
    shell_json_study(st);
    if (f->bound != nullptr) {
        const Bound *b = f->bound;
        current["bound"] = {
            {"alpha", f->alpha},
            {"nu", b->eff_dof},
            // Past 100 degrees of freedom the bound takes the normal
            // approximation and the worksheet's chi-square search returns its
            // start value unrefined: the exact point is given instead.
            {"chi2", b->eff_dof > 100.0 ? figures_chi2_lower(b->eff_dof, f->alpha) : b->chi2_value},
            {"cpm_lower", b->bound}};
    }
    if (f->more_sample != nullptr) current["details"] = details(f->more_sample, f->more_sheet);
    // Values without spread have no classes to show, so the key stays null even when the histogram
    // was asked for.
    if (current.contains("histogram") && s->spread) {
        Json classes = Json::array();
        for (int k = 0; k < HIST_CLASSES; k++)
            classes.push_back({{"low", s->hist_low[k]}, {"count", s->hist_counts[k]}});
        current["histogram"] = std::move(classes);
    }
}

// ==== Fits for data that are not normal ====

// A figure of a fit, or null where its status says it is missing (or it is NaN).
static Json
nn_figure(int status, double v)
{
    return status == NN_OK && !std::isnan(v) ? Json(v) : Json(nullptr);
}

// Why a fit is not accepted, or null when it is.
static Json
nn_why(int accept_status)
{
    // The callers derive accepted from the same status, so why is null exactly when accepted is
    // true.
    return accept_status == NN_OK ? Json(nullptr) : Json(nonnormal_why(accept_status));
}

static Json
nn_ppm(int lower, int upper, double below, double above, double total)
{
    // One usable side is enough for a total. With NN_NOTHING_BELOW on the lower side and an upper
    // side that is good, below is 0 and the total is given. With neither side good, the lower
    // status makes the total null.
    const int either = lower == NN_OK || upper == NN_OK ? NN_OK : lower;
    // A model that puts nothing below an LSL of 0 expects 0 there.
    return {{"below", lower == NN_NOTHING_BELOW ? Json(0.0) : nn_figure(lower, below)},
            {"above", nn_figure(upper, above)},
            {"total", nn_figure(either, total)}};
}

// Takes the model's own parameters by value and adds the percentile indices after them, so the
// lognormal and the Weibull fit end in the same keys.
static Json
nn_percentile(Json fit, const NnPercentile *p)
{
    // These four have no status of their own; passing NN_OK leaves it to NaN to mark a missing
    // one.
    fit["pp"] = nn_figure(NN_OK, p->pp);
    fit["ppl"] = nn_figure(NN_OK, p->ppl);
    fit["ppu"] = nn_figure(NN_OK, p->ppu);
    fit["ppk"] = nn_figure(NN_OK, p->ppk);
    fit["ppm"] = nn_ppm(p->lower_status, p->upper_status, p->ppm_below, p->ppm_above, p->ppm_total);
    return fit;
}

void
shell_json_nonnormal(const NonnormalFigures *f)
{
    if (!has_current) return;
    Json nn = Json::object();
    const NnLognormal *ln = &f->lognormal;
    nn["lognormal"] = nullptr;
    // The fields of a fit are read only when its status is good; otherwise the null above stands
    // for the whole model.
    if (ln->status == NN_OK)
        nn["lognormal"] = nn_percentile({{"meanlog", ln->meanlog},
                                         {"sdlog", ln->sdlog},
                                         {"a2", ln->a2},
                                         {"p", ln->p},
                                         {"accepted", ln->accept_status == NN_OK},
                                         {"why", nn_why(ln->accept_status)}},
                                        &ln->idx);
    const NnWeibull *wb = &f->weibull;
    nn["weibull"] = nullptr;
    // This test gives no p here, so the modified statistic goes out with the critical value to
    // compare it with.
    if (wb->status == NN_OK)
        nn["weibull"] = nn_percentile({{"shape", wb->shape},
                                       {"scale", wb->scale},
                                       {"a2", wb->a2},
                                       {"a2_modified", wb->a2_modified},
                                       {"a2_critical", WEIBULL_AD_CRITICAL},
                                       {"accepted", wb->accept_status == NN_OK},
                                       {"why", nn_why(wb->accept_status)}},
                                      &wb->idx);
    const NnBoxCox *b = &f->boxcox;
    nn["boxcox"] = nullptr;
    if (b->status == NN_OK) {
        // A transformed sample with no deviation has no normality test, so a2 and p go out as null
        // while lambda and the limits can still be shown.
        const int spread = b->upper_status == NN_SIGMA_ZERO ? NN_SIGMA_ZERO : NN_OK;
        nn["boxcox"] = {
            {"lambda", b->lambda},
            {"lambda_rounded", b->lambda_rounded},
            {"lsl", nn_figure(b->lsl_status, b->lsl)},
            {"usl", nn_figure(b->usl_status, b->usl)},
            {"target", nn_figure(b->target_status, b->target)},
            {"a2", nn_figure(spread, b->a2)},
            {"p", nn_figure(spread, b->p)},
            {"accepted", b->accept_status == NN_OK},
            {"why", nn_why(b->accept_status)},
            {"at_edge", b->lambda_at_edge != 0},
            {"cp", nn_figure(NN_OK, b->cp)},
            {"cpk", nn_figure(NN_OK, b->cpk)},
            {"pp", nn_figure(NN_OK, b->pp)},
            {"ppk", nn_figure(NN_OK, b->ppk)},
            {"ppm",
             nn_ppm(b->lower_status, b->upper_status, b->ppm_below, b->ppm_above, b->ppm_total)},
        };
    }
    // Indexed by the suggestion's number, so the order must follow the NN_SUGGEST values. The
    // range test below keeps out the null first slot and numbers past the end.
    static const char *const models[] = {nullptr, "normal", "lognormal", "weibull", "boxcox"};
    nn["suggested"] = nullptr;
    if (f->suggested > NN_SUGGEST_NONE && f->suggested <= NN_SUGGEST_BOXCOX)
        nn["suggested"] = models[f->suggested];
    current["nonnormal"] = std::move(nn);
}

// ==== What leads ====

void
shell_json_conclusion(const ShellConclusion *c, const ShellStudy *st)
{
    if (!has_current) return;
    // The same table as in shell_json_nonnormal; a new model must be added to both, or the two
    // keys would disagree.
    static const char *const models[] = {nullptr, "normal", "lognormal", "weibull", "boxcox"};
    const NonnormalFigures *f = &c->fits;
    NnHeadline h;
    nonnormal_headline(f, &h);
    char text[640];
    Json head = Json::object();
    head["model"] = f->suggested > NN_SUGGEST_NONE && f->suggested <= NN_SUGGEST_BOXCOX
                        ? Json(models[f->suggested])
                        : Json(nullptr);
    head["leads"] = h.leads != 0;
    // Both branches set the same four keys, so a reader needs leads only to know which model they
    // come from.
    if (h.leads) {
        head["ppl"] = nn_figure(h.lower_status, h.ppl);
        head["ppu"] = nn_figure(h.upper_status, h.ppu);
        // A ppk exists as soon as one side does: with an LSL missing and a good upper side it is
        // given. The -1 serves as a status other than NN_OK, which yields null.
        head["ppk"] =
            nn_figure(h.lower_status == NN_OK || h.upper_status == NN_OK ? NN_OK : -1, h.ppk);
        head["ppm"] = nn_ppm(h.lower_status, h.upper_status, h.ppm_below, h.ppm_above, h.ppm_total);
    } else {
        // The normal model's overall figures lead, as the study has them.
        const StudySigma *o = &st->figures.overall;
        head["ppl"] = study_figure(&o->cpl);
        head["ppu"] = study_figure(&o->cpu);
        head["ppk"] = study_figure(&o->cpk);
        head["ppm"] = study_ppm(o);
    }
    head["normal_p"] = std::isnan(h.normal_p) ? Json(nullptr) : Json(h.normal_p);
    // The buffer is reused for each text in turn. This works because a Json made from it copies
    // the characters before the next call overwrites them.
    nonnormal_text_rejected(f, text, sizeof text);
    head["note"] = text[0] != '\0' ? Json(text) : Json(nullptr);
    nonnormal_text_suggestion(f, text, sizeof text);
    head["suggestion"] = text;
    head["stable_first"] = f->unstable != 0;
    // NAN tells the note that there is no p-value of the normal fit to go by.
    chart_text_price_note(&st->price, f->normal_status == NN_OK ? f->normal_p : NAN, text,
                          sizeof text);
    head["price_note"] = text[0] != '\0' ? Json(text) : Json(nullptr);
    current["headline"] = std::move(head);
    const Resolution *r = &c->resolution;
    nonnormal_text_rounding(r, text, sizeof text);
    current["resolution"] = {{"step", r->has_step ? Json(r->step) : Json(nullptr)},
                             {"distinct", r->distinct},
                             {"rounded", r->rounded != 0},
                             {"note", text[0] != '\0' ? Json(text) : Json(nullptr)}};
}

int
shell_json_write(FILE *out)
{
    // Without this the last file would be missing, as no further shell_json_file comes to close
    // it.
    finish_current();
    // With exceptions off, the library's default strict handling would end the program on a file
    // name that is not valid UTF-8. The false leaves non-ASCII characters as they are instead of
    // escaping them.
    std::string text = files.dump(2, ' ', false, Json::error_handler_t::replace);
    text += '\n';
    files = Json::array();
    // A short write gives -1. The objects are gone by then in either case, so the caller cannot
    // simply try again.
    return std::fwrite(text.data(), 1, text.size(), out) == text.size() ? 0 : -1;
}

// ==== HTML and CSV: the same objects, written otherwise ====

void
shell_json_html_page(std::span<const double> values, time_t when)
{
    // The page shows the object as it is at this moment, so the call belongs after the file's
    // figures, fits and conclusion are in, and before the next file is opened.
    if (has_current) shell_html_page(&current, values, when, &html_pages);
}

static int
write_text(const std::string &text, FILE *out)
{
    return std::fwrite(text.data(), 1, text.size(), out) == text.size() ? 0 : -1;
}

int
shell_json_write_html(FILE *out)
{
    finish_current();
    // The objects can go unread, since the pages already hold what was drawn from them. Clearing
    // both leaves nothing over for a later report.
    files = Json::array();
    std::string text;
    shell_html_document(&html_pages, &text);
    html_pages.clear();
    return write_text(text, out);
}

int
shell_json_write_csv(FILE *out)
{
    finish_current();
    std::string text;
    // Must run before the array is emptied, as the rows are made from the finished objects.
    shell_csv_text(&files, &text);
    files = Json::array();
    return write_text(text, out);
}
