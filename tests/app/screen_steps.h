#pragma once
// Screens driven step by step for the help boxes' tests: each step is typed only when
// the program waits with no key left, the screen kept at every wait, and the fixture of
// a fresh start-up in a temporary current directory.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>
#include <initializer_list>
#include <string>
#include <unistd.h>
#include <vector>

#include "app/analysis.h"
#include "app/help.h"
#include "app/program.h"
#include "base/keys.h"
#include "state/run_state.h"
#include "tests/fake_platform.h"
#include "tests/refusal.h"
#include "tests/worksheet/key_script.h"
#include "tests/worksheet/sim_start.h"
#include "tui/help_box.h"
#include "tui/kbd.h"
#include "tui/scr.h"
#include "tui/shadow.h"
#include "tui/win.h"
#include "worksheet/compute.h"
#include "worksheet/image.h"
#include "worksheet/nav.h"
#include "worksheet/sheet.h"

// ==== Driving a screen step by step ====
// Each step is typed only when the program waits with no key left, as a person types
// after looking; the whole screen, the cursor and the beeps are kept at every wait.

struct Shot {
    std::vector<uint16_t> cells;
    int row, col, start, end; // cursor place and scan lines
    int beeps;
};

inline std::vector<std::vector<uint16_t>> steps; // the key codes of each step
inline size_t next_step;
inline std::vector<Shot> shots; // shots[k]: the screen when step k was typed
inline void (*after_last)();    // runs at the wait after the last step, or nullptr

inline Shot
shoot()
{
    return {std::vector<uint16_t>(plat_screen, plat_screen + PLAT_ROWS * PLAT_COLS),
            fake_cursor_row,
            fake_cursor_col,
            fake_cursor_start,
            fake_cursor_end,
            fake_beeps};
}

inline void
type_next_step()
{
    shots.push_back(shoot());
    if (next_step >= steps.size()) {
        if (after_last != nullptr) after_last(); // else the fake platform ends the test
        return;
    }
    for (uint16_t code : steps[next_step])
        fake_type(code);
    next_step++;
    fake_set_idle_hook(type_next_step);
}

// Steps given as key codes, for the keys a script has no character for (F3, the paging
// keys).
inline void
start_codes(std::vector<std::vector<uint16_t>> codes)
{
    steps = std::move(codes);
    next_step = 0;
    shots.clear();
    after_last = nullptr;
    fake_set_idle_hook(type_next_step);
}

// The key codes of a script's steps.
inline std::vector<std::vector<uint16_t>>
codes_of(const std::vector<std::string> &script)
{
    std::vector<std::vector<uint16_t>> codes;
    for (const std::string &s : script)
        codes.push_back(script_keys(s.c_str()));
    return codes;
}

inline void
start_script(const std::vector<std::string> &script)
{
    start_codes(codes_of(script));
}

inline std::string
shot_row(const Shot &s, int row)
{
    std::string t;
    for (int c = 0; c < PLAT_COLS; c++)
        t += static_cast<char>(s.cells[row * PLAT_COLS + c] & 0xFF);
    return t;
}

inline std::string
shot_text(const Shot &s)
{
    std::string t;
    for (int r = 0; r < PLAT_ROWS; r++)
        t += shot_row(s, r) + "\n";
    return t;
}

// What differs between the screen before F1 and after its box closed; "" when nothing.
inline std::string
difference(const Shot &before, const Shot &after)
{
    char buf[160];
    for (size_t i = 0; i < before.cells.size(); i++)
        if (before.cells[i] != after.cells[i]) {
            std::snprintf(buf, sizeof buf, "cell (%zu, %zu) %04x became %04x", i / PLAT_COLS,
                          i % PLAT_COLS, before.cells[i], after.cells[i]);
            return buf;
        }
    if (before.row != after.row || before.col != after.col) {
        std::snprintf(buf, sizeof buf, "cursor (%d, %d) became (%d, %d)", before.row, before.col,
                      after.row, after.col);
        return buf;
    }
    if (before.start != after.start || before.end != after.end) return "cursor shape changed";
    if (before.beeps != after.beeps) return "F1 or the key closing its box beeped";
    return "";
}

