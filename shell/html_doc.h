#pragma once
// The HTML report's text: formatted and escaped output into a page's string, and the
// figures of a file's JSON object read by dotted key and shown in cells that name them
// (data-key, and the JSON's own text in data-v), so that a reader can check the two agree.
#define JSON_NOEXCEPTION
#include <nlohmann/json.hpp>
#include <string>

using ShellJson = nlohmann::ordered_json; // as shell_json builds the objects

void html_doc_put(std::string *o, const char *fmt, ...) __attribute__((format(printf, 2, 3)));
// s as HTML text: the markup characters escaped, controls and invalid UTF-8 (a file name
// may hold any bytes) as U+FFFD.
void html_doc_text(std::string *o, const std::string &s);
// The member at a dotted path ("overall.ppm.below"; a number indexes an array), or
// nullptr when a part is missing.
const ShellJson *html_doc_at(const ShellJson *obj, const char *path);
// The number at path into *v_out; false (and *v_out alone) for none or null.
bool html_doc_number(const ShellJson *obj, const char *path, double *v_out);
// The string at path, or "" for none.
std::string html_doc_string(const ShellJson *obj, const char *path);
// A number as the reports show figures: whole numbers as such, others %.7g.
void html_doc_number_text(std::string *o, const ShellJson *j);
// v to `digits` significant digits, for reading: plain decimals from 1e-4 up to 1e6 (the
// thousands grouped with commas from 1,000), else %e with a three-digit exponent.
void html_doc_rounded(char *buf, size_t size, double v, int digits);
// The figure at path in a <tag class="v"> that names it, to `digits` significant digits
// (data-p) as html_doc_rounded writes them; a whole number (a count) in full.
void html_doc_figure_digits(std::string *o, const ShellJson *file, const char *path,
                            const char *tag, int digits);
// The figure at path in a <tag class="v"> that names it; null shows as a dash, a path the
// object lacks altogether shows nothing.
void html_doc_figure(std::string *o, const ShellJson *file, const char *path, const char *tag);
