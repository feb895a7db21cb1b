#pragma once
// Calculator-style editors of a number in place on the screen, at the cursor.
#include <cstdint>

// Both return the key that ended the edit, or -1 for a width they do not take.
int edit_real(double *value, int width, int beep_on_refusal, int finish_on_last_decimal);
int edit_int(int16_t *value, int width, int beep_on_refusal);
// While edit_real runs (from a function-key hook in its middle): the value it would store
// if the edit ended now. -1 when no real-number edit runs.
int edit_real_shown(double *value_out);
void round3(double *value);
