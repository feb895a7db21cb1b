#include "stats/indices.h"

#include <cmath>

#include "app/run_state.h"
#include "tui/scr.h"

// Where the worksheet shows the two bounds: they are blanked as soon as the inputs change.
static constexpr int BOUND_ROW = 14, BOUND_COL = 64, BOUND_CELLS = 6;
static constexpr int SIM_BOUND_ROW = 19, SIM_BOUND_COL = 4, SIM_BOUND_CELLS = 8;

// Cp, Cpk and Cpm from the process inputs, after repairing an inverted specification
// interval (USL := LSL), a sigma that is not positive (10.0) and a sample size below 2.
// Withdraws the bound, blanks its two displays and drops any type-ahead.
void
compute_indices()
{
    run.bound_valid = 0;
    cursor_set(BOUND_ROW, BOUND_COL);
    scr_put_chars(BOUND_CELLS, ' ');
    cursor_set(SIM_BOUND_ROW, SIM_BOUND_COL);
    scr_put_chars(SIM_BOUND_CELLS, ' ');
    while (kbd_key_ready())
        kbd_read_key();

    if (run.spec_lower > run.spec_upper) run.spec_upper = run.spec_lower;
    run.tolerance = run.spec_upper - run.spec_lower;
    if (!(run.proc_sigma > 0.0)) run.proc_sigma = 10.0;
    if (run.sample_size < 2) run.sample_size = 2;

    double mean = run.proc_mean;
    double sigma = run.proc_sigma;
    run.cp_index = run.tolerance / (6.0 * sigma);
    // A one-sided index counts only while the mean lies strictly inside its limit.
    double cpl = 0.0;
    if (run.spec_lower < mean) cpl = (mean - run.spec_lower) / (3.0 * sigma);
    double cpu = 0.0;
    if (mean < run.spec_upper) cpu = (run.spec_upper - mean) / (3.0 * sigma);
    run.cpk_index = cpl < cpu ? cpl : cpu;
    double off = mean - run.target;
    run.cpm_index = run.tolerance / std::sqrt(off * off + sigma * sigma) * (1.0 / 6.0);
}
