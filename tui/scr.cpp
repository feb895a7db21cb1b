// The primitives work on plat_screen directly, the way the PC ones work on the text
// page's memory: a cell index is row * 80 + col, so counts run on into the next row.
#include "tui/scr.h"

#include <cstdarg>
#include <cstdlib>
#include <cstring>

#include "base/fmt.h"
#include "platform/platform.h"

// Turns row and column requests into reads and writes of 16-bit cells, with the character in the
// low byte and the colour attribute in the high byte. Text output depends on the platform's
// cursor: a caller places it, then writes, and cursor_cell turns its position into an index.
// Rectangle calls take coordinates and leave the cursor alone. Fills, saves and restores cut their
// counts to the page through clip_count, while scr_scroll_rect and scr_recolor refuse a rectangle
// that does not fit.
int16_t max_row = PLAT_ROWS - 1;
int16_t max_col = PLAT_COLS - 1;

// 25 * 80 = 2000, so valid indexes run from 0 to 1999; cursor_cell and clip_count both test
// against this bound.
constexpr int SCREEN_CELLS = PLAT_ROWS * PLAT_COLS;
constexpr int TEXT_MODE = 3; // 80 x 25 colour text, the only mode there is here

int
scr_attr(int fg, int bg)
{
    // Example: fg 30 (0x1E) on bg 1 gives 0x0E | 0x10, and the blink bit below makes it 0x9E.
    int attr = (fg & 0x0F) | ((bg & 0x07) << 4);
    if (fg & 0x10) attr |= 0x80;
    return attr;
}

static Cell
make_cell(int ch, int fg, int bg)
{
    // The shift binds tighter than the |, so the attribute lands in the high byte: 'A' (0x41) in
    // colour 7 on 1 becomes 0x1741.
    return static_cast<Cell>((ch & 0xFF) | scr_attr(fg, bg) << 8);
}

// Index of the cell under the hardware cursor, or -1 when it lies off the page.
static int
cursor_cell()
{
    int row, col;
    plat_cursor_get(&row, &col);
    if (row < 0 || col < 0) return -1;
    // A column past 79 is not caught here: row 3, column 80 gives 320, the first cell of row 4.
    // scr_write_char therefore tests the column itself.
    int idx = row * PLAT_COLS + col;
    return idx < SCREEN_CELLS ? idx : -1;
}

// How many of count cells from idx stay on the page.
static int
clip_count(int idx, int count)
{
    if (idx < 0 || count <= 0) return 0;
    // Index 1990 with count 20 yields 10. An index past the page yields zero or less, which
    // callers must treat as nothing to do.
    return count < SCREEN_CELLS - idx ? count : SCREEN_CELLS - idx;
}

// ==== Speaker, mouse ====

// The terminal's bell stands in for the timed tone; the program does not pause for it.
int
speaker_tone(int freq, int ticks)
{
    if (freq != 0 && ticks > 0) plat_beep();
    return 0;
}

extern "C" int
beep()
{
    return speaker_tone(500, 4);
}

int
mouse_hide()
{
    return 0;
}

int
mouse_show()
{
    return 0;
}

// ==== Cursor and video state ====

int
cursor_set(int row, int col)
{
    plat_cursor_set(row, col);
    return 0;
}

int
cursor_get(int *row_out, int *col_out)
{
    plat_cursor_get(row_out, col_out);
    return 0;
}

// The shape last set, as cursor_shape took it; the colour adapter's two-line cursor
// until the program sets one.
static int shape_hidden, shape_start = 6, shape_end = 7;

int
cursor_shape(int hidden, int start, int end)
{
    // A refused shape returns before anything changes, so cursor_get_shape keeps reporting the
    // last accepted one.
    if (start < 0 || start > 13 || end < 0 || end > 13) return -1;
    // Adding 16 to the start line sets the bit that marks the cursor hidden; start is at most 13,
    // so the two cannot collide.
    plat_cursor_shape(start + (hidden ? 16 : 0), end);
    shape_hidden = hidden ? 1 : 0;
    shape_start = start;
    shape_end = end;
    return 0;
}

