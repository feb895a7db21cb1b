#pragma once
// The command line: GNU-style options read with getopt_long. With no arguments the
// program runs its screens as always; `zorvik NAME` replays NAME.dat after the title;
// --report writes the reports of batch files without the screen.
#include <cstdint>
#include <cstdio>

constexpr const char *CLI_VERSION = "9312"; // the title's version; the package carries it too

constexpr int CLI_RUN = 0;    // the full-screen program, perhaps with a batch file named
constexpr int CLI_REPORT = 1; // --report: reports to a stream, no screen
constexpr int CLI_DONE = 2;   // --help or --version answered, or a usage error told

constexpr int CLI_TEXT = 0; // --format text: the report as the ".out" has it
constexpr int CLI_JSON = 1; // --format json: the figures as one JSON array
constexpr int CLI_CSV = 2;  // --format csv: a heading and a row of the JSON's figures per file
constexpr int CLI_HTML = 3; // --format html: one page, a printed page per file, with pictures

// --within: the estimator of the within sigma (0 where not given: pooled with subgroups,
// the moving ranges without).
constexpr int CLI_WITHIN_POOLED = 1;
constexpr int CLI_WITHIN_RBAR = 2;
constexpr int CLI_WITHIN_SBAR = 3;
constexpr int CLI_WITHIN_MR = 4;
constexpr int CLI_SUBGROUP_MAX = 50; // largest --subgroup N
constexpr double CLI_CONFIDENCE = 0.95; // the intervals' level without --confidence

struct CliOptions {
    int action;         // CLI_RUN, CLI_REPORT or CLI_DONE
    int status;         // exit status when action is CLI_DONE: 0; 1 when out failed; 2 for usage
    char batch_base[9]; // CLI_RUN: the base name NAME asks for, or "" for none
    const char **report_files; // CLI_REPORT: the files in the order given (mem_calloc'ed)
    int report_count;          // number of them
    const char *output;        // --output FILE, or nullptr (also for "-"): standard output
    int histogram;             // 1 with --histogram
    int with_alpha;            // 1 with --alpha
    double alpha;              // its level, as the worksheet's alpha field holds it
    int details;               // 1 with --details: the figures F2 shows, after each report
    int with_lsl, with_usl, with_target; // 1 with --lsl, --usl, --target
    double lsl, usl, target; // their values; a fresh run's 0, 100 and 50 stand otherwise
    int column;              // --column N: N from 1; 0 for a NAME or no --column
    const char *column_name; // --column NAME, or nullptr
    int decimal_comma;       // 1 with --decimal-comma: every comma of a cell is its point
    int label;               // --label N: N from 1; 0 for a NAME or no --label
    const char *label_name;  // --label NAME, or nullptr
    int format;              // CLI_TEXT, CLI_JSON, CLI_CSV or CLI_HTML
    int subgroup;            // --subgroup N: consecutive subgroups of N (2..50); 0: none
    const char *subgroup_column; // --subgroup NAME: a new subgroup where that column changes
    int within;              // --within: CLI_WITHIN_*, or 0 for the default
    int chart;               // --chart r|s: 'r' or 's'; 0: R up to a most common size of 8
    double confidence;       // --confidence C: the intervals' level, 0.95 unless given; 0: none
    uint16_t tests;          // --tests: the chosen set (stats/chart.h), CHART_SET_DEFAULT without
                             // (0, as in a record not from cli_parse, counts as the default)
    int with_tests;          // 1 with --tests (the last one given counts)
    int with_known;          // 1 with --mean and --sigma: the chart's limits from them
    double known_mean, known_sigma; // their values (sigma > 0)
    int with_lower_bound;    // 1 with --lower-bound
    double lower_bound;      // its value: no value of the process lies below it
};

// Reads argv into *opt_out. --help and --version write to out; a usage error writes one
// line and the usage hint to err. The caller frees opt_out->report_files (mem_free).
void cli_parse(int argc, char **argv, CliOptions *opt_out, FILE *out, FILE *err);
// The base name `zorvik NAME` asks for, into base_out (9 bytes): NAME cut like a typed
// file name (before its first "." or blank, at most 8 characters). Returns -1 when NAME
// could name anything but a file of the current directory (a path separator, a wildcard,
// a character a DOS name cannot hold, a control character) or nothing at all.
int cli_batch_base(const char *name, char *base_out);
