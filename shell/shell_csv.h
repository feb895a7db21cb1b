#pragma once
// zorvik --report --format csv: the JSON objects of the files as a table for spreadsheets,
// a heading of names and one row per file. Every scalar figure of an object is a column,
// named by its dotted path ("within.ppm.below"); a file that lacks a figure, or has null,
// leaves its cell empty; lists (the histogram, the warnings, the chart's tests, the labels)
// are left out, and so are the worksheet's training figures (indices, bound and
// details.worksheet: from the mean and deviation rounded to three decimals), so that a
// row holds the study's figures only. chart.flagged counts the observations the chosen
// tests flagged (one flagged by several counts once). Cells are quoted as RFC 4180 says,
// lines end in CR LF.
#include <string>

#include "shell/shell_html.h"

// The table of the objects of files (a JSON array), appended to *out.
void shell_csv_text(const ShellJson *files, std::string *out);
