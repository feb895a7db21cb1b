/*
 * Writes a title, its "name = value" lines and a blank line, gathering write failures in the
 * SectionWriter so that one check of section_end covers them all.
 */
#include "report/section.h"

#include "base/fmt.h"

void
section_begin(SectionWriter *w, FILE *out, const char *title)
{
    w->out = out;
    w->failed = fmt_fprintf(out, "%s\n", title) < 0;
}

void
section_line(const char *name, const char *value, void *ctx)
{
    SectionWriter *w = static_cast<SectionWriter *>(ctx);
    if (fmt_fprintf(w->out, "%s = %s\n", name, value) < 0) w->failed = 1;
}

int
section_end(SectionWriter *w)
{
    if (fmt_fprintf(w->out, "\n") < 0) w->failed = 1;
    return w->failed ? -1 : 0;
}
