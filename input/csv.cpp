// The delimited-file reader. Only the cell of the wanted column is kept, so lines of any
// length cost nothing; quoting follows RFC 4180, read leniently (a quote inside an
// unquoted cell, or text after a closing quote, is kept as it stands). The layout is one
// more pass of the same scanner, which keeps counts instead of values.
#include "input/csv.h"

#include <cmath>
#include <cstring>
#include <strings.h>

#include "base/fmt.h"
#include "input/numparse.h"
#include "input/replay.h"

// Bytes kept of a label cell, its NUL included: the whole cell as kept, since the
// subgroups by a column start wherever it changes.
static constexpr int LABEL_ROOM = CSV_CELL_ROOM;
static constexpr int SURVEY_ROOM = 256; // bytes of a line kept to see whether it is one
                                        // number with a decimal comma

namespace {
// The reading of one file, from cell to cell.
struct Reader {
    const CsvLayout *layout; // how to split and read the cells
    const CsvColumn *column;
    int wanted;             // the column's number, once known; 0 while the name is looked for
    const CsvColumn *label; // or nullptr
    int label_wanted;       // the label's column, once known; 0 while looked for or without one
    double *values;
    int16_t *count; // or nullptr: the values go to buf
    int max;
    ValueBuffer *buf;
    const CsvHooks *hooks;
    long line;        // the line being read, from 1
    long record_line; // the line its record started on
    long record;      // records that were not empty, ended so far
    int field;        // the cell being read, from 1
    int widest;       // most cells of any record
    int taken;        // values the record being read gave
    long rows;        // records ended that were data: no heading, no '#' comment
    bool comment;     // the record's first cell starts with '#'
    char cell[CSV_CELL_ROOM];
    size_t cell_len;   // bytes kept of the cell
    bool cell_long;    // the cell had more than fit
    bool quoted;       // inside a quoted part of the cell
    bool cell_started; // the cell has a character or a quote: the record is not empty
    bool record_used;  // a cell of the record had a character, or the record has a delimiter
    char label_cell[LABEL_ROOM]; // the label column's cell of the record
    // The survey of csv_layout (survey non-null): the counts as the cells go by.
    CsvLayout *survey;
    double up_last[CSV_MOST_COLUMNS]; // each column's last number
    int up_state[CSV_MOST_COLUMNS];   // 0: no number yet; 1: counting up; 2: not
    int filled;                       // the record's last cell that is not blank
    int first_cells;                  // cells of the first record
    long many_cells;                  // records of two or more cells
    long later_many;                  // of them after the first
    long comma_lines;                 // records that are one number with one comma
    bool comma_broken;                // a record that is neither that nor a first heading
    char raw[SURVEY_ROOM];            // the record's bytes
    size_t raw_len;
    bool raw_long;
};
} // namespace

static bool
is_blank(int c)
{
    return c == ' ' || c == '\t';
}

static bool
is_blank_cell(const char *text, size_t len)
{
    for (size_t i = 0; i < len; i++)
        if (!is_blank(text[i])) return false;
    return true;
}

// text[0..len-1] as a number, its one comma read as the point when decimal_comma is 1 and
// the text has no point.
static int
cell_number(const char *text, size_t len, int decimal_comma, double *v_out)
{
    if (decimal_comma && len < CSV_CELL_ROOM) {
        const char *comma = static_cast<const char *>(std::memchr(text, ',', len));
        if (comma != nullptr && std::memchr(text, '.', len) == nullptr &&
            std::memchr(comma + 1, ',', len - static_cast<size_t>(comma - text) - 1) == nullptr) {
            char copy[CSV_CELL_ROOM];
            std::memcpy(copy, text, len);
            copy[comma - text] = '.';
            return num_parse_whole(copy, len, v_out);
        }
    }
    return num_parse_whole(text, len, v_out);
}

// The cells between blanks of text when every one is a number (a comma taken as the
// point), else 0.
static int
blank_numbers(const char *text, size_t len)
{
    int n = 0;
    for (size_t i = 0; i < len;) {
        while (i < len && is_blank(text[i]))
            i++;
        if (i == len) break;
        size_t start = i;
        while (i < len && !is_blank(text[i]))
            i++;
        double v;
        if (cell_number(text + start, i - start, 1, &v) != NUM_OK) return 0;
        n++;
    }
    return n;
}

