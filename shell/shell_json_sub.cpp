/*
 * Amends the JSON object already built for one file, using the figures in its ShellStudy. The
 * within and overall groups are each copied key by key into a new object, so that an interval can
 * be set right behind its index, and the copy then replaces the group. When subgroups are on,
 * their summary is added and the chart is rebuilt the same way; otherwise the chart stays as it
 * was.
 */
#include "shell/shell_json_sub.h"

#include <cmath>
#include <string>

// A number, or null for NaN or a missing figure.
static ShellJson
number(double v)
{
    // An infinite value becomes null too, since JSON has no way to write one.
    return std::isfinite(v) ? ShellJson(v) : ShellJson(nullptr);
}

static ShellJson
interval(const StudyInterval *ci, double level)
{
    // The caller still writes the "_ci" key, so an interval without figures shows as null.
    if (ci->status != FIGURE_OK) return nullptr;
    return {{"level", level},
            {"lower", number(ci->lower)},
            {"upper", number(ci->upper)},
            {"nu", number(ci->nu)},
            {"method", ci->method}};
}

namespace {
// An index key of the JSON and its interval.
struct CiKey {
    const char *key;
    const StudyInterval *ci;
};
} // namespace

// The object *group rebuilt with "<key>_ci" after each key of keys, and after "sigma" the
// method and nu (within only: method non-null).
static void
with_intervals(ShellJson *group, const CiKey *keys, int count, double level, const char *method,
               double nu)
{
    // A group that is null stays null and gets no intervals.
    if (!group->is_object()) return;
    ShellJson out = ShellJson::object();
    for (auto it = group->begin(); it != group->end(); ++it) {
        out[it.key()] = it.value();
        if (method != nullptr && it.key() == "sigma") {
            out["method"] = method;
            out["nu"] = number(nu);
        }
        // A level of 0 adds no "_ci" key at all, unlike a failed interval.
        for (int k = 0; level > 0.0 && k < count; k++)
            if (it.key() == keys[k].key)
                out[std::string(keys[k].key) + "_ci"] = interval(keys[k].ci, level);
    }
    *group = std::move(out);
}

// One entry per subgroup size: the X-bar limits, or the R or S chart's.
static ShellJson
limits_list(const ShellSub *sub, bool spread)
{
    ShellJson list = ShellJson::array();
    // Without limits the list is empty, not null.
    for (int e = 0; sub->limits != nullptr && e < sub->groups.distinct; e++) {
        const SubgroupLimits *l = &sub->limits[e];
        // With sizes 1 and 5 the X-bar list has two entries and the spread list one.
        if (spread && l->n < 2) continue; // one value has no range or deviation
        if (spread)
            list.push_back({{"n", l->n},
                            {"center", number(l->spread_center)},
                            {"lcl", number(l->spread_lcl)},
                            {"ucl", number(l->spread_ucl)}});
        else
            list.push_back({{"n", l->n}, {"lcl", number(l->xbar_lcl)}, {"ucl", number(l->xbar_ucl)}});
    }
    return list;
}

void
shell_json_sub(const ShellStudy *st, ShellJson *file)
{
    const ShellSub *sub = &st->sub;
    const StudyCis *ci = &sub->ci;
    const CiKey within[4] = {{"cp", &ci->within.cp},
                             {"cpl", &ci->within.cpl},
                             {"cpu", &ci->within.cpu},
                             {"cpk", &ci->within.cpk}};
    // Both sets share one struct, so "pp" reads overall.cp; cpm lies outside them.
    const CiKey overall[5] = {{"pp", &ci->overall.cp},
                              {"ppl", &ci->overall.cpl},
                              {"ppu", &ci->overall.cpu},
                              {"ppk", &ci->overall.cpk},
                              {"cpm", &ci->cpm}};
    // Comes before the test of sub->on, so intervals appear without subgroups too.
    with_intervals(&(*file)["within"], within, 4, ci->level, shell_sub_method_name(sub),
                   sub->within_nu);
    with_intervals(&(*file)["overall"], overall, 5, ci->level, nullptr, 0.0);
    if (!sub->on) {
        (*file)["subgroups"] = nullptr;
        return;
    }
    const Subgroups *g = &sub->groups;
    ShellJson sizes = ShellJson::array();
    for (int i = 0; i < g->count; i++)
        sizes.push_back(subgroup_size(g, i));
    (*file)["subgroups"] = {{"count", g->count},
                            {"sizes", std::move(sizes)},
                            {"within_method", shell_sub_method_name(sub)},
                            {"left_out", g->ones},
                            {"chart", sub->kind == SUBGROUP_CHART_R ? "r" : "s"}};
    ShellJson *chart = &(*file)["chart"];
    if (!chart->is_object()) return;
    ShellJson out = ShellJson::object();
    for (auto it = chart->begin(); it != chart->end(); ++it) {
        // Both entries go in just ahead of "tests"; a chart without that key gets neither.
        if (it.key() == "tests") {
            out["xbar"] = {{"center", number(st->chart.center)}, {"limits", limits_list(sub, false)}};
            out[sub->kind == SUBGROUP_CHART_R ? "r" : "s"] = {{"limits", limits_list(sub, true)}};
        }
        // The moving range keys remain, but as null: with subgroups the spread is in "r" or "s".
        const bool spread_key = it.key() == "mr_center" || it.key() == "mr_ucl";
        out[it.key()] = spread_key ? ShellJson(nullptr) : it.value();
    }
    *chart = std::move(out);
}