int
cursor_get_shape(int *hidden_out, int *start_out, int *end_out)
{
    *hidden_out = shape_hidden;
    *start_out = shape_start;
    *end_out = shape_end;
    return 0;
}

int
cursor_hide()
{
    // Hides by putting the start line after the end line, not through the hidden flag, so
    // cursor_get_shape reports hidden as 0 afterwards.
    return video_is_mono() ? cursor_shape(0, 13, 0) : cursor_shape(0, 8, 0);
}

// Sets the standard shape for the adapter, not the one in force before cursor_hide; to keep a
// custom shape, read it with cursor_get_shape first.
int
cursor_show()
{
    return video_is_mono() ? cursor_shape(0, 11, 12) : cursor_shape(0, 6, 7);
}

void
cursor_park(int row, int col)
{
    plat_cursor_park(row, col);
}

// Steps from the last column to the start of the next row. In the bottom right corner it returns
// -1 and does not scroll.
int
cursor_advance()
{
    int row, col;
    plat_cursor_get(&row, &col);
    if (col < max_col) {
        plat_cursor_set(row, col + 1);
        return 0;
    }
    if (row >= max_row) return -1;
    plat_cursor_set(row + 1, 0);
    return 0;
}

int
cursor_back()
{
    int row, col;
    plat_cursor_get(&row, &col);
    // Unlike cursor_advance, this does not cross rows: column 0 fails even when there is a row
    // above.
    if (col <= 0) return -1;
    plat_cursor_set(row, col - 1);
    return 0;
}

int
video_get_mode(int *mode_out, int *cols_out, int *page_out)
{
    *mode_out = TEXT_MODE;
    *cols_out = PLAT_COLS;
    *page_out = 0;
    return 0;
}

int
video_is_mono()
{
    return plat_is_mono() ? 1 : 0;
}

int
screen_rows(int *rows_out)
{
    *rows_out = max_row + 1;
    return 0;
}

// ==== Writing characters ====

int
scr_put_chars(int count, int ch)
{
    int idx = cursor_cell();
    int n = clip_count(idx, count);
    for (int k = 0; k < n; k++)
        plat_screen[idx + k] = static_cast<Cell>((plat_screen[idx + k] & 0xFF00) | (ch & 0xFF));
    return 0;
}

int
scr_put_cells(int count, int ch, int fg, int bg)
{
    int idx = cursor_cell();
    int n = clip_count(idx, count);
    Cell cell = make_cell(ch, fg, bg);
    for (int k = 0; k < n; k++)
        plat_screen[idx + k] = cell;
    return 0;
}

int
scr_write_char(int ch, int fg, int bg)
{
    int row, col;
    plat_cursor_get(&row, &col);
    // Text that runs past the last column is not shown: it would wrap onto the next row.
    int idx = cursor_cell();
    if (idx >= 0 && col < PLAT_COLS) plat_screen[idx] = make_cell(ch, fg, bg);
    // The column moves on even when nothing was drawn, so the rest of a long string keeps failing
    // the column test instead of piling up in column 79.
    plat_cursor_set(row, col + 1);
    return 0;
}

// Control codes get no special treatment: a newline is drawn as a character cell and does not move
// to the next row.
int
scr_write_str(const char *s, int fg, int bg)
{
    for (const unsigned char *p = reinterpret_cast<const unsigned char *>(s); *p; p++)
        scr_write_char(*p, fg, bg);
    return 0;
}

