#pragma once
// --subgroup NAME: the subgroups of a delimited file by one of its columns, a new one
// wherever that column's cell changes from the line before, read beside the values in a
// second pass over the file, and kept for the file's study.
#include <cstdio>

#include "input/csv.h"

// Forgets the subgroups read and gives back their memory.
void shell_sub_read_reset();
// Reads f again (layout l), the values of column beside the cells of the column headed
// name, and keeps where each subgroup starts. Returns CSV_END, CSV_NO_LABEL when no column
// is headed name, CSV_NO_MEMORY, or CSV_ERROR (also when the pass gives another count of
// values than expected).
int shell_sub_read(FILE *f, const CsvLayout *l, const CsvColumn *column, const char *name,
                   long expected);
// The subgroups' starts read (ascending, the first 0) and their count; nullptr when none.
const int *shell_sub_read_starts(int *count_out);
