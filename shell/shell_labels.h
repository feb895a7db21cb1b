#pragma once
// The --label column's cells of the values read, one for each value in the same order,
// and the namer the shell's reports install for their lists of flagged points: the label,
// or without labels the observation's row counted from 1.
#include <cstddef>

// Forgets the labels and gives back their memory.
void shell_labels_reset();
constexpr int SHELL_LABEL_ROOM = 65; // bytes kept of a label, its NUL included

// Appends the label of the next value, cut to SHELL_LABEL_ROOM - 1 bytes between two UTF-8
// characters. Returns 0, or -1 without the memory for it.
int shell_labels_push(const char *text);
// Labels held: 0 without --label.
long shell_labels_count();
// Label i (from 0), or nullptr past the last.
const char *shell_labels_at(long i);
// Appends the data row the next value came from (from 1, as the file's rows count them).
// Returns 0, or -1 without the memory for it.
int shell_labels_push_row(long row);
// Forgets the rows (the values are then named by their place, from 1).
void shell_labels_drop_rows();
// Rows held: 0 when none was pushed.
long shell_labels_rows_held();
// The row of value i (from 0): as pushed, or i + 1 without rows.
long shell_labels_row(long i);
// The name of observation index (from 0): its label when there are labels, else its row.
void shell_labels_point_name(int index, char *buf, size_t size);

// text as a terminal may show it: control bytes (below 0x20, and 0x7f) and bytes that are
// no UTF-8 written as \ooo, into out (size bytes, cut at a character to fit).
void shell_shown(const char *text, char *out, size_t size);