// The problems of a run whose step f was F1 and step f + 1 the key that closed the box:
// the box must show the title and the words, and the screen must come back exactly.
inline std::string
help_problems(size_t f, const char *title, const char *words)
{
    if (shots.size() < f + 3) return "the program did not wait again after the box closed";
    std::string box = shot_text(shots[f + 1]);
    std::string problems;
    if (box.find(std::string(" ") + title + " ") == std::string::npos)
        problems += std::string("no title \"") + title + "\" in\n" + box;
    if (box.find(words) == std::string::npos)
        problems += std::string("no \"") + words + "\" in\n" + box;
    // The analysis screens' F2 box has a second page, and its note says so.
    if (box.find(" Any key goes back ") == std::string::npos &&
        box.find(" Any other key goes back ") == std::string::npos)
        problems += "no closing note\n";
    std::string diff = difference(shots[f], shots[f + 2]);
    if (!diff.empty()) problems += "not restored: " + diff + "\n";
    return problems;
}

inline void
expect_script_done()
{
    EXPECT_EQ(next_step, steps.size()) << "the screen left before its script ended";
    EXPECT_EQ(fake_keys_left(), 0);
}

// The analysis, typed: K, Enter at both names, a key at the quit prompt, N, Q as the
// only answer, a key after "Sorry No Data Entered".
inline const std::vector<std::string> keyboard_flow = {"k", "\r", "\r", "c", "n", "q\r", " "};
// The analysis, replayed: B, Enter in the pick-list, keys at both quit prompts, Enter at
// the report's name, then keys through the listing, statistics (step 6) and histogram
// (step 7).
inline const std::vector<std::string> batch_flow = {"b", "\r", "c", "\r", "c", " ", " ", " "};

// Fresh start-up state: no windows, shadows off, defaults, the worksheet picture, a
// temporary current directory for the files the analysis writes.
class Help : public testing::Test {
  protected:
    void SetUp() override
    {
        while (win_top != nullptr)
            win_destroy(win_top);
        shadow_placement = 0;
        run = RunState{};
        ws = WorksheetState{};
        fake_reset();
        cursor_shape(0, 6, 7); // the shape the screen library remembers, as fake_reset left it
        run_state_defaults();
        scr_unpack(ws.image, ws_image_data);
        help_install();
        ASSERT_NE(getcwd(old_dir, sizeof old_dir), nullptr);
        std::snprintf(dir, sizeof dir, "/tmp/zorvik_help_XXXXXX");
        ASSERT_NE(mkdtemp(dir), nullptr);
        ASSERT_EQ(chdir(dir), 0);
        FILE *f = std::fopen("RUN1.DAT", "w");
        ASSERT_NE(f, nullptr);
        std::fputs("12.5\n3\nQ\n", f);
        std::fclose(f);
    }
    void TearDown() override
    {
        close_all_files();
        while (win_top != nullptr)
            win_destroy(win_top);
        kbd_set_fkey_hook(1, nullptr);
        help_at(HELP_NONE);
        simulate_set_seed_source(nullptr);
        ASSERT_EQ(chdir(old_dir), 0);
        std::string cmd = std::string("rm -rf '") + dir + "'";
        ASSERT_EQ(std::system(cmd.c_str()), 0);
    }
    // The analysis's dialogue window and shadows as start-up leaves them.
    void open_dialogue()
    {
        run.screen_win =
            win_open(0, 0, 23, 78, 7, 1, 1, 7, 1, " Capability Statistics ", 7, 1, "", 7, 1);
        win_set_shadow(1, 8, 0, 0);
    }
    // Where F<fkey> had nothing to do it still has nothing: with F<fkey> typed before
    // each step of at in turn, the screens of the keyboard entry of two values up to the
    // statistics' first key are those of the same keys with no hook for it at all.
    void expect_fkey_idle_elsewhere(int fkey, std::initializer_list<size_t> at)
    {
        for (size_t f : at) {
            SCOPED_TRACE(testing::Message() << "F" << fkey << " before step " << f);
            std::vector<std::vector<uint16_t>> flow = codes_of(keyboard_flow);
            flow.insert(flow.begin() + static_cast<long>(f), {key_code_fn(fkey)});
            std::vector<Shot> with[2];
            for (int hook = 0; hook < 2; hook++) {
                TearDown();
                SetUp();
                if (hook == 0) kbd_set_fkey_hook(fkey, nullptr);
                open_dialogue();
                start_codes(flow);
                analyse_sample_data();
                with[hook] = shots;
            }
            ASSERT_EQ(with[0].size(), with[1].size());
            for (size_t k = 0; k < with[0].size(); k++)
                EXPECT_EQ(difference(with[0][k], with[1][k]), "") << "at step " << k;
        }
    }
    char old_dir[4096];
    char dir[64];
};

