#include "worksheet/field.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/fmt.h"
#include "base/keys.h"
#include "tui/kbd.h"
#include "tui/scr.h"

static constexpr int REAL_MIN_WIDTH = 6; // sign, one digit, point, three decimals
static constexpr int MAX_WIDTH = 39;
static constexpr int INT_MIN_WIDTH = 2; // sign and one digit

namespace {
// One edit in progress: the field's text by position and where its digits stand.
struct Edit {
    int row, col;             // screen cell of position 0
    int width;                // w
    int units;                // position of the units digit: w-5 (real) or w-1 (integer)
    char text[MAX_WIDTH + 1]; // sign, digits, point, decimals; '\0' ends a cut decimal
    int digits;               // d, integer digits entered
    bool negative;            // the sign position holds '-'
    bool beep_on_refusal;     // beep for keys the field does not take
    bool keep_start;          // the start value did not fit: kept unless a key edits
    int overflow;             // cells past the field that the too-wide value covers
};
} // namespace

static void
show_at(const Edit *e, int pos, int ch)
{
    cursor_set(e->row, e->col + pos);
    scr_put_chars(1, ch);
}

static void
park_cursor(const Edit *e, int pos)
{
    cursor_set(e->row, e->col + pos);
}

static void
refuse(const Edit *e)
{
    if (e->beep_on_refusal) beep();
}

// A click on another field (KB_POINTER) ends the edit as an arrow does.
static bool
is_finish_key(int key)
{
    return key == KB_ENTER || key == KB_ESC || key == KB_UP || key == KB_DOWN || key == KB_LEFT ||
           key == KB_RIGHT || key == KB_POINTER;
}

static bool
is_arrow_or_enter(int key)
{
    return key == KB_ENTER || key == KB_UP || key == KB_DOWN || key == KB_LEFT || key == KB_RIGHT ||
           key == KB_POINTER;
}

// The integer digits d of them, right-aligned on the units position.
static void
show_digits(const Edit *e)
{
    for (int i = e->units - e->digits + 1; i <= e->units; i++)
        show_at(e, i, e->text[i]);
}

static void
remove_digit(Edit *e)
{
    if (e->digits == 0) return;
    if (e->digits == 1) {
        show_at(e, e->units, ' ');
        e->text[e->units] = '0';
        e->digits = 0;
        return;
    }
    int freed = e->units - e->digits + 1;
    for (int i = e->units; i > freed; i--)
        e->text[i] = e->text[i - 1];
    e->text[freed] = '0';
    show_at(e, freed, ' ');
    e->digits--;
    show_digits(e);
}

static void
add_digit(Edit *e, int key)
{
    for (int i = e->units - e->digits; i < e->units; i++)
        e->text[i] = e->text[i + 1];
    e->text[e->units] = static_cast<char>(key);
    e->digits++;
    show_digits(e);
}

static void
toggle_sign(Edit *e)
{
    if (e->negative) {
        e->negative = false;
        e->text[0] = '+';
        show_at(e, 0, ' ');
    } else {
        e->negative = true;
        e->text[0] = '-';
        show_at(e, 0, '-');
    }
}

// A start value too wide for the field is shown in full, as the worksheet draws it; the
// first key that edits replaces it with an empty number, so nothing is lost by passing.
static void
start_fresh(Edit *e)
{
    if (!e->keep_start) return;
    e->keep_start = false;
    for (int i = 0; i < e->width + e->overflow; i++)
        show_at(e, i, ' ');
    show_at(e, e->units, '0');
    if (e->units + 1 < e->width) {
        show_at(e, e->units + 1, '.');
        for (int i = e->units + 2; i < e->width; i++)
            show_at(e, i, e->text[i]);
    }
}

static void
show_full(Edit *e, const char *shown)
{
    int cols = max_col + 1;
    int len = static_cast<int>(std::strlen(shown));
    for (int i = 0; i < len && e->col + i < cols; i++)
        show_at(e, i, static_cast<unsigned char>(shown[i]));
    e->overflow = len > e->width ? len - e->width : 0;
    if (e->col + e->width + e->overflow > cols) e->overflow = cols - e->col - e->width;
    if (e->overflow < 0) e->overflow = 0;
}

