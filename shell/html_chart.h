#pragma once
// The HTML report's control chart of individuals and moving ranges, drawn from a file's
// JSON object and its values, with one mark per point a chosen test flagged; beneath it
// the chosen tests that fired in a table, and the price of the chosen tests (their
// false-alarm probability and power) in another.
#include <span>
#include <string>

#include "shell/html_doc.h"

// The chart's SVG and caption; clip ids id and id + 1.
void html_chart_picture(std::string *o, const ShellJson *file, std::span<const double> values,
                        int id);
// The tests that fired (those chosen, when the object names a chosen set) in a table.
void html_chart_tests(std::string *o, const ShellJson *file);
// The table of the price; nothing where the object has no price.
void html_chart_price(std::string *o, const ShellJson *file);
// Whether the chart's test entry (an element of chart.tests) is among the chosen.
bool html_chart_chosen(const ShellJson *file, const ShellJson *test);
// The number the object gives its first observation: 1 where it names the column (those
// number the file's rows from 1) or says first_point 1, else 0.
long long html_chart_first(const ShellJson *file);
