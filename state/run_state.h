#pragma once
// What one analysis leaves for the next: every process-wide value of the program in one
// record. Zeroed by static storage before main; main gives the inputs their defaults.
// Never reset as a whole.
#include <cstdint>
#include <cstdio>

struct Window;

constexpr int OBS_MAX = 1100;      // most observations one sample holds
constexpr int SCREEN_CELLS = 2000; // 25 rows of 80 cells
constexpr int NAME_LEN = 17;       // "abcdefgh.out.out" and its terminator

struct RunState {
    // Inputs, edited on the worksheet or taken from the last sample.
    double spec_lower, spec_upper; // LSL, USL
    double target;                 // process target value T
    double proc_mean, proc_sigma;  // typed, or mean and divisor-n deviation of the sample
    int16_t sample_size;           // n; also the index of the next observation during entry
    double alpha;                  // desired significance level, kept in [0.01, 0.5]
    int16_t sim_max_reps;          // replications per simulation run, at least 1000

    // Computed values.
    double tolerance;                          // USL - LSL, never negative
    double cp_index, cpk_index, cpm_index;     // Cp, Cpk, Cpm
    double cpm_bound;                          // approximate lower confidence bound on Cpm
    int16_t bound_valid;                       // 1 while cpm_bound and sim_bound fit the inputs
    double sim_bound;                          // the bound value the simulation tests
    double off_target_sq, eff_dof, chi2_value; // d^2, nu and the chi-square point

    // Files.
    FILE *report_file;          // open detailed-output report, or nullptr
    char report_name[NAME_LEN]; // its name, "<<none>>" until one is named
    int16_t report_made;        // 1 when the last set-up opened a report (it stays 1 if a
                                // failed write closes it: the file holds what was written)
    FILE *batch_save_file;      // recording of typed observations while open, or nullptr
    int16_t batch_recorded;     // 1 when the last set-up opened a recording (it stays 1
                                // after the recording is closed; a replay clears it)
    char batch_name[NAME_LEN];  // batch file read from or recorded to
    FILE *replay_file;          // batch file being replayed, or nullptr for the keyboard
    char answer_buf[256];       // one typed answer or one replayed line

    // Windows.
    Window *screen_win; // title window, then the analysis dialogue window
    Window *menu_win;   // "Press a KEY" window, then the main menu
    Window *data_win;   // input-mode question, then " Process Data Analyses "
    int16_t prompt_row; // interior row of the prompt line that a retry rewrites
    int16_t last_scan;  // scan code of the last menu key; the analysis input mode

    // The control chart's chosen tests (F3's T key), a mask of the chart's flag bits,
    // for F3 and F2 until the program ends; 0 until the first T reads as test 1 alone.
    uint16_t chart_tests;
    // F3's S key: the sample in consecutive subgroups of this size for F2 and F3, for the
    // rest of the program; 0 or 1: individual values.
    int16_t subgroup_size;

    // The sample.
    double obs_values[OBS_MAX]; // observations in entry order
};
extern RunState run;

// Gives the inputs their start-up defaults, in the order the program assigns them.
void run_state_defaults();
