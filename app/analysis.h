#pragma once
// Choice A of the main menu: set-up, observation entry or replay, listing, statistics
// and histogram of one sample.
#include "tui/win.h"

void analyse_sample_data();
void win_get_line(Window *win, char *buf, int char_class, const char *accepted, int max_len);
