#pragma once
// Decoded keys waiting to be read, oldest first: the one queue of the terminal and the
// browser platform alike. A Ctrl-C waits behind the keys typed before it, so that they
// reach the program first and none of them is taken as the answer to its question. A
// click (KEY_CODE_POINTER) waits in it with the cell it was made on.
#include <cstdint>

// Decoded keys not yet read. The platforms decode no more while it is full, so that a
// long paste waits in the terminal's input (or the page's) rather than being cut.
constexpr int KEYQ_KEYS = 64;

// Appends a key. Returns 0, or -1 when the queue is full and the key was not taken.
int keyq_push(uint16_t code);
// Appends a click on the cell (row, col): KEY_CODE_POINTER with its place. 0 or -1.
int keyq_push_pointer(int row, int col);
int keyq_count();
// Takes the oldest key. Call only when keyq_count() > 0.
uint16_t keyq_pop();
// The oldest key without taking it, with its cell when it is a click (else -1, -1).
// Call only when keyq_count() > 0.
uint16_t keyq_peek(int *row_out, int *col_out);
// Raises SIGINT for each Ctrl-C at the front of the queue, whose handler records the
// request (or ignores it while the question is open); it is never handed over as a key.
void keyq_take_breaks();
void keyq_clear();
