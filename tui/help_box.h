#pragma once
// A help text in a pop-up box over whatever is on the screen: it opens, waits for one
// key and closes, leaving every cell and the cursor (place and shape) as they were.

#include <cstdint>

constexpr int HELP_BOX_MAX_LINES = 21; // text rows that fit with the frame and the shadow
constexpr int HELP_BOX_MAX_WIDTH = 74; // text columns that fit with frame, margins, shadow

// Shows text (lines split at '\n', each cut at HELP_BOX_MAX_WIDTH, the lines past
// HELP_BOX_MAX_LINES left out) in a box centred on the page, title on its top edge, and
// waits for a key, which is swallowed. Returns 0, or -1 when the box could not be had
// (no memory): nothing is shown and no key is read.
int help_box_show(const char *title, const char *text);
// The same box with note in its bottom edge instead of " Any key goes back ": the key
// that closed it goes to *key_out (as kbd_read_key gives it) for the caller to act on,
// such as turning a page. Returns 0, or -1 with nothing shown and no key read.
int help_box_page(const char *title, const char *text, const char *note, uint16_t *key_out);
