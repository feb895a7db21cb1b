#pragma once
// The worksheet's simulation replayable draw for draw: a seed source that always answers
// -1 and a generator as fresh as the process's.
#include <cstdint>

#include "state/run_state.h"
#include "tests/fake_platform.h"
#include "worksheet/compute.h"
#include "worksheet/image.h"
#include "worksheet/sheet.h"

inline int16_t
seed_minus_one()
{
    return -1;
}

// Start-up defaults with the bound computed from them, seed -1 and a fresh generator, as
// a run right after start-up would see them but for the clock; progress goes to the hook.
inline void
sim_start_fresh(SimProgressHook progress)
{
    run = RunState{};
    ws = WorksheetState{};
    run_state_defaults();
    fake_reset();
    sim_deviates = DeviateState{};
    compute_indices();
    compute_cpm_bound();
    simulate_set_seed_source(seed_minus_one);
    simulate_set_progress_hook(progress);
}

// Start-up defaults, the decoded picture on a blank screen, seed -1 and a fresh
// generator: the worksheet as it opens, before any figure is computed.
inline void
ws_start_fresh()
{
    fake_reset();
    run = RunState{};
    ws = WorksheetState{};
    run_state_defaults();
    scr_unpack(ws.image, ws_image_data);
    simulate_set_seed_source(seed_minus_one);
    sim_deviates = DeviateState{};
}
