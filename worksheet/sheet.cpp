/*
 * Turns worksheet field numbers into cursor moves and blanked cells.
 */
#include "worksheet/sheet.h"

#include "tui/scr.h"

WorksheetState ws;

void
ws_clear_field(int field)
{
    // The index must be 0 to 14.
    const FieldPlace &f = ws_fields[field];
    cursor_set(f.row, f.col);
    scr_put_chars(f.width, ' ');
}

void
ws_goto_field(int field)
{
    cursor_set(ws_fields[field].row, ws_fields[field].col);
}
