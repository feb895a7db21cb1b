#pragma once
// Reading a batch file by the replay's rules: one observation per line that reads as a
// number, the data ended by a line starting with Q or q, every other line skipped. The
// analysis and the command line's --report both read their files through it.
#include <cstdint>
#include <cstdio>

#include "input/values.h"

constexpr int REPLAY_LINE_ROOM = 256; // bytes of the line buffer: a 254-character piece

// How a replay ended.
constexpr int REPLAY_Q = 0;     // at a Q line
constexpr int REPLAY_EOF = 1;   // the file ended without a Q line
constexpr int REPLAY_ERROR = 2; // the file could not be read to its end
constexpr int REPLAY_FULL = 3;  // a value came with the sample full: refused, reading ends
constexpr int REPLAY_NO_MEMORY = 4; // replay_read_all: no memory for the next value, reading ends

struct ReplayHooks {
    // A number too large for a double on line `line` (from 1), skipped; or nullptr.
    void (*too_large)(long line, void *ctx);
    // Called every few thousand pieces of a long file (signals are answered there); or
    // nullptr.
    void (*poll)();
    void *ctx;
};

// Leaves f after the UTF-8 byte-order mark EF BB BF at its start, or rewinds it (f must
// be seekable).
void replay_skip_byte_order_mark(FILE *f);
// 1 when f starts as UTF-16 text does: its byte-order mark FF FE or FE FF, or a NUL among
// its first two bytes (no text file of ours has one); else 0. f is left at its start.
int replay_is_utf16(FILE *f);
// Reads f from its start (a UTF-8 byte-order mark skipped) into values[*count_out ...]
// up to max values; line is the caller's buffer of REPLAY_LINE_ROOM bytes.
int replay_read(FILE *f, char *line, double *values, int16_t *count_out, int max,
                const ReplayHooks *hooks);
// The same reading into buf, every value the file holds, as many as memory takes.
int replay_read_all(FILE *f, char *line, ValueBuffer *buf, const ReplayHooks *hooks);