// Number of leading sign, zero and blank characters of the text.
static int
leading_fill(const char *text)
{
    int n = 0;
    while (text[n] == '-' || text[n] == '0' || text[n] == ' ')
        n++;
    return n;
}

// Whether one more digit keeps an integer field within what a 16-bit count holds; only
// fields of 6 cells or more could type past it.
static bool
fits_int16(const Edit *e, int key)
{
    long n = e->keep_start ? 0 : std::strtol(e->text + 1, nullptr, 10);
    return n * 10 + (key - '0') <= INT16_MAX;
}

// Integer entry, shared by both editors. Returns the ending key, or '.' to go on to the
// decimals (real fields only).
static int
integer_entry(Edit *e, bool takes_point)
{
    for (;;) {
        park_cursor(e, e->units);
        int key = kbd_get(0);
        bool full = e->digits == e->units;
        if (full && !(key == '.' || key == '-' || key == KB_BACKSPACE || key == KB_DELETE ||
                      is_finish_key(key))) {
            refuse(e);
            continue;
        }
        if (is_finish_key(key)) return key;
        if (key == KB_BACKSPACE || key == KB_DELETE) {
            start_fresh(e);
            remove_digit(e);
        } else if (key == '-') {
            // -32768 has no positive counterpart in a 16-bit count: its sign stays.
            if (!takes_point && e->negative && std::strtol(e->text + 1, nullptr, 10) > INT16_MAX) {
                refuse(e);
                continue;
            }
            start_fresh(e);
            toggle_sign(e);
        } else if (key >= '0' && key <= '9') {
            if (!takes_point && !fits_int16(e, key)) {
                refuse(e);
                continue;
            }
            start_fresh(e);
            add_digit(e, key);
        } else if (key == '.' && takes_point) {
            start_fresh(e);
            return key;
        } else {
            refuse(e);
        }
    }
}

// The real-number edit in progress (a function-key hook may ask about it), or nullptr,
// and the value it started from.
static const Edit *active_edit;
static double active_start;

int
edit_real_shown(double *value_out)
{
    const Edit *e = active_edit;
    if (e == nullptr) return -1;
    if (e->keep_start) {
        *value_out = active_start;
        return 0;
    }
    char text[MAX_WIDTH + 1];
    std::memcpy(text, e->text, sizeof text);
    text[e->width - 4] = '.';
    text[e->width] = '\0';
    double typed = std::strtod(e->negative ? text : text + 1, nullptr);
    *value_out = typed == 0.0 ? 0.0 : typed;
    return 0;
}

