/*
 * Routes numeric failure messages through one replaceable hook shared by the whole process.
 */
#include "stats/numerr.h"

static void
numerr_ignore(const char *)
{}

static NumErrHook numerr_hook = numerr_ignore; // fatal_error in the program

void
numerr_set_hook(NumErrHook hook)
{
    // Never stores null, so numerr_report can call unchecked.
    numerr_hook = hook != nullptr ? hook : numerr_ignore;
}

void
numerr_report(const char *msg)
{
    numerr_hook(msg);
}
