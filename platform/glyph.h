#pragma once
// How a CP437 character goes out to a terminal and comes back from one: its UTF-8 bytes,
// the VT100 line-drawing letter that draws it, its closest plain ASCII form, and the
// reverse lookup from a Unicode code point.
#include <cstdint>

// Writes the UTF-8 bytes of code point u (below 0x110000) into out (room for 4) and
// returns how many there are.
int glyph_utf8(uint32_t u, char *out);
// The printable ASCII character (32 to 126) that looks most like CP437 character ch.
char glyph_ascii(int ch);
// The letter of the VT100 alternate character set that draws ch, or 0 when there is none.
char glyph_acs(int ch);
// The CP437 character whose glyph is u (a blank gives 0x20, not 0x00), or -1.
int glyph_from_unicode(uint32_t u);
