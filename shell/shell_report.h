#pragma once
// zorvik --report: the reports of batch files written to a stream, with no screen and no
// terminal, byte for byte what the interactive replay writes into its ".out"; or, with
// --format json, their figures as one JSON array.
#include <cstdio>

#include "shell/cli.h"

// Reports every file of opt in turn to opt->output (or standard output); problems go to
// err. Returns the exit status: 0 when every output was written, 1 when a file could not
// be read or held no value, or the output could not be written.
int shell_report_run(const CliOptions *opt, FILE *err);
// One file's output to out, as shell_report_run writes it. Returns 0, or 1 as above.
int shell_report_file(const char *path, const CliOptions *opt, FILE *out, FILE *err);
