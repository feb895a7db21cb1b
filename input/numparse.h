#pragma once
// Reads one observation from the front of a typed answer or a batch-file line: leading
// white space, an optional sign, digits with an optional point (at least one digit) and
// an optional exponent; whatever follows the number is ignored.
#include <cstddef>

constexpr int NUM_OK = 0;         // a number, stored in *value_out
constexpr int NUM_NONE = -1;      // the text does not begin with a number
constexpr int NUM_TOO_LARGE = -2; // a number, but beyond the range of a double

// Parses text[0..len-1] (a NUL ends it earlier). Values too small for a double come back
// as the nearest one (possibly 0); *value_out is written only with NUM_OK.
int num_parse(const char *text, size_t len, double *value_out);
// The same grammar for a text that must be a number and nothing else (a spreadsheet
// cell, an option's value): white space may stand around it, anything else makes NUM_NONE.
int num_parse_whole(const char *text, size_t len, double *value_out);
