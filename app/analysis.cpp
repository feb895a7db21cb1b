// Placeholder until the analysis lands.
#include "app/analysis.h"

void
analyse_sample_data()
{
}

void
win_get_line(Window *win, char *buf, int char_class, const char *accepted, int max_len)
{
    buf[0] = '\0';
}
