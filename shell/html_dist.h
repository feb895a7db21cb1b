#pragma once
// The HTML report's pictures of the distribution, drawn from a file's JSON object and its
// values: the histogram with the normal curves of the within and the overall sigma and the
// fit the page shows, and the probability plot of the ordered values against the normal
// model's quantiles and that fit's.
#include <span>
#include <string>

#include "shell/html_doc.h"

// The fit shown beside the normal model: the headline's model when it is a fit, else the
// suggested one; "" for none ("lognormal", "weibull" or "boxcox" otherwise).
std::string html_dist_fit(const ShellJson *file);
// A fit's name in words, from its key: "lognormal", "Weibull", "Box-Cox".
const char *html_dist_fit_word(const std::string &key);
// The histogram's SVG and caption; clip ids id and up.
void html_dist_histogram(std::string *o, const ShellJson *file, std::span<const double> values,
                         int id);
// The probability plot's SVG and caption (nothing for fewer than three values or no
// spread); clip id id.
void html_dist_probability(std::string *o, const ShellJson *file, std::span<const double> values,
                           int id);
