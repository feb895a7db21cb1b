#pragma once
// A growing array of observations, for the shell's reports, which keep every value of a
// file or of standard input (the program's own sample holds OBS_MAX). It doubles as it
// fills, so that a million values cost about twenty reallocations.
#include <cstddef>

struct ValueBuffer {
    double *values; // std::malloc'ed block of room doubles, or nullptr
    long count;     // values held
    long room;      // values the block can hold
};

// Appends v. Returns 0, or -1 leaving the buffer as it was when there is no memory for it.
int values_push(ValueBuffer *buf, double v);
// Gives back the block and empties the buffer; safe on a zeroed or freed one.
void values_free(ValueBuffer *buf);
