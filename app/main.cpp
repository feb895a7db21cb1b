#include "app/program.h"

int
main()
{
    program_main();
}