// ==== The analysis screens ====

// The sample of the statistics and histogram screens: the replayed RUN1.DAT, in place of
// the fixture's.
inline void
write_run1(const std::vector<double> &values)
{
    FILE *f = std::fopen("RUN1.DAT", "w");
    ASSERT_NE(f, nullptr);
    for (double v : values)
        std::fprintf(f, "%.17g\n", v);
    std::fputs("Q\n", f);
    std::fclose(f);
}

// ==== Texts and refusals ====

// Lines of a text and the widest of them.
inline void
text_measure(const char *text, int *lines_out, int *widest_out)
{
    int lines = 0, widest = 0;
    for (const char *s = text; s != nullptr;) {
        const char *nl = std::strchr(s, '\n');
        int len = nl != nullptr ? static_cast<int>(nl - s) : static_cast<int>(std::strlen(s));
        if (len > widest) widest = len;
        lines++;
        s = nl != nullptr ? nl + 1 : nullptr;
    }
    *lines_out = lines;
    *widest_out = widest;
}

// A text fits the box whole: no more lines than the box holds, none wider.
inline void
expect_fits_box(const char *text)
{
    int lines, widest;
    text_measure(text, &lines, &widest);
    EXPECT_LE(lines, HELP_BOX_MAX_LINES) << text;
    EXPECT_LE(widest, HELP_BOX_MAX_WIDTH) << text;
}

inline std::string refusal_fault; // what a pass of fkey_with_refusal found wrong, or ""

// F<fkey> over a patterned screen with the nth allocation refused: either the box shows
// and close, the key after it, is swallowed, or the key goes to the reader as if there
// were no box. Either way the screen comes back and nothing is left allocated. Returns
// whether an allocation was refused.
inline bool
fkey_with_refusal(long n, int fkey, uint16_t close = key_code_for_char('x'))
{
    fake_reset();
    cursor_shape(0, 6, 7);
    fake_fill_pattern();
    std::vector<uint16_t> pattern(plat_screen, plat_screen + PLAT_ROWS * PLAT_COLS);
    long live = mem_live_blocks();
    fake_type(key_code_fn(fkey));
    fake_type(close);
    fake_type(key_code_for_char('y'));
    refuse_nth(n);
    int16_t key = kbd_get(0);
    bool refused = refusal_made;
    refuse_none();
    std::string pass = "pass " + std::to_string(n) + ": ";
    if (key == 'y' && fake_keys_left() == 0) {
        // The box showed: only a refused shadow may have been missing.
    } else if (key != KB_F1 - (fkey - 1) || fake_keys_left() != 2) { // scan codes in a row
        refusal_fault = pass + "wrong keys after F" + std::to_string(fkey);
    }
    if (std::vector<uint16_t>(plat_screen, plat_screen + PLAT_ROWS * PLAT_COLS) != pattern)
        refusal_fault = pass + "screen not restored";
    if (mem_live_blocks() != live) refusal_fault = pass + "a block leaked";
    return refused;
}
