/*
 * Hands each request for an observation's name to one replaceable function, kept in a static
 * pointer that is never null.
 */
#include "report/point_name.h"

#include "base/fmt.h"

static void
name_from_0(int index, char *buf, size_t size)
{
    fmt_snprintf(buf, size, "%d", index);
}

static PointNameHook namer = name_from_0; // the installed namer

void
point_name_set_hook(PointNameHook hook)
{
    namer = hook != nullptr ? hook : name_from_0;
}

void
point_name(int index, char *buf, size_t size)
{
    if (size == 0) return;
    // The buffer is emptied first, so a namer that writes nothing leaves an empty name.
    buf[0] = '\0';
    namer(index, buf, size);
}
