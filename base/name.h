#pragma once
// DOS file names: the base name is what comes before the first "." or blank, at most 8
// bytes of it. Every place that cuts a name to its base name cuts it here.
#include <cstddef>

// Bytes of the DOS base name that begins name: up to its first "." or blank, at most 8,
// and never the first bytes of a UTF-8 character whose rest would be cut off.
size_t base_name_len(const char *name);
