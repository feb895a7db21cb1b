#pragma once
// The HTML report's X-bar chart of subgroups with its R or S chart, limits stepping with
// the subgroups' sizes, drawn from the file's JSON object and its values as the rest of the
// page (which shows every interval beside its index).
#include <span>
#include <string>

#include "shell/html_doc.h"

// True when the object has subgroups (its "subgroups" is an object).
bool html_subgroup_on(const ShellJson *file);
// The X-bar and R or S chart; ids "c<id>" and "c<id + 1>" for its clips.
void html_subgroup_chart(std::string *o, const ShellJson *file, std::span<const double> values,
                         int id);
