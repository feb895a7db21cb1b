#pragma once
// The capability study of one file as the command line asks for it: the limits and target
// the options give (a one-sided specification, the target midway between two limits), the
// within and overall figures and the individuals chart with its tests.
#include <span>

#include "shell/cli.h"
#include "shell/shell_sub.h"
#include "stats/chart.h"
#include "stats/chart_price.h"
#include "stats/study.h"

// The worksheet's start-up limits and target, which stand when the command line gives none.
constexpr double SHELL_FRESH_LSL = 0.0, SHELL_FRESH_USL = 100.0, SHELL_FRESH_TARGET = 50.0;

struct ShellStudy {
    StudyLimits limits;     // as the study takes them; an inverted USL already raised to LSL
    int target_is_midpoint; // 1: both limits given, no --target: the target is their midpoint
    int one_sided;          // 1: only --lsl or only --usl given
    int asked;              // 1: a limit, a target, --tests, --mean/--sigma or --lower-bound
    int has_lower_bound;    // 1 with --lower-bound
    double lower_bound;     // its value, a natural boundary and not a limit
    StudyFigures figures;   // after shell_study_compute
    Chart chart;            // after shell_study_compute; chart_free'd by shell_study_free
                            // (the X-bar chart with subgroups)
    ShellSub sub;           // the subgroups and the intervals
    uint16_t tests;         // the chosen set of the chart's tests
    int known;              // 1: the chart's centre and sigma given (--mean, --sigma)
    double known_mean, known_sigma;
    ChartPrice price;       // of the chosen tests at n, after shell_study_compute; status
                            // FIGURE_TOO_FEW when the chart has no limits
};

// The limits and target of opt into *out (its figures and chart not yet computed). With
// no limit given the worksheet's start-up limits 0 and 100 stand, and 50 without --target.
void shell_study_limits(const CliOptions *opt, ShellStudy *out);
// The figures and the chart of the values (at least one), and the price of the chosen
// tests. Returns 0, or -1 without the memory for the chart (its figures then hold nothing).
int shell_study_compute(std::span<const double> values, ShellStudy *st);
void shell_study_free(ShellStudy *st);
// Threads for the shell's long sums: ZORVIK_THREADS where it is a count from 1 to 256,
// else the processors online, at most most.
int shell_study_threads(int most);

// One line per reason that a figure of the JSON keys within, overall and chart is null:
// "within.cp, overall.pp: no lower limit". The line is valid only during the call.
using ShellStudyLine = void (*)(const char *line, void *ctx);
void shell_study_nulls(const ShellStudy *st, ShellStudyLine line, void *ctx);
