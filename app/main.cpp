#include <cstdio>

#include "app/cli.h"
#include "app/program.h"

int
main(int argc, char **argv)
{
    CliOptions opt;
    cli_parse(argc, argv, &opt, stdout, stderr);
    if (opt.action == CLI_DONE) return opt.status;
    if (opt.batch_base[0] != '\0') program_main_batch(opt.batch_base);
    program_main();
}
