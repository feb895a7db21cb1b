#pragma once
// The batch-file look-up over the current directory, for the picker and for the command
// line's NAME and --report: the files that match a pattern, and the file of a base name.
#include <cstddef>
#include <cstdint>

// The file the picker would open for base name base with the extension ext: the
// current directory's regular file named base.ext, letter case ignored (one spelt
// exactly so is preferred), into listed_out (PLAT_NAME_MAX bytes). -1 when none is.
int pick_named(const char *base, const char *ext, char *listed_out);
// Bytes a store must have for dir_list(pattern, max_names, ...): max_names full names.
size_t dir_store_size(const char *pattern, int max_names);
int dir_list(const char *pattern, int max_names, char **names, char *store, int16_t *count_out);
