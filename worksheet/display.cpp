#include "worksheet/display.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "state/run_state.h"
#include "base/colour.h"
#include "base/mem.h"
#include "base/name.h"
#include "tui/scr.h"
#include "worksheet/sheet.h"

// Colours of the text in a field: bright white on black, the field cells' own attribute.
static constexpr int FIELD_FG = CLR_WHITE, FIELD_BG = CLR_BLACK;

namespace {
// A field always shown: its number, its format, and its value.
struct NumberField {
    int16_t field;
    const char *format;
    const double *value; // nullptr: the sample size, the one integer field
};
} // namespace

// Fields 1 to 10, in the order they are drawn.
static const NumberField number_fields[] = {
    {WS_LSL, "%9.3lf", &run.spec_lower},
    {WS_USL, "%9.3lf", &run.spec_upper},
    {WS_N, "%4d", nullptr},
    {WS_MEAN, "%10.3lf", &run.proc_mean},
    {WS_TARGET, "%10.3lf", &run.target},
    {WS_SIGMA, "%10.3lf", &run.proc_sigma},
    {WS_CP, "%6.3lf", &run.cp_index},
    {WS_ALPHA, "%7.3lf", &run.alpha},
    {WS_CPK, "%6.3lf", &run.cpk_index},
    {WS_CPM, "%6.3lf", &run.cpm_index},
};

// Puts the picture's own cells of a field back: blanks, and its point where it has one.
static void
show_bare_field(int field)
{
    const FieldPlace &f = ws_fields[field];
    int cell = f.row * 80 + f.col;
    scr_restore(f.width, cell * 2, ws.image + cell);
}

// The Input Filename names the batch file only while the sample's summary is untouched.
static void
make_input_label()
{
    char *label = ws.input_label;
    if (run.sample_size != ws.entry_sample_size || run.proc_mean != ws.entry_mean ||
        run.proc_sigma != ws.entry_sigma) {
        std::strcpy(label, "<<none>>");
        return;
    }
    size_t n = base_name_len(run.batch_name);
    std::memcpy(label, run.batch_name, n);
    label[n] = '\0';
}

void
worksheet_show()
{
    make_input_label();
    cursor_hide();
    ws_clear_field(WS_INPUT_NAME);
    scr_print_masked("", 0, FIELD_FG, FIELD_BG, "%8s", ws.input_label);
    for (const NumberField &f : number_fields) {
        ws_clear_field(f.field);
        if (f.value != nullptr)
            scr_printf(0, FIELD_FG, FIELD_BG, f.format, *f.value);
        else
            scr_printf(0, FIELD_FG, FIELD_BG, f.format, run.sample_size);
    }
    if (run.bound_valid > 0) {
        ws_clear_field(WS_BOUND);
        scr_printf(0, FIELD_FG, FIELD_BG, "%6.3lf", run.cpm_bound);
        ws_clear_field(WS_SIM_BOUND);
        scr_printf(0, FIELD_FG, FIELD_BG, "%8.3lf", run.sim_bound);
    } else {
        show_bare_field(WS_BOUND); // keeps the picture's point, as the other blank fields do
        show_bare_field(WS_SIM_BOUND);
    }
    cursor_show();
}

// Also the simulation's progress display: it touches only its two fields, so a refresh
// costs a few cells whatever else is on the screen.
void
worksheet_show_sim()
{
    cursor_hide();
    ws_clear_field(WS_SIM_REPS);
    scr_printf(0, FIELD_FG, FIELD_BG, "%5d", ws.sim_reps);
    ws_clear_field(WS_SIM_FRACTION);
    scr_printf(0, FIELD_FG, FIELD_BG, "%5.3lf", ws.sim_fraction);
    cursor_show();
}

// Mask characters: P hides the text's character behind an X; A, X and 9 show the text's
// character at the same position; anything else stands as it is.
int
scr_print_masked(const char *mask, int flag, int fg, int bg, const char *fmt, const char *text)
{
    if (mask[0] == '\0') {
        scr_printf(flag, fg, bg, fmt, text);
        return 0;
    }
    size_t mask_len = std::strlen(mask);
    size_t text_len = std::strlen(text);
    char *shown = static_cast<char *>(mem_calloc(mask_len + 1, 1));
    if (shown == nullptr) return -1;
    for (size_t i = 0; i < mask_len; i++) {
        char m = mask[i];
        if (m == 'P')
            shown[i] = 'X';
        else if (m == 'A' || m == 'X' || m == '9')
            shown[i] = i < text_len ? text[i] : ' ';
        else
            shown[i] = m;
    }
    scr_printf(flag, fg, bg, fmt, shown);
    mem_free(shown);
    return 0;
}

int
char_index(int ch, const char *s)
{
    for (int i = 0;; i++) {
        if (s[i] == static_cast<char>(ch)) return i;
        if (s[i] == '\0') return -1;
    }
}
