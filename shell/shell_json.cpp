// The JSON objects of the command line's reports, built with nlohmann-json. Numbers go out
// in the shortest form that reads back to the same double; a figure that does not exist
// (NaN, an overflow) goes out as null. Invalid UTF-8 in a file name is replaced, not fatal.
#define JSON_NOEXCEPTION
#include "shell/shell_json.h"

#include <nlohmann/json.hpp>
#include <string>

using Json = nlohmann::ordered_json; // the keys in the order the manual lists them

static Json files = Json::array(); // the objects of the files done
static Json current;               // the object of the file being read, or null
static bool has_current;           // current belongs to a file

static void
finish_current()
{
    if (has_current) files.push_back(std::move(current));
    current = Json();
    has_current = false;
}

void
shell_json_file(const char *name, const CliOptions *opt)
{
    finish_current();
    current = Json::object();
    current["file"] = name;
    current["n"] = 0;
    for (const char *key : {"mean", "sd", "sd_n1", "min", "max", "limits", "indices"})
        current[key] = nullptr;
    if (opt->with_alpha) current["bound"] = nullptr;
    if (opt->histogram) current["histogram"] = nullptr;
    if (opt->details) current["details"] = nullptr;
    current["warnings"] = Json::array();
    has_current = true;
}

void
shell_json_warning(const char *line)
{
    if (has_current) current["warnings"].push_back(line);
}

// A figure, or null where its status says it is missing.
static Json
figure(int status, double v)
{
    return status == FIGURE_OK ? Json(v) : Json(nullptr);
}

static Json
ppm(const PpmFigures *p)
{
    return {{"below", figure(p->status, p->below)},
            {"above", figure(p->status, p->above)},
            {"total", figure(p->status, p->total)}};
}

// The further figures under names of their own: the sample's, then the worksheet's for
// its inputs (the limits in force, the mean and deviation rounded and repaired).
static Json
details(const SampleFigures *s, const SheetFigures *w)
{
    Json sample = {
        {"median", s->median},
        {"skewness", figure(s->shape_status, s->skewness)},
        {"kurtosis", figure(s->shape_status, s->kurtosis)},
        {"anderson_darling",
         {{"a2", figure(s->ad_status, s->ad_a2)},
          {"a2_star", figure(s->ad_status, s->ad_a2_star)},
          {"p", figure(s->ad_status, s->ad_p)}}},
        {"observed",
         {{"below", s->below_count},
          {"above", s->above_count},
          {"below_ppm", s->below_ppm},
          {"above_ppm", s->above_ppm}}},
        {"normal_ppm", ppm(&s->ppm)},
    };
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

void
shell_json_figures(const ShellFigures *f)
{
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
    current["limits"] = {{"lsl", p->lsl}, {"usl", p->usl}, {"target", p->target}};
    const Indices *ix = f->indices;
    current["indices"] = {{"cp", ix->cp}, {"cpk", ix->cpk}, {"cpm", ix->cpm}};
    if (f->bound != nullptr) {
        const Bound *b = f->bound;
        current["bound"] = {{"alpha", f->alpha},
                            {"nu", b->eff_dof},
                            {"chi2", b->chi2_value},
                            {"cpm_lower", b->bound}};
    }
    if (f->more_sample != nullptr && f->more_sheet != nullptr)
        current["details"] = details(f->more_sample, f->more_sheet);
    if (current.contains("histogram") && s->spread) {
        Json classes = Json::array();
        for (int k = 0; k < HIST_CLASSES; k++)
            classes.push_back({{"low", s->hist_low[k]}, {"count", s->hist_counts[k]}});
        current["histogram"] = std::move(classes);
    }
}

int
shell_json_write(FILE *out)
{
    finish_current();
    std::string text = files.dump(2, ' ', false, Json::error_handler_t::replace);
    text += '\n';
    files = Json::array();
    return std::fwrite(text.data(), 1, text.size(), out) == text.size() ? 0 : -1;
}
