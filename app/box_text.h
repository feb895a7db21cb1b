#pragma once
// Text laid out for the boxes and screens of the program: appending to a text being
// built, and breaking a long text at blanks into lines of a given width.
#include <cstddef>

// Appends text to the terminated string in buf (of size bytes), cut where buf is full.
void box_text_append(char *buf, size_t size, const char *text);

// How many characters of text go on a line of room columns: all of it when it fits,
// else up to the last blank within room, else (one long word) room. *next_out is where
// the next line starts: after them and the blanks that follow.
int box_text_line(const char *text, int room, const char **next_out);
