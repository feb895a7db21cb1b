#pragma once
// The control chart's options of the command line: --tests LIST, the chosen set of tests
// for special causes, and --mean M --sigma S, the centre and sigma known from history.
#include <cstddef>
#include <cstdint>

#include "shell/cli.h"
#include "stats/chart.h"

// "--tests", "--mean", "--sigma", in the order cli_chart_values takes their texts.
extern const char *const cli_chart_names[3];

// The set a list names: items 1 to 8, mr (either case) and all (1 to 8), separated by
// commas, blanks around an item allowed. Returns 0, or -1 for an empty list, an empty
// item or an item it does not know.
int cli_tests_parse(const char *text, uint16_t *tests_out);
// The texts of --tests, --mean and --sigma (each nullptr when not given) into opt.
// Returns 0, or -1 with the usage error's words in why.
int cli_chart_values(const char *const text[3], CliOptions *opt, char *why, size_t size);
// A --lower-bound above --usl: no value could lie within the limits and above the bound.
// Returns 0, or -1 with the usage error's words in why.
int cli_bound_check(const CliOptions *opt, char *why, size_t size);