// The whole page moves up a line; the new bottom row is blank in the attribute of the
// cell in column col of the bottom row, as the teletype service does it.
static void
scroll_page_up(int col)
{
    // The column only selects which bottom-row cell supplies the attribute, so an off-page value
    // falls back to column 0.
    if (col < 0 || col > max_col) col = 0;
    Cell blank = static_cast<Cell>((plat_screen[max_row * PLAT_COLS + col] & 0xFF00) | ' ');
    std::memmove(plat_screen, plat_screen + PLAT_COLS, (SCREEN_CELLS - PLAT_COLS) * sizeof(Cell));
    for (int c = 0; c < PLAT_COLS; c++)
        plat_screen[max_row * PLAT_COLS + c] = blank;
}

int
scr_teletype(int ch)
{
    int row, col;
    plat_cursor_get(&row, &col);
    switch (ch & 0xFF) {
    case 7:
        plat_beep();
        return 0;
    case 8:
        // Backspace only moves the cursor; the character stays, and column 0 is a stop.
        if (col > 0) col--;
        break;
    case 10:
        // A line feed keeps the column, which is why scr_printf and con_printf send '\r' after
        // each '\n'.
        row++;
        break;
    case 13:
        col = 0;
        break;
    default: {
        int idx = cursor_cell();
        if (idx >= 0)
            plat_screen[idx] = static_cast<Cell>((plat_screen[idx] & 0xFF00) | (ch & 0xFF));
        // A character typed at row 24, column 79 is stored first, then the wrap asks for row 25;
        // the scroll below lifts it to row 23 and the cursor ends at row 24, column 0.
        if (++col > max_col) {
            col = 0;
            row++;
        }
        break;
    }
    }
    if (row > max_row) {
        row = max_row;
        scroll_page_up(col);
    }
    plat_cursor_set(row, col);
    return 0;
}

int
scr_printf(int interpret, int fg, int bg, const char *fmt, ...)
{
    char buf[150];
    va_list ap;
    va_start(ap, fmt);
    fmt_vsnprintf(buf, sizeof buf, fmt, ap);
    va_end(ap);
    // Without interpret, tabs and newlines are drawn as characters through scr_write_str.
    if (!interpret) return scr_write_str(buf, fg, bg);
    for (const unsigned char *p = reinterpret_cast<const unsigned char *>(buf); *p; p++) {
        if (*p >= 32 && *p <= 127) {
            scr_write_char(*p, fg, bg);
        } else if (*p == '\t') {
            int row, col;
            plat_cursor_get(&row, &col);
            // Fills to the next multiple of 8: from column 10 it writes 6 blanks and reaches 16,
            // and from column 8 a full 8.
            for (int k = 8 - col % 8; k > 0; k--)
                scr_write_char(' ', fg, bg);
        } else {
            // Codes below 32 and above 127 take this path, so one that prints keeps the colours
            // already in its cell and ignores fg and bg.
            scr_teletype(*p);
            if (*p == '\n') scr_teletype('\r');
        }
    }
    return 0;
}

int
scr_puts_at(const char *s, int fg, int bg, int row, int col)
{
    cursor_set(row, col);
    return scr_write_str(s, fg, bg);
}

int
scr_clear_to_end(int fg, int bg)
{
    int row, col;
    plat_cursor_get(&row, &col);
    // The count covers the rest of this row plus the rows below: at row 23, column 70 it is 80 * 2
    // - 70 = 90, that is 10 + 80. The cursor does not move.
    return scr_put_cells(PLAT_COLS * (max_row - row + 1) - col, ' ', fg, bg);
}

