#include "tui/help_box.h"

#include <cstring>

#include "base/colour.h"
#include "platform/platform.h"
#include "tui/kbd.h"
#include "tui/popup.h"
#include "tui/scr.h"

// Black on cyan inside a white double line: apart from the program's blue, grey and
// green windows and its red message boxes.
static constexpr int FILL_FG = CLR_BLACK, FILL_BG = CLR_CYAN, BORDER_FG = CLR_WHITE,
                     BORDER_BG = CLR_CYAN;
static constexpr char CLOSE_NOTE[] = " Any key goes back ";

// Length of the line starting at s, up to its '\n' or the end, and no more than max.
static int
line_length(const char *s, int max)
{
    int n = 0;
    while (s[n] != '\0' && s[n] != '\n' && n < max)
        n++;
    return n;
}

static const char *
next_line(const char *s)
{
    const char *nl = std::strchr(s, '\n');
    return nl != nullptr ? nl + 1 : nullptr;
}

// Writes count characters of s from (row, col) in the box's fill colours.
static void
put_text(const char *s, int count, int row, int col, int fg, int bg)
{
    cursor_set(row, col);
    for (int k = 0; k < count; k++)
        scr_write_char(static_cast<unsigned char>(s[k]), fg, bg);
}

int
help_box_show(const char *title, const char *text)
{
    uint16_t key;
    return help_box_page(title, text, CLOSE_NOTE, &key);
}

int
help_box_page(const char *title, const char *text, const char *note, uint16_t *key_out)
{
    const int note_len = line_length(note, HELP_BOX_MAX_WIDTH);
    int lines = 0, widest = static_cast<int>(std::strlen(title)) + 2;
    if (widest < note_len) widest = note_len;
    for (const char *s = text; s != nullptr && lines < HELP_BOX_MAX_LINES; s = next_line(s)) {
        int n = line_length(s, HELP_BOX_MAX_WIDTH);
        if (n > widest) widest = n;
        lines++;
    }
    if (widest > HELP_BOX_MAX_WIDTH) widest = HELP_BOX_MAX_WIDTH;
    // A blank column either side of the text inside the frame.
    const int width = widest + 4, height = lines + 2;
    const int top = (PLAT_ROWS - 1 - height) / 2, left = (PLAT_COLS - 2 - width) / 2;
    const int bottom = top + height - 1, right = left + width - 1;

    int row, col, hidden, start, end;
    cursor_get(&row, &col);
    cursor_get_shape(&hidden, &start, &end);
    Popup *box = popup_open(top, left, bottom, right, -2, FILL_FG, FILL_BG, BORDER_FG, BORDER_BG);
    if (box == nullptr) return -1;
    cursor_shape(1, 0, 0);

    // " title " and the note (" Any key goes back ") stand in the frame's top and bottom edges.
    const int title_len = line_length(title, width - 6);
    const int title_col = left + (width - title_len - 2) / 2;
    put_text(" ", 1, top, title_col, BORDER_FG, BORDER_BG);
    put_text(title, title_len, top, title_col + 1, BORDER_FG, BORDER_BG);
    put_text(" ", 1, top, title_col + 1 + title_len, BORDER_FG, BORDER_BG);
    put_text(note, note_len, bottom, left + (width - note_len) / 2, BORDER_FG, BORDER_BG);

    const char *s = text;
    for (int k = 0; k < lines && s != nullptr; k++, s = next_line(s))
        put_text(s, line_length(s, widest), top + 1 + k, left + 2, FILL_FG, FILL_BG);

    *key_out = kbd_read_key();
    popup_close(box);
    cursor_shape(hidden, start, end);
    cursor_set(row, col);
    return 0;
}
