#include <cstdio>
#include <cstdlib>
#include <unistd.h>

#include "shell/cli.h"
#include "app/program.h"
#include "shell/shell_report.h"
#include "app/seed.h"
#include "app/threads.h"
#include "base/mem.h"
#include "platform/platform.h"
#include "stats/pool.h"
#include "stats/simulate.h"

int
main(int argc, char **argv)
{
    CliOptions opt;
    cli_parse(argc, argv, &opt, stdout, stderr);
    if (opt.action == CLI_DONE) return opt.status;
    if (opt.action == CLI_REPORT) {
        int status = shell_report_run(&opt, stderr);
        mem_free(opt.report_files);
        return status;
    }
    simulate_set_threads(
        threads_wanted(std::getenv("ZORVIK_THREADS"), sysconf(_SC_NPROCESSORS_ONLN)));
    // Where a key can wake a sleeping thread, the program's thread sleeps while its helpers
    // compute, so that a key reaches it at once even on a loaded machine.
    if (plat_sleep_for_key(0) >= 0) pool_set_waiter(plat_sleep_for_key);
    int16_t seed;
    if (seed_wanted(std::getenv("ZORVIK_SEED"), &seed)) seed_fix(seed);
    if (opt.batch_base[0] != '\0') program_main_batch(opt.batch_base);
    program_main();
}
