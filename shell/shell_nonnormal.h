#pragma once
// The JSON's "nonnormal" as the shell tells it: which of its figures are null, and why.
#include "shell/shell_study.h"
#include "stats/nonnormal.h"

// One line per reason that a key of "nonnormal" is null: "nonnormal.lognormal,
// nonnormal.weibull, nonnormal.boxcox, nonnormal.suggested: n < 8". Keys under a null fit
// are not named.
void shell_nonnormal_nulls(const NonnormalFigures *f, ShellStudyLine line, void *ctx);