// blank_numbers of a line whose commas all stand between two digits ("50,1 50,2"), else 0:
// a line of decimal commas between blanks, not of cells between commas.
static int
blank_decimals(const char *text, size_t len)
{
    for (size_t i = 0; i < len; i++)
        if (text[i] == ',' && (i == 0 || i + 1 == len || text[i - 1] < '0' || text[i - 1] > '9' ||
                               text[i + 1] < '0' || text[i + 1] > '9'))
            return 0;
    return blank_numbers(text, len);
}

// Cells between blanks of text, whatever they hold.
static int
blank_cells(const char *text, size_t len)
{
    int n = 0;
    for (size_t i = 0; i < len; i++)
        if (!is_blank(text[i]) && (i == 0 || is_blank(text[i - 1]))) n++;
    return n;
}

namespace {
// A line of the file as find_delimiter sees it.
struct FirstLine {
    long counts[3];  // tabs, semicolons and commas outside quotes
    char text[1024]; // its start
    size_t len;
};
} // namespace

// The next line that is not empty (blanks only count as empty); false at the end of f.
static bool
next_line(FILE *f, FirstLine *out)
{
    static constexpr char candidates[] = {'\t', ';', ','};
    for (;;) {
        *out = FirstLine{};
        bool quoted = false, any = false;
        int c;
        while ((c = std::getc(f)) != EOF) {
            if (c == '"') quoted = !quoted;
            if (!quoted && (c == '\n' || c == '\r')) break;
            if (!is_blank(c)) any = true;
            if (out->len + 1 < sizeof out->text) out->text[out->len++] = static_cast<char>(c);
            if (quoted) continue;
            for (int k = 0; k < 3; k++)
                if (c == candidates[k]) out->counts[k]++;
        }
        if (any) return true;
        if (c == EOF) return false;
    }
}

// The delimiter, as CsvLayout says; commas count only without decimal_comma.
static char
find_delimiter(FILE *f, int decimal_comma)
{
    static constexpr char candidates[] = {'\t', ';', ','};
    FirstLine first;
    if (!next_line(f, &first)) return decimal_comma ? CSV_NO_DELIMITER : ',';
    if (decimal_comma) first.counts[2] = 0;
    if (first.counts[0] + first.counts[1] == 0 && first.counts[2] > 0 &&
        blank_decimals(first.text, first.len) >= 2)
        return CSV_BLANKS;
    int best = -1;
    for (int k = 2; k >= 0; k--)
        if (first.counts[k] > 0 && (best < 0 || first.counts[k] >= first.counts[best])) best = k;
    if (best >= 0) return candidates[best];
    if (blank_numbers(first.text, first.len) >= 2) return CSV_BLANKS;
    // Headings between blanks, over numbers between blanks.
    FirstLine second;
    if (blank_cells(first.text, first.len) >= 2 && next_line(f, &second) &&
        second.counts[0] + second.counts[1] + second.counts[2] == 0 &&
        blank_numbers(second.text, second.len) >= 2)
        return CSV_BLANKS;
    return decimal_comma ? CSV_NO_DELIMITER : ',';
}

static void
keep(Reader *r, int c)
{
    r->cell_started = true;
    if (!is_blank(c)) r->record_used = true; // a line of blanks is an empty one
    if (r->cell_len + 1 < sizeof r->cell)
        r->cell[r->cell_len++] = static_cast<char>(c);
    else
        r->cell_long = true;
}

