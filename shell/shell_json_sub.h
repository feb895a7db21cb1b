#pragma once
// The subgroups and intervals of one file's JSON object: "subgroups", the within sigma's
// method and nu, an interval "<index>_ci" beside each index, and the X-bar chart's
// "xbar" and "r" or "s" entries with their limits for each subgroup size.
#include "shell/shell_html.h"
#include "shell/shell_study.h"

// Adds them to the object *file, whose within, overall and chart keys are already made.
void shell_json_sub(const ShellStudy *st, ShellJson *file);
