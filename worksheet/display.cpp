#include "worksheet/display.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "app/run_state.h"
#include "base/mem.h"
#include "tui/scr.h"

// Colours of the text in a field: bright white on black, the field cells' own attribute.
static constexpr int FIELD_FG = 15, FIELD_BG = 0;

namespace {
// A field always shown: its place, width and format, and its value.
struct NumberField {
    int16_t row, col, width;
    const char *format;
    const double *value; // nullptr: the sample size, the one integer field
};
} // namespace

// Fields 1 to 10, in the order they are drawn.
static const NumberField number_fields[] = {
    {4, 10, 9, "%9.3lf", &run.spec_lower},
    {4, 27, 9, "%9.3lf", &run.spec_upper},
    {4, 59, 4, "%4d", nullptr},
    {5, 59, 10, "%10.3lf", &run.proc_mean},
    {6, 18, 10, "%10.3lf", &run.target},
    {6, 59, 10, "%10.3lf", &run.proc_sigma},
    {12, 26, 6, "%6.3lf", &run.cp_index},
    {12, 64, 7, "%7.3lf", &run.alpha},
    {13, 26, 6, "%6.3lf", &run.cpk_index},
    {14, 26, 6, "%6.3lf", &run.cpm_index},
};

// Blanks a field's cells (their attribute stays) and leaves the cursor on its first.
static void
clear_field(int row, int col, int width)
{
    cursor_set(row, col);
    scr_put_chars(width, ' ');
}

// Puts the picture's own cells of a field back: blanks, and its point where it has one.
static void
show_bare_field(int row, int col, int width)
{
    int cell = row * 80 + col;
    scr_restore(width, cell * 2, run.worksheet_image + cell);
}

// The Input Filename names the batch file only while the sample's summary is untouched.
static void
make_input_label()
{
    char *label = run.ws_input_label;
    if (run.sample_size != run.entry_sample_size || run.proc_mean != run.entry_mean ||
        run.proc_sigma != run.entry_sigma) {
        std::strcpy(label, "<<none>>");
        return;
    }
    int n = 0;
    while (n < 8 && run.batch_name[n] != '\0' && run.batch_name[n] != '.' &&
           run.batch_name[n] != ' ') {
        label[n] = run.batch_name[n];
        n++;
    }
    label[n] = '\0';
}

void
worksheet_show()
{
    make_input_label();
    cursor_hide();
    clear_field(3, 59, 8);
    scr_print_masked("", 0, FIELD_FG, FIELD_BG, "%8s", run.ws_input_label);
    for (const NumberField &f : number_fields) {
        clear_field(f.row, f.col, f.width);
        if (f.value != nullptr)
            scr_printf(0, FIELD_FG, FIELD_BG, f.format, *f.value);
        else
            scr_printf(0, FIELD_FG, FIELD_BG, f.format, run.sample_size);
    }
    if (run.bound_valid > 0) {
        clear_field(14, 64, 6);
        scr_printf(0, FIELD_FG, FIELD_BG, "%6.3lf", run.cpm_bound);
        clear_field(19, 4, 8);
        scr_printf(0, FIELD_FG, FIELD_BG, "%8.3lf", run.sim_bound);
    } else {
        show_bare_field(14, 64, 6); // keeps the picture's point, as the other blank fields do
        show_bare_field(19, 4, 8);
    }
    cursor_show();
}

// Also the simulation's progress display: it touches only its two fields, so a refresh
// costs a few cells whatever else is on the screen.
void
worksheet_show_sim()
{
    cursor_hide();
    clear_field(21, 31, 5);
    scr_printf(0, FIELD_FG, FIELD_BG, "%5d", run.sim_reps);
    clear_field(22, 31, 5);
    scr_printf(0, FIELD_FG, FIELD_BG, "%5.3lf", run.sim_fraction);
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
