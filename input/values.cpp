/*
 * Appends values to a block that may begin as the caller's memory and moves to an allocation of
 * its own when full; the owned flag set by that move decides whether the block is later
 * reallocated, freed or left alone.
 */
#include "input/values.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "base/mem.h"

static constexpr long FIRST_ROOM = 1024; // values of the first block

int
values_push(ValueBuffer *buf, double v)
{
    if (buf->count >= buf->room) {
        long room = buf->room > 0 ? buf->room * 2 : FIRST_ROOM;
        if (room < buf->room || static_cast<unsigned long>(room) > SIZE_MAX / sizeof(double))
            return -1;
        size_t bytes = static_cast<size_t>(room) * sizeof(double);
        // A caller's block must not reach mem_realloc, so its values are copied into the new one
        // below.
        void *grown = buf->owned ? mem_realloc(buf->values, bytes) : mem_malloc(bytes);
        if (grown == nullptr) return -1;
        if (!buf->owned && buf->count > 0)
            std::memcpy(grown, buf->values, static_cast<size_t>(buf->count) * sizeof(double));
        buf->values = static_cast<double *>(grown);
        buf->room = room;
        buf->owned = 1;
    }
    buf->values[buf->count++] = v;
    return 0;
}

void
values_reset(ValueBuffer *buf, double *block, long room)
{
    if (buf->owned) mem_free(buf->values);
    buf->values = block;
    buf->count = 0;
    buf->room = block != nullptr ? room : 0;
    buf->owned = 0;
}
