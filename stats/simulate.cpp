#include "stats/simulate.h"

#include <cmath>

#include "app/program.h"
#include "app/run_state.h"
#include "stats/bound.h"
#include "stats/deviate.h"
#include "base/fmt.h"
#include "tui/scr.h"

// Closes every report section: 70 asterisks and an empty line.
static constexpr char STARS[] =
    "\n**********************************************************************\n\n";

// The replication counter is 16 bits: a run stops here at the latest, so a limit near
// 32767 cannot wrap the counter into an endless run.
static constexpr int16_t REPS_CEILING = 32760;
static constexpr int16_t REPS_FLOOR = 1000;
static constexpr int REFRESH_EVERY = 10; // replications between progress and key checks
static constexpr double S_FLOOR = 1e-06; // s of a subsample whose scatter rounds to 0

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

// Runs replications of a normal subsample of sample_size observations from the
// process, counting those whose Cpm estimate falls strictly below sim_bound, until
// sim_max_reps (at least 1000) are done or a key is pressed; the limit and the keyboard
// are looked at every 10 replications only. Refreshes the bound first and writes the
// simulation section to the report when one is open.
void
simulate_cpm_bound()
{
    if (!(run.proc_sigma > 0.0)) run.proc_sigma = 10.0;
    if (run.sample_size < 2) run.sample_size = 2;
    if (run.alpha < 0.01)
        run.alpha = 0.01;
    else if (run.alpha > 0.5)
        run.alpha = 0.5;

    double off = run.proc_mean - run.target;
    run.cpm_index =
        run.tolerance / std::sqrt(off * off + run.proc_sigma * run.proc_sigma) * (1.0 / 6.0);
    bound_refresh();

    if (run.sim_max_reps < REPS_FLOOR) run.sim_max_reps = REPS_FLOOR;

    FILE *f = run.report_file;
    if (f != nullptr) {
        fmt_fprintf(f, "\n\nNormal Theory Capability Bound Simulation...");
        fmt_fprintf(f, "\nProcess Tolerance will be %9.7g.", run.tolerance);
        fmt_fprintf(f, "\nProcess Target Value will be %9.7g.", run.target);
        fmt_fprintf(f, "\nProcess Mean will be %9.7g.", run.proc_mean);
        fmt_fprintf(f, "\nProcess Standard Deviation will be %9.7g.", run.proc_sigma);
        fmt_fprintf(f, "\nSize of Normal Subsample will be %4d.", run.sample_size);
    }
    run.sim_seed = seed_source();
    if (f != nullptr) {
        fmt_fprintf(f, "\nRandom Number Seed  = %6d", run.sim_seed);
        // The header is on disk while the run goes on; a failed write closes the report.
        file_check_written(&run.report_file, run.report_name);
        f = run.report_file;
    }
    run.sim_reps = 0;
    run.sim_below = 0;

    // The loop's inputs do not change during a run; locals keep them in registers
    // across the calls of normal_deviate.
    const int n = run.sample_size;
    const double dn = n;
    const double mean = run.proc_mean;
    const double sigma = run.proc_sigma;
    const double target = run.target;
    const double tolerance = run.tolerance;
    const double bound = run.sim_bound;
    const int16_t limit = run.sim_max_reps < REPS_CEILING ? run.sim_max_reps : REPS_CEILING;
    int16_t reps = 0;
    int16_t below = 0;
    for (;;) {
        reps++;
        double sum = 0.0;
        double ssq = 0.0;
        for (int i = 0; i < n; i++) {
            double x = normal_deviate(&run.sim_seed) * sigma + mean;
            sum += x;
            ssq += (x - target) * (x - target);
        }
        double xbar = sum / dn;
        double dev = xbar - target;
        double ss = ssq - dn * (dev * dev); // sum of squares about xbar
        double s = ss > 0.0 ? std::sqrt(ss / dn) : S_FLOOR;
        double cpm = tolerance / std::sqrt(dev * dev + s * s) * (1.0 / 6.0);
        if (bound > cpm) below++;
        if (reps % REFRESH_EVERY != 0) continue;

        run.sim_reps = reps;
        run.sim_below = below;
        run.sim_fraction = static_cast<double>(below) / reps;
        progress_hook();
        cursor_hide();
        if (reps >= limit) break;
        if (kbd_key_ready()) {
            // The keys that stop the run are not left for the worksheet.
            while (kbd_key_ready())
                kbd_read_key();
            break;
        }
    }

    if (f != nullptr) {
        fmt_fprintf(f, "\nNumber of Simulation Replications = %5d", run.sim_reps);
        fmt_fprintf(f, "\nCpm Lower Bound = %6.3lf", run.sim_bound);
        fmt_fprintf(f, "\nProportion <=%5.3lf", run.sim_fraction);
        fmt_fprintf(f, "\nProportion >=%5.3lf", 1.0 - run.sim_fraction);
        fmt_fprintf(f, "%s", STARS);
        file_check_written(&run.report_file, run.report_name);
    }
    cursor_show();
}
