#pragma once
// The batch-file picker over the current directory's ".dat" files.
#include "input/dir.h"
#include "platform/platform.h"

constexpr int PICK_MAX = 20; // most names the picker lists

// The chosen file's name as the directory lists it (RUN1.DAT, run2.Dat), set by pick_file
// when it hands back a base name; the replay opens this, not the base name with ".dat".
extern char pick_listed_name[PLAT_NAME_MAX];

// buf holds the extension on entry; on return the chosen base name, "ESCKEY" or "notfound".
void pick_file(char *buf);
