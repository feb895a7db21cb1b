#pragma once
// zorvik --report --format html: one self-contained page (inline CSS and SVG, no script,
// no font or file from elsewhere) with one printed page per file. Each page is drawn from
// the file's JSON object, so that every number on it is the JSON's; the values themselves
// only place the chart's points. Pictures: the histogram of the 20 classes with the
// normal curve (mean, overall sigma), the suggested fit's curve, the limits and target;
// the individuals and moving-range chart with its limits and flagged points.
#include <ctime>
#include <span>
#include <string>

#include "shell/html_doc.h"

// Appends the page of one file (its object as the JSON array holds it, and its values
// in the order read: none for a file that gave none) to *pages_io; `when` is the date
// of the run its heading shows.
void shell_html_page(const ShellJson *file, std::span<const double> values, time_t when,
                     std::string *pages_io);
// The whole document around the pages, into *out.
void shell_html_document(const std::string *pages, std::string *out);
// The run's date: SOURCE_DATE_EPOCH when it is set to a whole number of seconds, so that a
// report can be made again byte for byte; else the clock's.
time_t shell_html_date();
