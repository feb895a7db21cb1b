// The batch-file picker: lists the current directory's files of one extension and lets
// the user choose one in a pick-list. Names are shown as DOS base names, but the file
// chosen is remembered exactly as listed, since the file system keeps letter case.
#include "app/picker.h"

#include <cstdlib>
#include <cstring>

#include "app/help.h"
#include "base/colour.h"
#include "base/fmt.h"
#include "base/mem.h"
#include "base/name.h"
#include "tui/kbd.h"
#include "tui/menu.h"
#include "tui/popup.h"
#include "tui/scr.h"

char pick_listed_name[PLAT_NAME_MAX];

constexpr int DIR_MAX = 4096; // longest current directory path the platform gives

// The DOS base name of a listed name into out (9 bytes).
static void
base_name(const char *name, char *out)
{
    size_t n = base_name_len(name);
    std::memcpy(out, name, n);
    out[n] = '\0';
}

// The red box for an empty listing. A long directory path is shown by its end, so the
// text stays inside the box and closing it leaves nothing behind.
static void
show_not_found(const char *pattern)
{
    constexpr const char *LEAD = "No Files Found with .EXT = ";
    constexpr int ROOM = 42 - 27; // inside columns after the cursor, less the lead text
    Popup *p = popup_open(4, 23, 8, 67, -2, CLR_LIGHT_GREY, CLR_RED, CLR_LIGHT_GREY, CLR_RED);
    if (p != nullptr) {
        popup_goto(p, 1, 1);
        size_t len = std::strlen(pattern);
        if (len <= static_cast<size_t>(ROOM))
            scr_printf(0, CLR_LIGHT_GREY, CLR_RED, "%s%s", LEAD, pattern);
        else
            scr_printf(0, CLR_LIGHT_GREY, CLR_RED, "%s...%s", LEAD, pattern + len - (ROOM - 3));
    }
    kbd_read_fresh_key();
    if (p != nullptr) popup_close(p);
}

void
pick_file(char *buf)
{
    char ext[4];
    std::strncpy(ext, buf, 3);
    ext[3] = '\0';
    std::strcpy(buf, "notfound");
    pick_listed_name[0] = '\0';

    int drive = 2;
    get_current_drive(&drive);
    char *dir = static_cast<char *>(mem_malloc(DIR_MAX));
    char *prefix = static_cast<char *>(mem_malloc(DIR_MAX + 8));
    char *pattern = static_cast<char *>(mem_malloc(DIR_MAX + 16));
    char *store = nullptr;
    if (dir != nullptr && prefix != nullptr && pattern != nullptr) {
        // A path that cannot be had is searched as the root; the listing is the same.
        if (get_current_dir(0, dir, DIR_MAX) != 0) dir[0] = '\0';
        int letter = 'A' + drive;
        if (dir[0] != '\0') {
            fmt_snprintf(prefix, DIR_MAX + 8, "%c:\\%s\\", letter, dir);
            fmt_snprintf(pattern, DIR_MAX + 16, "%c:\\%s\\*.%3s", letter, dir, ext);
        } else {
            fmt_snprintf(prefix, DIR_MAX + 8, "%c:\\", letter);
            fmt_snprintf(pattern, DIR_MAX + 16, "%c:\\*.%3s", letter, ext);
        }
        store = static_cast<char *>(mem_malloc(dir_store_size(pattern, PICK_MAX)));
    }
    if (store == nullptr) {
        scr_puts_at("Not enough memory to return 20 files !!!", CLR_LIGHT_GREY, CLR_RED, 10, 10);
        kbd_read_fresh_key();
        mem_free(dir);
        mem_free(prefix);
        mem_free(pattern);
        return;
    }
    size_t prefix_len = std::strlen(prefix);

    char *names[PICK_MAX];
    int16_t count = 0;
    dir_list(pattern, PICK_MAX, names, store, &count);
    if (count == 0) {
        show_not_found(pattern);
    } else {
        char bases[PICK_MAX][9];
        const char *items[PICK_MAX];
        for (int k = 0; k < count; k++) {
            base_name(names[k] + prefix_len, bases[k]);
            items[k] = bases[k];
        }
        int rows = count < 10 ? count : 10;
        help_at(HELP_PICKER);
        int pick = menu_pick(7, 8, items, count, rows, CLR_BLACK, CLR_LIGHT_GREY, -2, "FileNames",
                             0, nullptr);
        if (pick >= 0 && pick < count) {
            std::strcpy(buf, bases[pick]);
            std::strcpy(pick_listed_name, names[pick] + prefix_len);
        } else {
            std::strcpy(buf, "ESCKEY");
        }
    }
    mem_free(store);
    mem_free(dir);
    mem_free(prefix);
    mem_free(pattern);
}
