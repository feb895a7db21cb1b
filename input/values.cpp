#include "input/values.h"

#include <cstdint>
#include <cstdlib>

#include "base/mem.h"

static constexpr long FIRST_ROOM = 1024; // values of the first block

int
values_push(ValueBuffer *buf, double v)
{
    if (buf->count >= buf->room) {
        long room = buf->room > 0 ? buf->room * 2 : FIRST_ROOM;
        if (room < buf->room || static_cast<unsigned long>(room) > SIZE_MAX / sizeof(double))
            return -1;
        void *grown = mem_realloc(buf->values, static_cast<size_t>(room) * sizeof(double));
        if (grown == nullptr) return -1;
        buf->values = static_cast<double *>(grown);
        buf->room = room;
    }
    buf->values[buf->count++] = v;
    return 0;
}

void
values_free(ValueBuffer *buf)
{
    mem_free(buf->values);
    buf->values = nullptr;
    buf->count = 0;
    buf->room = 0;
}
