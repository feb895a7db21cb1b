#pragma once
// zorvik --report --format json: one JSON array with an object per file, for scripts. The
// objects gather in memory as the files are read and the array is written at the end.
#include <cstdio>
#include <ctime>
#include <span>

#include "shell/cli.h"
#include "shell/shell_conclude.h"
#include "shell/shell_study.h"
#include "stats/bound.h"
#include "stats/figures.h"
#include "stats/nonnormal.h"
#include "stats/sample.h"

// The figures of one file; a pointer is nullptr for what the file or the options lack.
struct ShellFigures {
    const SampleSummary *sample;      // the file's values; nullptr when it gave none
    double sd_n1;                     // the deviation with divisor n - 1 (more than one value)
    const Process *process;           // the limits and target in force, after the repairs
    const Indices *indices;           // from the mean and sd rounded as the worksheet does
    const Bound *bound;               // with --alpha
    double alpha;                     // the level the bound used, after its clamp
    const SampleFigures *more_sample; // with --details: the sample's further figures
    const SheetFigures *more_sheet;   // with --details and two limits: the worksheet's
    const ShellStudy *study;          // the limits in force, within, overall and the chart
};

// Starts the object of the next file, every figure null until shell_json_figures.
void shell_json_file(const char *name, const CliOptions *opt);
// What the file was read as: the column's heading (or "column N"; nullptr for a batch
// file), and with --label the labels of its values (shell_labels).
void shell_json_read(const char *column);
// One line told on standard error about that file (without its line break).
void shell_json_warning(const char *line);
// The figures of that file.
void shell_json_figures(const ShellFigures *f);
// The fits for data that are not normal of that file, as its "nonnormal".
void shell_json_nonnormal(const NonnormalFigures *f);
// What leads that file's capability figures ("headline") and its rounding ("resolution").
void shell_json_conclusion(const ShellConclusion *c, const ShellStudy *st);
// Writes the array of the files so far, and a line break, to out, then starts an empty
// one. Returns 0, or -1 when the write failed.
int shell_json_write(FILE *out);

// --format html: the page of the file being read, from its object and its values (none
// when it gave none), kept for shell_json_write_html; when is the run's date.
void shell_json_html_page(std::span<const double> values, time_t when);
// Writes the HTML document of the pages so far to out, then starts anew. Returns 0, or
// -1 when the write failed.
int shell_json_write_html(FILE *out);
// --format csv: the heading and a row per file so far to out, then starts anew. Returns
// 0, or -1 when the write failed.
int shell_json_write_csv(FILE *out);
