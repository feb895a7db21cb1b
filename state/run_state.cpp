/*
 * Defines the shared record and gives its inputs start-up values, leaving computed values, open
 * files, windows and observations untouched.
 */
#include "state/run_state.h"

#include <cstring>

RunState run;

void
run_state_defaults()
{
    run.target = 50.0;
    run.spec_lower = 0.0;
    run.spec_upper = 100.0;
    run.proc_mean = 50.0;
    run.proc_sigma = 10.0;
    run.sample_size = 10;
    run.alpha = 0.05;
    run.sim_max_reps = 10000;
    std::strcpy(run.report_name, "<<none>>");
    std::strcpy(run.batch_name, "<<none>>");
}
