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
static long *rows;     // the row of each value; or nullptr
static long row_count; // rows held
static long row_slots; // entries rows can hold

void
shell_labels_reset()
{
    mem_free(text);
    mem_free(starts);
    shell_labels_drop_rows();
    text = nullptr;
    starts = nullptr;
    used = room = 0;
    count = slots = 0;
}

// *block of *room_out entries of each bytes made room for one more (doubled when full).
// Returns 0, or -1 without the memory.
static int
make_room(void **block, long held, long *room_out, size_t each)
{
    if (held < *room_out) return 0;
    long grown = *room_out > 0 ? *room_out * 2 : 1024;
    if (static_cast<unsigned long>(grown) > SIZE_MAX / each) return -1;
    void *more = mem_realloc(*block, static_cast<size_t>(grown) * each);
    if (more == nullptr) return -1;
    *block = more;
    *room_out = grown;
    return 0;
}

int
shell_labels_push(const char *label)
{
    size_t len = std::strlen(label);
    if (len >= SHELL_LABEL_ROOM) { // no continuation byte first past the cut
        len = SHELL_LABEL_ROOM - 1;
        while (len > 0 && (static_cast<unsigned char>(label[len]) & 0xC0) == 0x80)
            len--;
    }
    const size_t n = len + 1;
    if (used + n > room) {
        size_t grown = room > 0 ? room * 2 : 4096;
        while (grown < used + n)
            grown *= 2;
        char *more = static_cast<char *>(mem_realloc(text, grown));
        if (more == nullptr) return -1;
        text = more;
        room = grown;
    }
    void *block = starts;
    const int rc = make_room(&block, count, &slots, sizeof *starts);
    starts = static_cast<size_t *>(block);
    if (rc != 0) return -1;
    std::memcpy(text + used, label, len);
    text[used + len] = '\0';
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

int
shell_labels_push_row(long row)
{
    void *block = rows;
    const int rc = make_room(&block, row_count, &row_slots, sizeof *rows);
    rows = static_cast<long *>(block);
    if (rc != 0) return -1;
    rows[row_count++] = row;
    return 0;
}

void
shell_labels_drop_rows()
{
    mem_free(rows);
    rows = nullptr;
    row_count = row_slots = 0;
}

long
shell_labels_rows_held()
{
    return row_count;
}

long
shell_labels_row(long i)
{
    return i >= 0 && i < row_count ? rows[i] : i + 1;
}

void
shell_labels_point_name(int index, char *buf, size_t size)
{
    const char *label = count > 0 ? shell_labels_at(index) : nullptr;
    if (label != nullptr)
        shell_shown(label, buf, size);
    else
        fmt_snprintf(buf, size, "%ld", shell_labels_row(index));
}

// Bytes of the UTF-8 character text starts with, or 0 when it starts with no character.
static size_t
utf8_length(const unsigned char *t)
{
    size_t n = t[0] < 0x80 ? 1 : t[0] >= 0xC2 && t[0] <= 0xDF ? 2 : t[0] >= 0xE0 && t[0] <= 0xEF ? 3
             : t[0] >= 0xF0 && t[0] <= 0xF4 ? 4 : 0;
    for (size_t k = 1; k < n; k++)
        if ((t[k] & 0xC0) != 0x80) return 0;
    if (n == 3 && ((t[0] == 0xE0 && t[1] < 0xA0) || (t[0] == 0xED && t[1] >= 0xA0))) return 0;
    if (n == 4 && ((t[0] == 0xF0 && t[1] < 0x90) || (t[0] == 0xF4 && t[1] >= 0x90))) return 0;
    return n;
}

void
shell_shown(const char *in, char *out, size_t size)
{
    if (size == 0) return;
    const auto *t = reinterpret_cast<const unsigned char *>(in);
    size_t len = 0;
    while (*t != '\0') {
        size_t n = utf8_length(t);
        const bool plain = n > 1 || (n == 1 && t[0] >= 0x20 && t[0] != 0x7f);
        const size_t need = plain ? n : 4;
        if (len + need + 1 > size) break;
        if (plain) {
            std::memcpy(out + len, t, n);
        } else {
            fmt_snprintf(out + len, 5, "\\%03o", t[0]);
            n = 1;
        }
        len += need;
        t += n;
    }
    out[len] = '\0';
}
