#include "worksheet/compute.h"

#include <cmath>

#include "state/run_state.h"
#include "report/report.h"
#include "stats/bound.h"
#include "stats/indices.h"
#include "stats/simulate.h"
#include "tui/kbd.h"
#include "tui/scr.h"
#include "worksheet/sheet.h"

static constexpr int16_t REPS_FLOOR = 1000; // fewest replications a run asks for

DeviateState sim_deviates;

static void
no_progress()
{}

static SimProgressHook progress_hook = no_progress; // the worksheet's progress display
static SeedSource seed_source = time_seed;          // time_seed, or a test's fixed seed

void
simulate_set_progress_hook(SimProgressHook hook)
{
    progress_hook = hook != nullptr ? hook : no_progress;
}

void
simulate_set_seed_source(SeedSource src)
{
    seed_source = src != nullptr ? src : time_seed;
}

static Process
run_process()
{
    return Process{run.spec_lower, run.spec_upper, run.target,
                   run.proc_mean,  run.proc_sigma, run.sample_size};
}

void
compute_indices()
{
    run.bound_valid = 0;
    // The two bounds no longer fit the inputs: their displays go blank at once.
    ws_clear_field(WS_BOUND);
    ws_clear_field(WS_SIM_BOUND);
    while (kbd_key_ready())
        kbd_read_key();

    Process p = run_process();
    Indices ix;
    capability_indices(&p, &ix);
    run.spec_upper = p.usl;
    run.proc_sigma = p.sigma;
    run.sample_size = p.n;
    run.tolerance = ix.tolerance;
    run.cp_index = ix.cp;
    run.cpk_index = ix.cpk;
    run.cpm_index = ix.cpm;
}

// The bound's terms from the current inputs and cpm_index; clamps alpha, leaves
// sim_bound alone.
static void
bound_refresh()
{
    Process p = run_process();
    Bound b;
    capability_bound(&p, run.cpm_index, &run.alpha, &b);
    run.off_target_sq = b.off_target_sq;
    run.eff_dof = b.eff_dof;
    run.chi2_value = b.chi2_value;
    run.cpm_bound = b.bound;
}

void
compute_cpm_bound()
{
    bound_refresh();
    run.sim_bound = run.cpm_bound;

    if (run.report_file == nullptr) return;
    Process p = run_process();
    Indices ix = {run.tolerance, run.cp_index, run.cpk_index, run.cpm_index};
    Bound b = {run.off_target_sq, run.eff_dof, run.chi2_value, run.cpm_bound};
    report_bound(run.report_file, &p, &ix, run.alpha, &b);
    // Complete on disk before the program next waits for a key, or the user is told.
    file_check_written(&run.report_file, run.report_name);
}

// Every 10 replications: the counters into the run state and onto the worksheet; a key
// waiting before the limit stops the run, and the keys that stop it are not left for
// the worksheet.
static int
simulate_tick(const SimCounts *counts, int last, void *)
{
    ws.sim_reps = counts->reps;
    ws.sim_below = counts->below;
    ws.sim_fraction = counts->fraction;
    progress_hook();
    cursor_hide();
    if (last || !kbd_key_ready()) return 0;
    while (kbd_key_ready())
        kbd_read_key();
    return 1;
}

// The simulation's figures in a unit of a power of two where the inputs pass 1e100 or
// lie below 1e-100: Cpm does not change with the unit, the scaling is exact, and the
// squares of the replications' values neither overflow nor underflow. Elsewhere nothing
// changes, so the counts are the ones they always were.
static void
sim_unit(Process *p, double *tolerance)
{
    double big = std::fmax(std::fmax(std::fabs(p->mean), std::fabs(p->target)),
                           std::fmax(p->sigma, *tolerance));
    if (!(big > 1e100 || (big < 1e-100 && big > 0.0)) || !std::isfinite(big)) return;
    const int k = std::ilogb(big);
    for (double *v : {&p->lsl, &p->usl, &p->target, &p->mean, &p->sigma, tolerance})
        *v = std::ldexp(*v, -k);
}

void
simulate_cpm_bound()
{
    if (!(run.proc_sigma > 0.0)) run.proc_sigma = 10.0;
    if (run.sample_size < 2) run.sample_size = 2;
    run.cpm_index =
        capability_cpm(run.tolerance, run.proc_mean - run.target, run.proc_sigma);
    bound_refresh();

    if (run.sim_max_reps < REPS_FLOOR) run.sim_max_reps = REPS_FLOOR;

    ws.sim_seed = seed_source();
    Process p = run_process();
    if (run.report_file != nullptr) {
        report_sim_head(run.report_file, &p, run.tolerance, ws.sim_seed);
        // The head is on disk while the run goes on; a failed write closes the report.
        file_check_written(&run.report_file, run.report_name);
    }
    ws.sim_reps = 0;
    ws.sim_below = 0;

    SimCounts counts;
    double tolerance = run.tolerance;
    sim_unit(&p, &tolerance);
    capability_simulate(&p, tolerance, run.sim_bound, run.sim_max_reps, &ws.sim_seed,
                        &sim_deviates, simulate_tick, nullptr, &counts);

    if (run.report_file != nullptr) {
        report_sim_result(run.report_file, &counts, run.sim_bound);
        file_check_written(&run.report_file, run.report_name);
    }
    cursor_show();
}