int
scr_frame(int top, int left, int bottom, int right, int fg, int bg, const int *pieces, int run)
{
    int row, col;
    // scr_put_cells writes at the cursor, so each piece has to move it; the position is kept here
    // for the last step.
    cursor_get(&row, &col);
    cursor_set(top, left);
    scr_put_cells(1, pieces[0], fg, bg);
    cursor_set(top, left + 1);
    scr_put_cells(run, pieces[4], fg, bg);
    // The right corner goes on after the run, so it wins where the two meet. With left equal to
    // right it also replaces the left corner, and the run falls one column outside the rectangle.
    cursor_set(top, right);
    scr_put_cells(1, pieces[1], fg, bg);
    for (int r = top + 1; r < bottom; r++) {
        cursor_set(r, left);
        scr_put_cells(1, pieces[5], fg, bg);
        cursor_set(r, right);
        scr_put_cells(1, pieces[5], fg, bg);
    }
    cursor_set(bottom, left);
    scr_put_cells(1, pieces[2], fg, bg);
    cursor_set(bottom, left + 1);
    scr_put_cells(run, pieces[4], fg, bg);
    cursor_set(bottom, right);
    scr_put_cells(1, pieces[3], fg, bg);
    cursor_set(row, col);
    return 0;
}

int
con_printf(const char *fmt, ...)
{
    char buf[1024];
    va_list ap;
    va_start(ap, fmt);
    int len = fmt_vsnprintf(buf, sizeof buf, fmt, ap);
    va_end(ap);
    if (len < 0) return -1;
    // A result as long as the buffer or longer is cut to 1023, which keeps the loop and the log
    // call inside buf.
    if (len >= static_cast<int>(sizeof buf)) len = sizeof buf - 1;
    for (int k = 0; k < len; k++) {
        if (buf[k] == '\t') { // the console expands tabs to the next multiple of 8
            int row, col;
            cursor_get(&row, &col);
            // Writes at least one blank, so a tab already on a multiple of 8 moves a full 8
            // columns.
            do
                scr_teletype(' ');
            while (++col % 8 != 0);
            continue;
        }
        scr_teletype(static_cast<unsigned char>(buf[k]));
        if (buf[k] == '\n') scr_teletype('\r');
    }
    // The log receives the formatted text as it was, with tabs unexpanded and no added '\r'.
    plat_console_log(buf, len);
    return len;
}

// ==== Rectangles ====

int
scr_save(int count, int offset, Cell *buf)
{
    // The offset is in bytes, two per cell, as in text page memory: the rectangle calls pass (row
    // * 80 + column) * 2.
    int idx = offset / 2;
    int n = clip_count(idx, count);
    if (n > 0) std::memcpy(buf, plat_screen + idx, n * sizeof(Cell));
    return 0;
}

int
scr_restore(int count, int offset, const Cell *buf)
{
    int idx = offset / 2;
    int n = clip_count(idx, count);
    if (n > 0) std::memcpy(plat_screen + idx, buf, n * sizeof(Cell));
    return 0;
}

int
scr_save_rect(int top, int left, int bottom, int right, Cell *buf)
{
    int width = right - left + 1;
    if (width <= 0 || bottom < top) return 0;
    // At exactly 80 columns each row's cells follow directly on the previous row's, so one copy
    // does for all of them.
    if (width == PLAT_COLS)
        return scr_save((bottom - top + 1) * width, (top * PLAT_COLS + left) * 2, buf);
    // The buffer advances by the full width even if a row was clipped, so scr_restore_rect finds
    // each row at the same place.
    for (int r = top; r <= bottom; r++, buf += width)
        scr_save(width, (r * PLAT_COLS + left) * 2, buf);
    return 0;
}

int
scr_restore_rect(int top, int left, int bottom, int right, const Cell *buf)
{
    int width = right - left + 1;
    if (width <= 0 || bottom < top) return 0;
    if (width == PLAT_COLS)
        return scr_restore((bottom - top + 1) * width, (top * PLAT_COLS + left) * 2, buf);
    for (int r = top; r <= bottom; r++, buf += width)
        scr_restore(width, (r * PLAT_COLS + left) * 2, buf);
    return 0;
}

