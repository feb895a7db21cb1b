#pragma once
// The batch-file picker over the current directory's ".dat" files.
#include <cstddef>
#include <cstdint>

#include "platform/platform.h"

constexpr int PICK_MAX = 20; // most names the picker lists

// The chosen file's name as the directory lists it (RUN1.DAT, run2.Dat), set by pick_file
// when it hands back a base name; the replay opens this, not the base name with ".dat".
extern char pick_listed_name[PLAT_NAME_MAX];

// The file the picker would open for base name base with the extension ext: the
// current directory's regular file named base.ext, letter case ignored (one spelt
// exactly so is preferred), into listed_out (PLAT_NAME_MAX bytes). -1 when none is.
int pick_named(const char *base, const char *ext, char *listed_out);
// buf holds the extension on entry; on return the chosen base name, "ESCKEY" or "notfound".
void pick_file(char *buf);
// Bytes a store must have for dir_list(pattern, max_names, ...): max_names full names.
size_t dir_store_size(const char *pattern, int max_names);
int dir_list(const char *pattern, int max_names, char **names, char *store, int16_t *count_out);
