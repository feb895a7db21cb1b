#include "platform/cp437.h"

// Filled in by the terminal renderer's work; a placeholder keeps the build whole.
const uint32_t cp437_to_unicode[256] = {};
