#pragma once
// Choice A of the main menu: set-up, observation entry or replay, listing, statistics
// and histogram of one sample.
#include "tui/win.h"

void analyse_sample_data();
// The same analysis with the batch file of base name base (NAME.dat, letter case
// ignored) taken as picked from the list; when it cannot be read, the set-up says so and
// the caller's main menu follows.
void analyse_named_batch(const char *base);
void win_get_line(Window *win, char *buf, int char_class, const char *accepted, int max_len);
