#pragma once
// The HTML report's subgroup parts: the X-bar chart with its R or S chart, limits stepping
// with the subgroups' sizes, and the table of the intervals on every index with their nu
// and method. Drawn from the file's JSON object and its values, as the rest of the page.
#include <span>
#include <string>

#include "shell/html_doc.h"

// True when the object has subgroups (its "subgroups" is an object).
bool html_subgroup_on(const ShellJson *file);
// The X-bar and R or S chart; ids "c<id * 2 + 1>" and "c<id * 2 + 2>" for its clips.
void html_subgroup_chart(std::string *o, const ShellJson *file, std::span<const double> values,
                         int id);
// The intervals' table; nothing when the object has none (--confidence 0).
void html_subgroup_intervals(std::string *o, const ShellJson *file);
