#pragma once
// The worksheet's fields by number, with the row, column and width each one takes on the
// picture: the display, the navigation and the blanking all find their cells here.
#include <cstdint>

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

// Blanks a field's cells (their attribute stays) and leaves the cursor on its first.
void ws_clear_field(int field);
// Puts the cursor on a field's first cell.
void ws_goto_field(int field);
