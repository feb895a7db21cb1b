#pragma once
// Writes the run state's values into the fields of the worksheet picture.

void worksheet_show();
void worksheet_show_sim();
int scr_print_masked(const char *mask, int flag, int fg, int bg, const char *fmt, const char *text);
int char_index(int ch, const char *s);
