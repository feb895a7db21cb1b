#include "stats/bound.h"

#include <cmath>

#include "app/program.h"
#include "app/run_state.h"
#include "stats/quantile.h"
#include "base/fmt.h"

// Closes every report section: 70 asterisks and an empty line.
static constexpr char STARS[] =
    "\n**********************************************************************\n\n";

// Above this many effective degrees of freedom the normal approximation of the factor
// takes over from the chi-square point.
static constexpr double NORMAL_DOF = 100.0;

// Cpm x sqrt(c / nu), c the lower alpha point of chi-square with the effective degrees
// of freedom nu = n (1 + d^2)^2 / (1 + 2 d^2), d the off-target distance in sigmas; for
// nu > 100, Cpm x (1 - z(1 - alpha) / sqrt(2 nu)). Needs sigma > 0 and n >= 2, as
// compute_indices leaves them.
void
bound_refresh()
{
    double d = (run.proc_mean - run.target) / run.proc_sigma;
    double d2 = d * d;
    run.off_target_sq = d2;
    double nu = (d2 + 1.0) * (d2 + 1.0) / (2.0 * d2 + 1.0) * run.sample_size;
    // A mean some 1e154 sigmas off target overflows this to inf / inf. nu grows without
    // bound there, so take it as infinite (normal branch, factor 1) rather than hand a NaN
    // shape to the chi-square search, which would end the program.
    if (std::isnan(nu)) nu = HUGE_VAL;
    run.eff_dof = nu;
    // Stored for every nu, also where the factor below does not use it.
    run.chi2_value = 2.0 * inv_gammp(run.alpha, 0.5 * nu);
    double factor;
    if (nu > NORMAL_DOF)
        factor = 1.0 - normal_quantile(1.0 - run.alpha) / std::sqrt(2.0 * nu);
    else
        factor = std::sqrt(run.chi2_value / nu);
    run.cpm_bound = factor * run.cpm_index;
}

// Clamps alpha into [0.01, 0.5], computes the bound, offers it as the value the
// simulation tests, and appends the bound section to the report when one is open.
void
compute_cpm_bound()
{
    if (run.alpha < 0.01)
        run.alpha = 0.01;
    else if (run.alpha > 0.5)
        run.alpha = 0.5;
    bound_refresh();
    run.sim_bound = run.cpm_bound;

    FILE *f = run.report_file;
    if (f == nullptr) return;
    fmt_fprintf(f, "\n\nCapability Indices and Bounds for...");
    fmt_fprintf(f, "\nProcess Target Value = %9.7g.", run.target);
    fmt_fprintf(f, "\nProcess Mean Value   = %9.7g.", run.proc_mean);
    fmt_fprintf(f, "\nProcess Std.Deviation= %9.7g.", run.proc_sigma);
    fmt_fprintf(f, "\nProcess Tolerance (USL-LSL) will be %9.7g.", run.tolerance);
    fmt_fprintf(f, "\nNumber Observations  = %4d.", run.sample_size);
    fmt_fprintf(f, "\nAlpha Signific.Level = %4.2lf", run.alpha);
    fmt_fprintf(f, "\nAmerican   Cp Index  = %5.2lf.", run.cp_index);
    fmt_fprintf(f, "\nAmerican   Cpk Index = %5.2lf.", run.cpk_index);
    fmt_fprintf(f, "\nTaguchi's  Cpm Index = %5.2lf.", run.cpm_index);
    fmt_fprintf(f, "\nLow.Confidence Bound = %5.2lf.", run.cpm_bound);
    fmt_fprintf(f, "%s", STARS);
    // Complete on disk before the program next waits for a key, or the user is told.
    file_check_written(&run.report_file, run.report_name);
}
