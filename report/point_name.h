#pragma once
// How the reports name an observation in their lists of flagged points. The screens count
// from 0, as their prompts do; the shell's reports install a namer that counts a file's
// rows from 1, or gives the user's own label of the row (a part number, a date).
#include <cstddef>

// Writes the name of observation index (from 0) into buf (size bytes).
using PointNameHook = void (*)(int index, char *buf, size_t size);
// nullptr puts the default back: the number from 0.
void point_name_set_hook(PointNameHook hook);
// The name of observation index by the installed namer.
void point_name(int index, char *buf, size_t size);
