#include "report/point_name.h"

#include <cstring>

#include "base/fmt.h"
#include "base/mem.h"

static void
name_from_0(int index, char *buf, size_t size)
{
    fmt_snprintf(buf, size, "%d", index);
}

static PointNameHook namer = name_from_0; // the installed namer

void
point_name_set_hook(PointNameHook hook)
{
    namer = hook != nullptr ? hook : name_from_0;
}

void
point_name(int index, char *buf, size_t size)
{
    if (size == 0) return;
    buf[0] = '\0';
    namer(index, buf, size);
}

char *
point_name_list(const int *points, int count)
{
    static constexpr size_t NAME_ROOM = 72; // a label's 64 bytes and room to spare
    size_t room = 1, len = 0;
    char *text = static_cast<char *>(mem_malloc(room));
    if (text == nullptr) return nullptr;
    text[0] = '\0';
    for (int i = 0; i < count; i++) {
        char name[NAME_ROOM];
        point_name(points[i], name, sizeof name);
        size_t n = std::strlen(name) + (i > 0);
        if (len + n + 1 > room) {
            size_t grown = (len + n + 1) * 2;
            char *more = static_cast<char *>(mem_realloc(text, grown));
            if (more == nullptr) {
                mem_free(text);
                return nullptr;
            }
            text = more;
            room = grown;
        }
        if (i > 0) text[len++] = ' ';
        std::memcpy(text + len, name, n - (i > 0) + 1);
        len += n - (i > 0);
    }
    return text;
}
