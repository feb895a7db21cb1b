#pragma once
// Refusing the program's allocations one at a time, and the invariants of the screen
// library that must hold whatever was refused. A test walks a refusal through every
// allocation of a pass: the first, then the second, until a pass runs with none refused.
#include <cstdint>

#include "base/mem.h"
#include "platform/platform.h"
#include "tui/scr.h"
#include "tui/win.h"

inline long refusal_target; // the allocation to refuse, counting from 1; 0 for none
inline long refusal_calls;  // allocations asked for since refuse_nth
inline bool refusal_made;   // the target was reached and refused

inline bool
refusal_hook(size_t size)
{
    if (++refusal_calls != refusal_target) return false;
    refusal_made = true;
    return true;
}

// From now on the nth allocation (1 for the next one) is refused; 0 counts without
// refusing any.
inline void
refuse_nth(long n)
{
    refusal_target = n;
    refusal_calls = 0;
    refusal_made = false;
    mem_set_refuse_hook(refusal_hook);
}

inline void
refuse_none()
{
    mem_set_refuse_hook(nullptr);
}

// Runs pass(1), pass(2), ... where pass(n) refuses the nth allocation of its own work,
// until a pass returns false (it made no refusal, so it ran whole). Returns the number
// of passes that had one refused. A pass may report a failed check as it likes.
inline long
refusal_walk(bool (*pass)(long n))
{
    long n = 1;
    while (pass(n) && n < 100000)
        n++;
    refuse_none();
    return n - 1;
}

// The window stack is a proper doubly linked list, top first, every window inside the
// page; nullptr when so, else what is wrong.
inline const char *
stack_fault()
{
    int count = 0;
    const Window *above = nullptr;
    for (const Window *w = win_top; w != nullptr; above = w, w = w->below) {
        if (++count > 1000) return "the stack loops";
        if (w->above != above) return "a window's above link is wrong";
        if (w->save == nullptr) return "a window has no save-under buffer";
        if (w->height <= 0 || w->width <= 0) return "a window has no size";
        if (w->row < 0 || w->col < 0 || w->row + w->height > PLAT_ROWS ||
            w->col + w->width > PLAT_COLS)
            return "a window lies off the page";
    }
    return nullptr;
}

// The page and cursor are where the screen library keeps them: 25 x 80 cells, the
// cursor on the page (or one past a row's end, where a full line leaves it).
inline const char *
page_fault()
{
    if (max_row != PLAT_ROWS - 1 || max_col != PLAT_COLS - 1) return "the page changed size";
    int row, col;
    cursor_get(&row, &col);
    if (row < 0 || row > max_row || col < 0 || col > max_col + 1)
        return "the cursor is off the page";
    return nullptr;
}
