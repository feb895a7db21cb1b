#pragma once
// The stored worksheet picture, run-length coded, and its decoder.
#include <cstdint>

#include "tui/scr.h"

extern const uint16_t ws_image_data[];
extern const int ws_image_words;

// Decodes a coded image into dst. 0 at the end marker; -1, nothing written, when src
// does not begin with the marker.
int scr_unpack(Cell *dst, const uint16_t *src);
