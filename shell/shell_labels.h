#pragma once
// The --label column's cells of the values read, one for each value in the same order,
// and the namer the shell's reports install for their lists of flagged points: the label,
// or without labels the observation's row counted from 1.
#include <cstddef>

// Forgets the labels and gives back their memory.
void shell_labels_reset();
// Appends the label of the next value. Returns 0, or -1 without the memory for it.
int shell_labels_push(const char *text);
// Labels held: 0 without --label.
long shell_labels_count();
// Label i (from 0), or nullptr past the last.
const char *shell_labels_at(long i);
// The name of observation index (from 0): its label when there are labels, else index + 1.
void shell_labels_point_name(int index, char *buf, size_t size);