int
edit_real(double *value, int width, int beep_on_refusal, int finish_on_last_decimal)
{
    if (width < REAL_MIN_WIDTH || width > MAX_WIDTH) return -1;
    Edit e{};
    cursor_get(&e.row, &e.col);
    e.width = width;
    e.units = width - 5;
    e.beep_on_refusal = beep_on_refusal != 0;
    int w = width;

    double start = *value;
    if (start == 0.0) start = 0.0; // no "-0.000"
    e.negative = start < 0.0;
    char printed[400];
    fmt_snprintf(printed, sizeof printed, "%0*.3lf", w, start);
    int len = static_cast<int>(std::strlen(printed));
    if (len <= w) e.digits = (w - 4) - leading_fill(printed);
    if (!std::isfinite(start) || len > w || e.digits > e.units) {
        e.keep_start = true;
        char shown[400];
        fmt_snprintf(shown, sizeof shown, "%*.3lf", w, start);
        show_full(&e, shown);
        e.negative = false;
        e.digits = 0;
        fmt_snprintf(e.text, sizeof e.text, "%0*.3lf", w, 0.0);
    } else {
        std::memcpy(e.text, printed, static_cast<size_t>(len) + 1);
        if (e.negative) show_at(&e, 0, '-');
        bool leading = true; // only zeros met since the start or the last '-'
        for (int i = 0; i < w; i++) {
            char c = e.text[i];
            if (i == w - 4) {
                show_at(&e, i, '.');
            } else if (c == '-') {
                show_at(&e, i, '-');
                leading = true;
            } else if (c == '0' && leading && i < w - 5) {
                show_at(&e, i, ' ');
            } else {
                show_at(&e, i, c);
                if (c != '0') leading = false;
            }
        }
    }
    e.text[w - 4] = '.';
    active_edit = &e;
    active_start = *value;

    int key;
    for (;;) {
        key = integer_entry(&e, true);
        if (key != '.') break;

        // Decimal entry: p is the next decimal; w means all three have been typed.
        int p = w - 3;
        bool overtype = false;
        bool back_to_integer = false;
        park_cursor(&e, p);
        for (;;) {
            key = kbd_get(2);
            if (p == w && !(key == KB_BACKSPACE || key == KB_DELETE || is_arrow_or_enter(key))) {
                overtype = true;
                p = w - 1;
            }
            if (is_arrow_or_enter(key)) break;
            if (key == KB_BACKSPACE || key == KB_DELETE) {
                if (p == w - 3) {
                    remove_digit(&e);
                    back_to_integer = true;
                    break;
                }
                p--;
                e.text[p] = '\0';
                show_at(&e, p, ' ');
                park_cursor(&e, p);
            } else if (key >= '0' && key <= '9') {
                overtype = false;
                e.text[p] = static_cast<char>(key);
                show_at(&e, p, key);
                p++;
                if (p == w) {
                    if (finish_on_last_decimal) break;
                    park_cursor(&e, w - 1);
                } else {
                    park_cursor(&e, p);
                }
            } else {
                refuse(&e);
                if (overtype) p++;
                if (p < w) park_cursor(&e, p);
            }
        }
        if (!back_to_integer) break;
    }

    active_edit = nullptr;
    if (e.keep_start) return key; // nothing edited: the value stays as it came
    if (e.digits == 0) show_at(&e, w - 5, '0');
    bool cut = false; // decimals after a Backspace-ended position are not part of it
    for (int i = w - 3; i < w; i++) {
        if (e.text[i] == '\0') cut = true;
        show_at(&e, i, cut ? ' ' : e.text[i]);
    }
    e.text[w - 4] = '.';
    e.text[w] = '\0';
    double typed = std::strtod(e.negative ? e.text : e.text + 1, nullptr);
    *value = typed == 0.0 ? 0.0 : typed; // a lone "-" on zero is no "-0.000" on the next draw
    return key;
}

int
edit_int(int16_t *value, int width, int beep_on_refusal)
{
    if (width < INT_MIN_WIDTH || width > MAX_WIDTH) return -1;
    Edit e{};
    cursor_get(&e.row, &e.col);
    e.width = width;
    e.units = width - 1;
    e.beep_on_refusal = beep_on_refusal != 0;
    int w = width;

    int start = *value;
    int magnitude = start < 0 ? -start : start;
    e.negative = start < 0;
    char digits[16];
    int len = fmt_snprintf(digits, sizeof digits, "%d", magnitude);
    if (len > w - 1) {
        e.keep_start = true;
        char shown[16];
        fmt_snprintf(shown, sizeof shown, "%*d", w, start);
        show_full(&e, shown);
        e.negative = false;
        magnitude = 0;
    } else if (e.negative) {
        show_at(&e, 0, '-');
    }
    e.text[0] = e.negative ? '-' : '+';
    fmt_snprintf(e.text + 1, sizeof e.text - 1, "%0*d", w - 1, magnitude);
    e.digits = magnitude == 0 ? 0 : (w - 1) - (leading_fill(e.text + 1));
    if (!e.keep_start) {
        for (int i = 1; i < w; i++)
            show_at(&e, i, i > e.units - e.digits ? e.text[i] : ' ');
        if (e.digits == 0) show_at(&e, e.units, '0');
    }

    int key = integer_entry(&e, false);
    if (e.keep_start) return key; // nothing edited: the value stays as it came
    if (e.digits == 0) show_at(&e, e.units, '0');
    long n = std::strtol(e.text + 1, nullptr, 10);
    if (e.negative) n = -n;
    *value = static_cast<int16_t>(n);
    return key;
}

void
round3(double *value)
{
    char text[400]; // %15.3lf of the largest double needs some 315 bytes
    fmt_snprintf(text, sizeof text, "%15.3lf", *value);
    std::sscanf(text, "%lf", value);
}
