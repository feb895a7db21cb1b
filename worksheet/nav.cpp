#include "worksheet/nav.h"

#include <array>
#include <cstdint>

#include "app/run_state.h"
#include "base/keys.h"
#include "tui/scr.h"
#include "worksheet/compute.h"
#include "worksheet/display.h"
#include "worksheet/field.h"

static constexpr int FIELD_COUNT = 15;
static constexpr int FIRST_INPUT = 1, LAST_INPUT = 12;
static constexpr int ALPHA_FIELD = 8; // fields past it show the simulation counters

// Where each arrow leads from each field; -1 leads nowhere. Rows: left, right, up, down.
// Only the rows of the input fields are ever looked at.
static constexpr int NAV_LEFT = 0, NAV_RIGHT = 1, NAV_UP = 2, NAV_DOWN = 3;
static constexpr int16_t nav_moves[4][FIELD_COUNT] = {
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
    int16_t row, col, width;
    double *real;   // the value edited, or nullptr for the integer field
    int16_t *count; // the integer value, or nullptr
    int16_t finish_on_last_decimal;
    int16_t action;
};
} // namespace

static constexpr std::array<InputField, 8> input_fields = {{
    {1, 4, 10, 9, &run.spec_lower, nullptr, 1, ACT_INDICES},
    {2, 4, 27, 9, &run.spec_upper, nullptr, 1, ACT_INDICES},
    {3, 4, 59, 4, nullptr, &run.sample_size, 0, ACT_INDICES},
    {4, 5, 59, 10, &run.proc_mean, nullptr, 0, ACT_INDICES},
    {5, 6, 18, 10, &run.target, nullptr, 1, ACT_INDICES},
    {6, 6, 59, 10, &run.proc_sigma, nullptr, 1, ACT_INDICES},
    {8, 12, 64, 7, &run.alpha, nullptr, 1, ACT_BOUND},
    {12, 19, 4, 8, &run.sim_bound, nullptr, 1, ACT_SIMULATE},
}};

static const InputField *
input_field(int field)
{
    for (const InputField &f : input_fields)
        if (f.field == field) return &f;
    return nullptr;
}

// Edits one input field in place and runs what follows its edit; returns the ending key.
static int
edit_field(const InputField *f)
{
    cursor_set(f->row, f->col);
    int key;
    if (f->real != nullptr)
        key = edit_real(f->real, f->width, 1, f->finish_on_last_decimal);
    else
        key = edit_int(f->count, f->width, 1);

    switch (f->action) {
    case ACT_INDICES:
        compute_indices();
        break;
    case ACT_BOUND:
        run.bound_valid = 1;
        compute_cpm_bound();
        break;
    case ACT_SIMULATE:
        if (key != KB_ESC && key != KB_UP && key != KB_RIGHT) simulate_cpm_bound();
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

    run.entry_sample_size = run.sample_size;
    round3(&run.proc_mean);
    run.entry_mean = run.proc_mean;
    round3(&run.proc_sigma);
    run.entry_sigma = run.proc_sigma;
    scr_save(SCREEN_CELLS, 0, run.ws_saved_screen);
    run.ws_field = FIRST_INPUT;
    compute_indices();

    for (;;) {
        if (run.ws_field < FIRST_INPUT) run.ws_field = FIRST_INPUT;
        if (run.ws_field > LAST_INPUT) run.ws_field = LAST_INPUT;
        // The whole bare picture goes back into the cells every pass; the terminal is sent
        // only the cells that end up different.
        scr_restore(SCREEN_CELLS, 0, run.worksheet_image);
        worksheet_show();
        if (run.ws_field > ALPHA_FIELD) worksheet_show_sim();

        const InputField *f = input_field(run.ws_field);
        if (f == nullptr) { // not an input field: only a damaged ws_field gets here
            run.ws_field = FIRST_INPUT;
            continue;
        }
        int key = edit_field(f);
        if (key == KB_ESC) break;

        int dir = -1;
        if (key == KB_LEFT) dir = NAV_LEFT;
        if (key == KB_RIGHT) dir = NAV_RIGHT;
        if (key == KB_UP) dir = NAV_UP;
        if (key == KB_DOWN) dir = NAV_DOWN;
        if (dir < 0) continue; // Enter or a finishing digit: edit the same field again
        int to = nav_moves[dir][run.ws_field];
        if (to > 0)
            run.ws_field = static_cast<int16_t>(to);
        else
            beep();
    }

    scr_restore(SCREEN_CELLS, 0, run.ws_saved_screen);
}
