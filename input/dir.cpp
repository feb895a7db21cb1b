// The batch-file look-up: the current directory's files that match a pattern, and the
// file a base name and an extension name, letter case ignored as DOS names ignore it.
#include "input/dir.h"

#include <cstring>

#include "base/fmt.h"
#include "platform/platform.h"

size_t
dir_store_size(const char *pattern, int max_names)
{
    // The directory part is at most the pattern and one backslash; a name fits the
    // platform's limit, terminator included.
    return static_cast<size_t>(max_names) * (std::strlen(pattern) + 1 + PLAT_NAME_MAX);
}

int
dir_list(const char *pattern, int max_names, char **names, char *store, int16_t *count_out)
{
    // The directory part is a prefix of the pattern, or one of the roots below; it is
    // copied straight into the store, so listing needs no memory of its own.
    const char *dir = "\\";
    size_t dir_len = 1;
    const char *file;
    const char *slash = std::strrchr(pattern, '\\');
    const char *colon = std::strchr(pattern, ':');
    if (slash != nullptr) {
        dir = pattern;
        dir_len = static_cast<size_t>(slash - pattern) + 1;
        file = slash + 1;
    } else if (colon != nullptr) {
        dir = pattern;
        dir_len = static_cast<size_t>(colon - pattern) + 1;
        file = colon + 1;
    } else {
        file = pattern;
    }
    const bool drive_root = slash == nullptr && colon != nullptr; // "X:" gets its backslash

    // The platform searches the current directory, which is what the directory part of
    // every pattern the picker builds names; only the file part goes to it.
    int count = 0;
    char *next = store;
    PlatFind find;
    char name[PLAT_NAME_MAX];
    for (int rc = plat_find_first(file, &find, name); rc == 0; rc = plat_find_next(&find, name)) {
        if (name[0] == '.') continue;
        if (count == max_names) {
            plat_find_close(&find);
            break;
        }
        names[count++] = next;
        std::memcpy(next, dir, dir_len);
        next += dir_len;
        if (drive_root) *next++ = '\\';
        std::strcpy(next, name);
        next += std::strlen(next) + 1;
    }
    *count_out = static_cast<int16_t>(count);
    return 0;
}

int
pick_named(const char *base, const char *ext, char *listed_out)
{
    char wanted[PLAT_NAME_MAX];
    if (std::strpbrk(base, "*?/") != nullptr) return -1; // the search would take them as patterns
    fmt_snprintf(wanted, sizeof wanted, "%s.%s", base, ext);
    listed_out[0] = '\0';
    PlatFind find;
    char name[PLAT_NAME_MAX];
    for (int rc = plat_find_first(wanted, &find, name); rc == 0; rc = plat_find_next(&find, name)) {
        if (listed_out[0] == '\0') std::strcpy(listed_out, name);
        if (std::strcmp(name, wanted) == 0) {
            std::strcpy(listed_out, name);
            plat_find_close(&find);
            break;
        }
    }
    return listed_out[0] != '\0' ? 0 : -1;
}
