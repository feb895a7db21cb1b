#pragma once
// Decoded keys waiting to be read, oldest first: the one queue of the terminal and the
// browser platform alike. A Ctrl-C waits behind the keys typed before it, so that they
// reach the program first and none of them is taken as the answer to its question.
#include <cstdint>

constexpr int KEYQ_KEYS = 64; // decoded keys not yet read

// Appends a key; a full queue drops it.
void keyq_push(uint16_t code);
int keyq_count();
// Takes the oldest key. Call only when keyq_count() > 0.
uint16_t keyq_pop();
// Raises SIGINT for each Ctrl-C at the front of the queue, whose handler records the
// request (or ignores it while the question is open); it is never handed over as a key.
void keyq_take_breaks();
void keyq_clear();
