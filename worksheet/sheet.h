#pragma once
// The worksheet's fields by number, with the row, column and width each one takes on the
// picture: the display, the navigation and the blanking all find their cells here.
#include <cstdint>

#include "state/run_state.h"

constexpr int WS_FIELD_COUNT = 15;
// Field numbers; the navigation moves among 1 to 12.
constexpr int WS_INPUT_NAME = 0; // the batch file the summary came from
constexpr int WS_LSL = 1, WS_USL = 2, WS_N = 3, WS_MEAN = 4, WS_TARGET = 5, WS_SIGMA = 6;
constexpr int WS_CP = 7, WS_ALPHA = 8, WS_CPK = 9, WS_CPM = 10;
constexpr int WS_BOUND = 11;     // the approximate bound
constexpr int WS_SIM_BOUND = 12; // the bound under test in the simulation
constexpr int WS_SIM_REPS = 13, WS_SIM_FRACTION = 14;

struct FieldPlace {
    int16_t row, col; // screen cell of the field's first position
    int16_t width;    // cells
};

constexpr FieldPlace ws_fields[WS_FIELD_COUNT] = {
    {3, 59, 8},   // input filename
    {4, 10, 9},   // LSL
    {4, 27, 9},   // USL
    {4, 59, 4},   // n
    {5, 59, 10},  // mean
    {6, 18, 10},  // target
    {6, 59, 10},  // sigma
    {12, 26, 6},  // Cp
    {12, 64, 7},  // alpha
    {13, 26, 6},  // Cpk
    {14, 26, 6},  // Cpm
    {14, 64, 6},  // bound
    {19, 4, 8},   // bound under test
    {21, 31, 5},  // replications
    {22, 31, 5},  // fraction below
};

// What only the worksheet keeps, between its passes and from one entry to the next.
struct WorksheetState {
    uint16_t image[SCREEN_CELLS];        // decoded worksheet picture, filled at start-up
    uint16_t saved_screen[SCREEN_CELLS]; // the screen the worksheet covers
    int16_t field;                       // current field, 1 to 12 while the worksheet runs
    int16_t entry_sample_size;           // run.sample_size when the worksheet was entered
    double entry_mean, entry_sigma;      // run.proc_mean and run.proc_sigma then, rounded
    char input_label[16];                // text of the Input Filename field

    // Counters of the last (or running) simulation, shown in their two fields.
    int16_t sim_seed;    // generator seed word; reads 1 after the first draw
    int16_t sim_reps;    // replications done
    int16_t sim_below;   // replications whose estimate fell below run.sim_bound
    double sim_fraction; // sim_below / sim_reps, refreshed every 10 replications
};
extern WorksheetState ws;

// Blanks a field's cells (their attribute stays) and leaves the cursor on its first.
void ws_clear_field(int field);
// Puts the cursor on a field's first cell.
void ws_goto_field(int field);
