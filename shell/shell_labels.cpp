#include "shell/shell_labels.h"

#include <cstdint>
#include <cstring>

#include "base/fmt.h"
#include "base/mem.h"

static char *text;     // every label, each ended by its NUL; or nullptr
static size_t used;    // bytes of text in use
static size_t room;    // bytes text can hold
static size_t *starts; // where label i starts in text; or nullptr
static long count;     // labels held
static long slots;     // entries starts can hold

void
shell_labels_reset()
{
    mem_free(text);
    mem_free(starts);
    text = nullptr;
    starts = nullptr;
    used = room = 0;
    count = slots = 0;
}

int
shell_labels_push(const char *label)
{
    size_t n = std::strlen(label) + 1;
    if (used + n > room) {
        size_t grown = room > 0 ? room * 2 : 4096;
        while (grown < used + n)
            grown *= 2;
        char *more = static_cast<char *>(mem_realloc(text, grown));
        if (more == nullptr) return -1;
        text = more;
        room = grown;
    }
    if (count == slots) {
        long grown = slots > 0 ? slots * 2 : 1024;
        if (static_cast<unsigned long>(grown) > SIZE_MAX / sizeof *starts) return -1;
        size_t *more = static_cast<size_t *>(mem_realloc(starts, grown * sizeof *starts));
        if (more == nullptr) return -1;
        starts = more;
        slots = grown;
    }
    std::memcpy(text + used, label, n);
    starts[count++] = used;
    used += n;
    return 0;
}

long
shell_labels_count()
{
    return count;
}

const char *
shell_labels_at(long i)
{
    return i >= 0 && i < count ? text + starts[i] : nullptr;
}

void
shell_labels_point_name(int index, char *buf, size_t size)
{
    const char *label = count > 0 ? shell_labels_at(index) : nullptr;
    if (label != nullptr)
        fmt_snprintf(buf, size, "%s", label);
    else
        fmt_snprintf(buf, size, "%d", index + 1);
}
