#pragma once
// Where the numeric routines report a failure they cannot repair: an argument outside the
// domain, a series that does not converge. The routine then returns NaN, unless the hook
// does not return; the program installs one that ends it with the message.

using NumErrHook = void (*)(const char *msg);
// nullptr restores the default, which does nothing.
void numerr_set_hook(NumErrHook hook);
void numerr_report(const char *msg);