int
scr_swap_rect(int top, int left, int bottom, int right, Cell *buf)
{
    int width = right - left + 1;
    int height = bottom - top + 1;
    if (width <= 0 || height <= 0) return 0;
    // A row at a time through a buffer on the stack: an exchange needs no heap, so a
    // raise or destroy cannot stop half-way for want of memory.
    Cell row[PLAT_COLS] = {};
    // The inner loop cuts a row into pieces that fit the stack buffer: a width of 100 goes as 80
    // and then 20. Each piece of the screen must be saved before the restore overwrites it.
    for (int r = top; r <= bottom; r++, buf += width)
        for (int c = left; c <= right; c += PLAT_COLS) {
            int n = right - c + 1 < PLAT_COLS ? right - c + 1 : PLAT_COLS;
            Cell *part = buf + (c - left);
            scr_save_rect(r, c, r, c + n - 1, row);
            scr_restore_rect(r, c, r, c + n - 1, part);
            std::memcpy(part, row, static_cast<size_t>(n) * sizeof(Cell));
        }
    return 0;
}

int
scr_scroll_rect(int lines, int fg, int bg, int top, int left, int bottom, int right, int down)
{
    // Bad rectangles are refused, not clipped. popup_open relies on this when it blanks the inside
    // of a box two rows high, where top + 1 lies below bottom - 1.
    if (left < 0 || left > right || right >= PLAT_COLS) return -1;
    if (top < 0 || top > bottom || bottom > max_row) return -1;
    int height = bottom - top + 1;
    if (lines < 0 || lines > height || (height == 1 && lines > 1)) return -1;
    // Zero lines means the whole height: neither copy loop runs and every row is blanked, which is
    // how callers clear a box.
    if (lines == 0) lines = height;
    int width = right - left + 1;
    size_t row_bytes = width * sizeof(Cell);
    if (!down) {
        // Copying runs in the direction of the gap, so a row is read before it is overwritten. For
        // rows 5 to 9 and 2 lines, 7, 8 and 9 go to 5, 6 and 7, then 8 and 9 are blanked.
        for (int r = top; r + lines <= bottom; r++)
            std::memcpy(plat_screen + r * PLAT_COLS + left,
                        plat_screen + (r + lines) * PLAT_COLS + left, row_bytes);
    } else {
        for (int r = bottom; r - lines >= top; r--)
            std::memcpy(plat_screen + r * PLAT_COLS + left,
                        plat_screen + (r - lines) * PLAT_COLS + left, row_bytes);
    }
    int first = down ? top : bottom - lines + 1;
    Cell blank = make_cell(' ', fg, bg);
    for (int r = first; r < first + lines; r++)
        for (int c = left; c <= right; c++)
            plat_screen[r * PLAT_COLS + c] = blank;
    return 0;
}

// Replaces colours and keeps characters, so the menu can move its bar without rewriting items. An
// empty rectangle returns -1 and draws nothing.
int
scr_recolor(int top, int left, int bottom, int right, int fg, int bg)
{
    if (left < 0 || left > right || right > max_col) return -1;
    if (top < 0 || top > bottom || bottom > max_row) return -1;
    Cell attr = static_cast<Cell>(scr_attr(fg, bg) << 8);
    for (int r = top; r <= bottom; r++)
        for (int c = left; c <= right; c++) {
            Cell &cell = plat_screen[r * PLAT_COLS + c];
            cell = static_cast<Cell>((cell & 0x00FF) | attr);
        }
    return 0;
}

// ==== Drive and directory ====

int
get_current_drive(int *drive_out)
{
    *drive_out = 2; // C:
    return 0;
}

// Drive 0 is the default, 3 names it (C:); the path reads as DOS shows it.
int
get_current_dir(int drive, char *buf, int len)
{
    constexpr int INVALID_DRIVE = 15;
    constexpr int PATH_NOT_FOUND = 3;
    // Failures come back as positive codes and success as 0, so callers must test for nonzero, not
    // for a negative value.
    if (drive != 0 && drive != 3) return INVALID_DRIVE;
    if (plat_current_dir(buf, len) != 0) return PATH_NOT_FOUND;
    for (char *p = buf; *p; p++)
        if (*p == '/') *p = '\\';
    return 0;
}
