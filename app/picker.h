#pragma once
// The batch-file picker over the current directory's ".dat" files.
#include <cstdint>

// buf holds the extension on entry; on return the chosen base name, "ESCKEY" or "notfound".
void pick_file(char *buf);
int dir_list(const char *pattern, int max_names, char **names, char *store, int16_t *count_out);
