#pragma once
// A growing array of observations, for the shell's reports, which keep every value of a
// file or of standard input (the program's own sample holds OBS_MAX). It may start in a
// block of the caller's, and doubles as it fills, so that a million values cost about ten
// reallocations.
#include <cstddef>

struct ValueBuffer {
    double *values; // the caller's block or a mem_malloc'ed one of room doubles; or nullptr
    long count;     // values held
    long room;      // values the block can hold
    int owned;      // 1 when values is this buffer's own allocation
};

// Appends v. Returns 0, or -1 leaving the buffer as it was when there is no memory for it.
int values_push(ValueBuffer *buf, double v);
// Gives back an owned block and empties the buffer, back in `block` of `room` values (the
// caller's, or nullptr and 0); safe on a zeroed or freed one.
void values_reset(ValueBuffer *buf, double *block, long room);
