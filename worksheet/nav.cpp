#include "worksheet/nav.h"

#include <array>
#include <cstdint>

#include "base/keys.h"
#include "state/run_state.h"
#include "tui/kbd.h"
#include "tui/scr.h"
#include "worksheet/compute.h"
#include "worksheet/display.h"
#include "worksheet/field.h"
#include "worksheet/sheet.h"

static constexpr int FIRST_INPUT = WS_LSL, LAST_INPUT = WS_SIM_BOUND;

// Where each arrow leads from each field; -1 leads nowhere. Rows: left, right, up, down.
// Only the rows of the input fields are ever looked at.
static constexpr int NAV_LEFT = 0, NAV_RIGHT = 1, NAV_UP = 2, NAV_DOWN = 3;
static constexpr int16_t nav_moves[4][WS_FIELD_COUNT] = {
    {2, -1, 1, 2, 5, 1, 5, 9, 12, 10, 11, 13, -1, 14, 7},   // nav_left
    {-1, 2, 3, -1, -1, 2, -1, 9, -1, 10, 11, 13, 8, 14, 7}, // nav_right
    {-1, -1, -1, -1, 3, 2, 4, 9, 6, 10, 11, 13, 5, 14, 7},  // nav_up
    {3, 5, 5, 4, 6, 8, 8, 9, 12, 10, 11, 13, -1, 14, 7},    // nav_down
};

// What runs after an edit of the field.
static constexpr int ACT_INDICES = 0;  // recompute Cp, Cpk, Cpm (withdraws the bound)
static constexpr int ACT_BOUND = 1;    // the lower bound from alpha
static constexpr int ACT_SIMULATE = 2; // the Monte-Carlo run, unless Escape, Up or Right

namespace {
struct InputField {
    int16_t field;
    double *real;   // the value edited, or nullptr for the integer field
    int16_t *count; // the integer value, or nullptr
    int16_t finish_on_last_decimal;
    int16_t action;
};
} // namespace

static constexpr std::array<InputField, 8> input_fields = {{
    {WS_LSL, &run.spec_lower, nullptr, 1, ACT_INDICES},
    {WS_USL, &run.spec_upper, nullptr, 1, ACT_INDICES},
    {WS_N, nullptr, &run.sample_size, 0, ACT_INDICES},
    {WS_MEAN, &run.proc_mean, nullptr, 0, ACT_INDICES},
    {WS_TARGET, &run.target, nullptr, 1, ACT_INDICES},
    {WS_SIGMA, &run.proc_sigma, nullptr, 1, ACT_INDICES},
    {WS_ALPHA, &run.alpha, nullptr, 1, ACT_BOUND},
    {WS_SIM_BOUND, &run.sim_bound, nullptr, 1, ACT_SIMULATE},
}};

static const InputField *
input_field(int field)
{
    for (const InputField &f : input_fields)
        if (f.field == field) return &f;
    return nullptr;
}

// The input field whose cells hold (row, col), or -1.
static int
input_field_at(int row, int col)
{
    for (const InputField &f : input_fields) {
        const FieldPlace &p = ws_fields[f.field];
        if (row == p.row && col >= p.col && col < p.col + p.width) return f.field;
    }
    return -1;
}

// A click on another input field ends the edit as an arrow key would, to go there.
static uint16_t
sheet_pointer(int row, int col)
{
    int to = input_field_at(row, col);
    return to >= 0 && to != ws.field ? KEY_CODE_POINTER : 0;
}

// The lower bound from alpha, as leaving alpha gives it.
static void
take_bound()
{
    run.bound_valid = 1;
    compute_cpm_bound();
}

// Edits one input field in place and runs what follows its edit; returns the ending key.
// A click ends it with KB_POINTER and the field clicked in *to_out, taken before the
// action, which may read keys (a simulation stops on one).
static int
edit_field(const InputField *f, int *to_out)
{
    const int width = ws_fields[f->field].width;
    ws_goto_field(f->field);
    int key;
    if (f->real != nullptr)
        key = edit_real(f->real, width, 1, f->finish_on_last_decimal);
    else
        key = edit_int(f->count, width, 1);
    if (key == KB_POINTER) {
        int row, col;
        kbd_pointer_cell(&row, &col);
        *to_out = input_field_at(row, col);
    }

    switch (f->action) {
    case ACT_INDICES:
        compute_indices();
        break;
    case ACT_BOUND:
        take_bound();
        break;
    case ACT_SIMULATE:
        // Up and Right leave the field, as a click does, without a run.
        if (key != KB_ESC && key != KB_UP && key != KB_RIGHT && key != KB_POINTER)
            simulate_cpm_bound();
        break;
    default:
        break;
    }
    return key;
}

void
worksheet_run()
{
    simulate_set_progress_hook(worksheet_show_sim);

    ws.entry_sample_size = run.sample_size;
    round3(&run.proc_mean);
    ws.entry_mean = run.proc_mean;
    round3(&run.proc_sigma);
    ws.entry_sigma = run.proc_sigma;
    scr_save(SCREEN_CELLS, 0, ws.saved_screen);
    ws.field = FIRST_INPUT;
    compute_indices();
    PointerHook outer_hook = kbd_set_pointer_hook(sheet_pointer);

    for (;;) {
        if (ws.field < FIRST_INPUT) ws.field = FIRST_INPUT;
        if (ws.field > LAST_INPUT) ws.field = LAST_INPUT;
        // The whole bare picture goes back into the cells every pass; the terminal is sent
        // only the cells that end up different.
        scr_restore(SCREEN_CELLS, 0, ws.image);
        worksheet_show();
        // Past alpha the simulation's counters are on show.
        if (ws.field > WS_ALPHA) worksheet_show_sim();

        const InputField *f = input_field(ws.field);
        if (f == nullptr) { // not an input field: only a damaged ws.field gets here
            ws.field = FIRST_INPUT;
            continue;
        }
        int to = -1;
        int key = edit_field(f, &to);
        if (key == KB_ESC) break;
        if (key == KB_POINTER) {
            if (to > 0) ws.field = static_cast<int16_t>(to);
            // A click past alpha onto the bound under test passes through alpha as the
            // arrows do: the simulation never runs for a bound that was not computed.
            if (ws.field == WS_SIM_BOUND && run.bound_valid <= 0) take_bound();
            continue;
        }

        int dir = -1;
        if (key == KB_LEFT) dir = NAV_LEFT;
        if (key == KB_RIGHT) dir = NAV_RIGHT;
        if (key == KB_UP) dir = NAV_UP;
        if (key == KB_DOWN) dir = NAV_DOWN;
        if (dir < 0) continue; // Enter or a finishing digit: edit the same field again
        to = nav_moves[dir][ws.field];
        if (to > 0)
            ws.field = static_cast<int16_t>(to);
        else
            beep();
    }

    kbd_set_pointer_hook(outer_hook);
    scr_restore(SCREEN_CELLS, 0, ws.saved_screen);
}