// The end of text[from..to-1] cut to at most room - 1 bytes, not inside a UTF-8 character.
static size_t
cut_end(const char *text, size_t from, size_t to, int room)
{
    if (to - from < static_cast<size_t>(room)) return to;
    size_t end = from + static_cast<size_t>(room) - 1;
    while (end > from && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
        end--;
    return end;
}

// The bounds of the cell without the blanks around it.
static void
trimmed(const char *text, size_t len, size_t *from_out, size_t *to_out)
{
    size_t a = 0, b = len;
    while (a < b && is_blank(text[a]))
        a++;
    while (b > a && is_blank(text[b - 1]))
        b--;
    *from_out = a;
    *to_out = b;
}

// text[0..len-1] as a heading: equal to name once blanks around both are left out and
// the case of letters is not minded.
static bool
same_heading(const char *text, size_t len, const char *name)
{
    size_t a, b, na, nb;
    trimmed(text, len, &a, &b);
    trimmed(name, std::strlen(name), &na, &nb);
    return b - a == nb - na && strncasecmp(text + a, name + na, b - a) == 0;
}

static bool
is_named(const Reader *r, const CsvColumn *column)
{
    return !r->cell_long && same_heading(r->cell, r->cell_len, column->name);
}

// The cell counted into the survey of csv_layout.
static void
survey_cell(Reader *r)
{
    CsvLayout *l = r->survey;
    const int k = r->field - 1;
    const bool blank = is_blank_cell(r->cell, r->cell_len);
    if (!blank) r->filled = r->field;
    double v = 0.0;
    const bool number = !blank && !r->cell_long &&
                        cell_number(r->cell, r->cell_len, l->decimal_comma, &v) == NUM_OK;
    if (r->record == 0 && k == 0 && r->comment) l->remark = 1;
    if (r->record == 0 && k < CSV_MOST_COLUMNS) {
        size_t a, b;
        trimmed(r->cell, r->cell_len, &a, &b);
        b = cut_end(r->cell, a, b, CSV_HEADING_ROOM);
        std::memcpy(l->headings[k], r->cell + a, b - a);
        l->headings[k][b - a] = '\0';
        if (!blank && !number) l->headed = 1;
    }
    if (!number || k >= CSV_MOST_COLUMNS) return;
    l->numbers[k]++;
    int *state = &r->up_state[k];
    if (*state == 0)
        *state = v == std::floor(v) && std::fabs(v) < 0x1p53 ? 1 : 2; // whole, and exact
    else if (*state == 1 && v != r->up_last[k] + 1.0)
        *state = 2;
    r->up_last[k] = v;
}

// The record counted into the survey, when it was not empty.
static void
survey_record(Reader *r)
{
    CsvLayout *l = r->survey;
    // Empty cells at the end of a line ("50,2;") are no column.
    const int cells = r->filled;
    r->filled = 0;
    l->lines++;
    if (cells > l->columns) l->columns = cells;
    if (r->record == 0) r->first_cells = cells;
    if (cells >= 2) r->many_cells++;
    if (cells >= 2 && r->record > 0) r->later_many++;
    if (r->raw_len > 0 && (r->raw[0] == 'Q' || r->raw[0] == 'q')) l->has_q_line = 1;
    // One number with one comma, or the first line's heading without a comma.
    double v;
    const char *comma = static_cast<const char *>(std::memchr(r->raw, ',', r->raw_len));
    if (!r->raw_long && comma != nullptr && cell_number(r->raw, r->raw_len, 1, &v) == NUM_OK)
        r->comma_lines++;
    else if (r->record != 0 || comma != nullptr || r->raw_long ||
             num_parse_whole(r->raw, r->raw_len, &v) == NUM_OK)
        r->comma_broken = true;
}

// Ends the cell being read. Returns CSV_FULL when its value finds the sample full (or
// CSV_NO_MEMORY the buffer without room), CSV_END at the Q line of a file that is no
// table, else -1.
static int
end_cell(Reader *r)
{
    r->cell[r->cell_len] = '\0';
    if (r->field > r->widest) r->widest = r->field;
    if (r->field == 1) {
        size_t a, b;
        trimmed(r->cell, r->cell_len, &a, &b);
        r->comment = a < b && r->cell[a] == '#';
    }
    if (r->survey != nullptr) {
        survey_cell(r);
    } else {
        if (r->record == 0 && r->wanted == 0 && is_named(r, r->column)) r->wanted = r->field;
        if (r->record == 0 && r->label != nullptr && r->label_wanted == 0 &&
            r->label->number == 0 && is_named(r, r->label))
            r->label_wanted = r->field;
        if (r->label != nullptr && r->field == r->label_wanted) {
            size_t a, b;
            trimmed(r->cell, r->cell_len, &a, &b);
            b = cut_end(r->cell, a, b, LABEL_ROOM);
            std::memcpy(r->label_cell, r->cell + a, b - a);
            r->label_cell[b - a] = '\0';
        }
    }
    // A file that is no table ends at its Q line, as a batch file does.
    if (r->survey == nullptr && !r->layout->table && r->layout->has_q_line && r->field == 1 &&
        (r->cell[0] == 'Q' || r->cell[0] == 'q'))
        return CSV_END;
    // With a name the first line is the heading, whatever its cells hold.
    const bool named_heading = r->record == 0 && r->column->number == 0;
    if (r->survey == nullptr && !named_heading &&
        (r->field == r->wanted || r->wanted == CSV_EVERY) && !is_blank_cell(r->cell, r->cell_len)) {
        double v = 0.0;
        int rc = r->cell_long ? NUM_NONE
                              : cell_number(r->cell, r->cell_len, r->layout->decimal_comma, &v);
        bool heading = r->record == 0 && r->column->number != 0;
        if (rc == NUM_OK) {
            if (r->buf != nullptr) {
                if (values_push(r->buf, v) != 0) return CSV_NO_MEMORY;
            } else {
                if (*r->count >= r->max) return CSV_FULL;
                r->values[(*r->count)++] = v;
            }
            r->taken++;
            if (r->hooks->row != nullptr) r->hooks->row(r->rows + 1, r->hooks->ctx);
        } else if (rc == NUM_TOO_LARGE) {
            if (r->hooks->too_large != nullptr) r->hooks->too_large(r->record_line, r->hooks->ctx);
        } else if (!heading && r->hooks->bad_cell != nullptr) {
            r->hooks->bad_cell(r->record_line, r->cell, r->hooks->ctx);
        }
    } else if (r->survey == nullptr && r->record_used && !named_heading && r->field == r->wanted &&
             !(r->record == 0 && r->layout->headed) && r->hooks->bad_cell != nullptr)
        r->hooks->bad_cell(r->record_line, "", r->hooks->ctx); // an empty cell, told as such
    r->cell_len = 0;
    r->cell_long = false;
    r->cell_started = false;
    r->field++;
    return -1;
}

// Ends the record after its last cell. Returns CSV_NO_NAME or CSV_NO_LABEL when the
// heading lacked a name, else -1.
static int
end_record(Reader *r)
{
    r->field--; // the cells the record had
    const bool used = r->record_used;
    if (used && r->survey != nullptr) survey_record(r);
    // The heading and '#' remarks are no rows: data rows count from 1 under the heading.
    const bool heading =
        r->record == 0 && (r->column->number == 0 || (r->taken == 0 && r->layout->headed));
    if (used && !r->comment && !heading) r->rows++;
    r->comment = false;
    if (r->label != nullptr && r->hooks->label != nullptr)
        for (int k = 0; k < r->taken; k++)
            r->hooks->label(r->label_cell, r->hooks->ctx);
    r->taken = 0;
    r->label_cell[0] = '\0';
    r->raw_len = 0;
    r->raw_long = false;
    r->record_used = false;
    r->field = 1;
    r->record_line = r->line;
    // An empty line is no record: the heading is the first line that holds something.
    if (!used) return -1;
    r->record++;
    if (r->record == 1 && r->survey == nullptr) {
        if (r->wanted == 0) return CSV_NO_NAME;
        if (r->label != nullptr && r->label_wanted == 0) return CSV_NO_LABEL;
    }
    return -1;
}

// Scans f from its start through r (its layout, column and store set).
static int
scan(FILE *f, Reader *r)
{
    replay_skip_byte_order_mark(f);
    const char delimiter = r->layout->delimiter;
    r->line = r->record_line = 1;
    r->field = 1;
    int rc = -1;
    for (;;) {
        int c = std::getc(f);
        if (c == EOF) break;
        if (r->survey != nullptr && c != '\n' && c != '\r') {
            if (r->raw_len < sizeof r->raw)
                r->raw[r->raw_len++] = static_cast<char>(c);
            else
                r->raw_long = true;
        }
        if (r->quoted) {
            if (c == '"') {
                int next = std::getc(f);
                if (next == '"') {
                    keep(r, '"');
                    continue;
                }
                r->quoted = false;
                if (next == EOF) break;
                c = next;
            } else {
                // A break in the cell ends a line of the file: LF, CRLF (at its LF) or CR.
                if (c == '\n') r->line++;
                if (c == '\r') {
                    const int next = std::getc(f);
                    if (next != '\n') r->line++;
                    if (next != EOF) std::ungetc(next, f);
                }
                keep(r, c);
                continue;
            }
        }
        if (c == '\n' || c == '\r') {
            if (c == '\r') {
                int next = std::getc(f);
                if (next != '\n' && next != EOF) std::ungetc(next, f);
                if (next != '\n' && r->survey != nullptr) r->survey->lone_cr = 1;
            }
            // Blanks after the last cell between blanks are no cell of their own.
            if (delimiter != CSV_BLANKS || r->cell_started || r->field == 1) rc = end_cell(r);
            r->line++;
            if (rc < 0) rc = end_record(r);
        } else if (c == '"' && !r->cell_started) {
            r->quoted = true;
            r->cell_started = true;
            r->record_used = true;
        } else if (delimiter == CSV_BLANKS && is_blank(c)) {
            if (r->cell_started) rc = end_cell(r);
        } else if (c == delimiter) {
            r->record_used = true;
            rc = end_cell(r);
        } else {
            keep(r, c);
        }
        if (rc >= 0) return rc;
    }
    if (std::ferror(f)) return CSV_ERROR;
    // A last line without its line break still counts.
    if (r->field > 1 || r->cell_started) {
        if (delimiter != CSV_BLANKS || r->cell_started || r->field == 1) rc = end_cell(r);
        if (rc < 0) rc = end_record(r);
        if (rc >= 0) return rc;
    }
    return -1;
}

// One survey of f with the delimiter and decimal comma of *out.
static int
survey(FILE *f, CsvLayout *out, Reader *r)
{
    const char delimiter = out->delimiter;
    const int decimal_comma = out->decimal_comma;
    *out = CsvLayout{};
    out->delimiter = delimiter;
    out->decimal_comma = decimal_comma;
    *r = Reader{};
    CsvColumn none = {0, nullptr};
    CsvHooks quiet = {nullptr, nullptr, nullptr, nullptr, nullptr};
    r->layout = out;
    r->column = &none;
    r->hooks = &quiet;
    r->survey = out;
    std::rewind(f);
    int rc = scan(f, r);
    if (rc == CSV_ERROR) return CSV_ERROR;
    for (int k = 0; k < CSV_MOST_COLUMNS; k++)
        out->counts_up[k] = r->up_state[k] == 1 && out->numbers[k] >= 3;
    if (!out->headed)
        for (auto &h : out->headings)
            h[0] = '\0';
    // One line of several numbers is a list of them, not a table; nor is a first line of
    // several cells (a remark with commas) over lines of one.
    out->table = out->columns >= 2 && ((out->headed && r->first_cells >= 2 && r->later_many > 0) ||
                                       (r->many_cells * 2 > out->lines && r->many_cells >= 2));
    return CSV_END;
}

int
csv_layout(FILE *f, int decimal_comma, CsvLayout *out)
{
    replay_skip_byte_order_mark(f);
    out->delimiter = find_delimiter(f, decimal_comma);
    out->decimal_comma = decimal_comma || out->delimiter != ',';
    if (std::ferror(f)) return CSV_ERROR;
    static Reader r; // large: kept off the stack
    if (survey(f, out, &r) != CSV_END) return CSV_ERROR;
    // Every line one number with a decimal comma: one column of them; unless the whole
    // parts count 1, 2, 3, ... ("1,500", "2,501": part numbers and readings).
    if (out->delimiter == ',' && r.comma_lines > 0 && !r.comma_broken && !out->counts_up[0]) {
        out->delimiter = CSV_NO_DELIMITER;
        out->decimal_comma = 1;
        if (survey(f, out, &r) != CSV_END) return CSV_ERROR;
        out->commas_guessed = 1;
    }
    std::rewind(f);
    return CSV_END;
}

int
csv_single_column(const CsvLayout *l)
{
    // A first line of several cells with text is a remark over one column, not numbers.
    return l->columns >= 2 && !l->headed ? CSV_EVERY : 1;
}

int
csv_measurement(const CsvLayout *l)
{
    int best = 0, first = 0;
    for (int k = 0; k < CSV_MOST_COLUMNS && k < l->columns; k++) {
        if (l->numbers[k] == 0) continue;
        if (first == 0) first = k + 1;
        if (!l->counts_up[k] && (best == 0 || l->numbers[k] > l->numbers[best - 1])) best = k + 1;
    }
    return best != 0 ? best : first;
}

int
csv_heading_column(const CsvLayout *l, const char *name)
{
    if (!l->headed) return 0;
    for (int k = 0; k < CSV_MOST_COLUMNS && k < l->columns; k++)
        if (same_heading(l->headings[k], std::strlen(l->headings[k]), name)) return k + 1;
    return 0;
}

void
csv_columns_text(const CsvLayout *l, char *out, size_t size)
{
    if (size == 0) return;
    out[0] = '\0';
    size_t len = 0;
    for (int k = 0; k < l->columns; k++) {
        char one[CSV_HEADING_ROOM + 8];
        if (k < CSV_MOST_COLUMNS && l->headed)
            fmt_snprintf(one, sizeof one, "%s%s", k > 0 ? ", " : "", l->headings[k]);
        else
            fmt_snprintf(one, sizeof one, "%s%d", k > 0 ? ", " : "", k + 1);
        size_t n = std::strlen(one);
        if (len + n + 5 > size || k == CSV_MOST_COLUMNS) {
            fmt_snprintf(out + len, size - len, "%s", k > 0 ? ", ..." : "...");
            return;
        }
        std::memcpy(out + len, one, n + 1);
        len += n;
    }
}

static int last_column, last_label; // what the last reading found: csv_last_columns

void
csv_last_columns(int *column_out, int *label_out)
{
    if (column_out != nullptr) *column_out = last_column;
    if (label_out != nullptr) *label_out = last_label;
}

static int
read_into(FILE *f, const CsvLayout *layout, const CsvColumn *column, const CsvColumn *label,
          double *values, int16_t *count_out, int max, ValueBuffer *buf, const CsvHooks *hooks)
{
    static Reader r; // large: kept off the stack
    r = Reader{};
    r.layout = layout;
    r.column = column;
    r.wanted = column->number;
    r.label = label;
    r.label_wanted = label != nullptr ? label->number : 0;
    r.values = values;
    r.count = count_out;
    r.max = max;
    r.buf = buf;
    r.hooks = hooks;
    std::rewind(f);
    int rc = scan(f, &r);
    last_column = r.wanted;
    last_label = r.label != nullptr ? r.label_wanted : 0;
    if (rc >= 0) return rc;
    if (r.wanted == 0) return CSV_NO_NAME;
    if (r.label != nullptr && r.label_wanted == 0) return CSV_NO_LABEL;
    if (r.record > 0 && r.widest < r.wanted) return CSV_NO_COLUMN;
    return CSV_END;
}

int
csv_read(FILE *f, const CsvLayout *layout, const CsvColumn *column, double *values,
         int16_t *count_out, int max, const CsvHooks *hooks)
{
    return read_into(f, layout, column, nullptr, values, count_out, max, nullptr, hooks);
}

int
csv_read_all(FILE *f, const CsvLayout *layout, const CsvColumn *column, const CsvColumn *label,
             ValueBuffer *buf, const CsvHooks *hooks)
{
    return read_into(f, layout, column, label, nullptr, nullptr, 0, buf, hooks);
}

void
csv_bad_cell_text(long line, const char *cell, char *out, size_t size)
{
    if (cell[0] == '\0') {
        fmt_snprintf(out, size, "line %ld: no value in the column: skipped", line);
        return;
    }
    char shown[48];
    size_t n = 0;
    for (; cell[n] != '\0' && n < 40; n++) {
        unsigned char c = static_cast<unsigned char>(cell[n]);
        shown[n] = c < 32 || c == 127 ? '?' : static_cast<char>(c);
    }
    shown[n] = '\0';
    fmt_snprintf(out, size, "line %ld: '%s%s' is not a number: skipped", line, shown,
                 cell[n] != '\0' ? "..." : "");
}
