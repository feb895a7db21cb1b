#pragma once
// Code page 437 as Unicode, for the terminal and for tests that read a terminal back.
#include <cstdint>

// The Unicode code point of each CP437 byte, the control range shown as its PC glyph.
extern const uint32_t cp437_to_unicode[256];
