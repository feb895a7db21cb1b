/*
 * Appends in place and measures wrapped lines without copying, so callers loop on next_out.
 */
#include "app/box_text.h"

#include <cstring>

#include "base/fmt.h"

void
box_text_append(char *buf, size_t size, const char *text)
{
    size_t len = std::strlen(buf);
    fmt_snprintf(buf + len, size - len, "%s", text);
}

int
box_text_line(const char *text, int room, const char **next_out)
{
    int take = static_cast<int>(std::strlen(text));
    if (take > room) {
        take = room;
        // Starting at text[room] lets "hello you" keep all of "hello" in room 5.
        while (take > 0 && text[take] != ' ')
            take--;
        // Left at 0, a long word would stall the caller's loop.
        if (take == 0) take = room;
    }
    const char *next = text + take;
    while (*next == ' ')
        next++;
    *next_out = next;
    return take;
}
