#include "shell/shell_sub_read.h"

#include <climits>
#include <cstring>

#include "base/mem.h"
#include "input/values.h"

static int *starts;                  // where each subgroup starts, mem_malloc'ed; or nullptr
static int count, room;              // starts held, room for them
static long seen;                    // values passed in the pass under way
static char last[CSV_CELL_ROOM];     // the cell of the value before
static bool refused;                 // the pass ran out of memory for the starts

void
shell_sub_read_reset()
{
    mem_free(starts);
    starts = nullptr;
    count = room = 0;
}

// After each value: its cell of the subgroups' column, a new subgroup where it differs
// from the one before (the first value always starts one).
static void
keep_cell(const char *text, void *ctx)
{
    if (refused) return;
    if (seen == 0 || std::strcmp(text, last) != 0) {
        if (count == room) {
            const int grown = room == 0 ? 64 : room * 2;
            int *more = static_cast<int *>(mem_realloc(starts, grown * sizeof(int)));
            if (more == nullptr || seen > INT_MAX) {
                refused = true;
                return;
            }
            starts = more;
            room = grown;
        }
        starts[count++] = static_cast<int>(seen);
        std::snprintf(last, sizeof last, "%s", text);
    }
    seen++;
}

int
shell_sub_read(FILE *f, const CsvLayout *l, const CsvColumn *column, const char *name,
               long expected)
{
    shell_sub_read_reset();
    seen = 0;
    refused = false;
    last[0] = '\0';
    ValueBuffer values = {nullptr, 0, 0, 0};
    const CsvColumn by = {0, name};
    CsvHooks hooks = {nullptr, nullptr, nullptr, keep_cell, nullptr};
    int end = csv_read_all(f, l, column, &by, &values, &hooks);
    values_reset(&values, nullptr, 0);
    if (end == CSV_END && refused) end = CSV_NO_MEMORY;
    if (end == CSV_END && seen != expected) end = CSV_ERROR;
    if (end != CSV_END) shell_sub_read_reset();
    return end;
}

const int *
shell_sub_read_starts(int *count_out)
{
    *count_out = count;
    return starts;
}
