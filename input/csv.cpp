// The delimited-file reader. Only the cell of the wanted column is kept, so lines of any
// length cost nothing; quoting follows RFC 4180, read leniently (a quote inside an
// unquoted cell, or text after a closing quote, is kept as it stands).
#include "input/csv.h"

#include <cstring>

#include "base/fmt.h"
#include "input/numparse.h"
#include "input/replay.h"

namespace {
// The reading of one file, from cell to cell.
struct Reader {
    FILE *f;
    char delimiter;
    const CsvColumn *column;
    int wanted; // the column's number, once known; 0 while the name is looked for
    double *values;
    int16_t *count; // or nullptr: the values go to buf
    int max;
    ValueBuffer *buf;
    const CsvHooks *hooks;
    long line;        // the line being read, from 1
    long record_line; // the line its record started on
    long record;      // records ended so far
    int field;        // the cell being read, from 1
    int widest;       // most cells of any record
    char cell[CSV_CELL_ROOM];
    size_t cell_len;   // bytes kept of the cell
    bool cell_long;    // the cell had more than fit
    bool quoted;       // inside a quoted part of the cell
    bool cell_started; // the cell has a character or a quote: the record is not empty
};
} // namespace

// The delimiter of the first record: the most frequent of tab, semicolon and comma outside
// quotes, in that order on a tie; a comma when there is none (a single column).
static char
find_delimiter(FILE *f)
{
    static constexpr char candidates[] = {'\t', ';', ','};
    long counts[3] = {0, 0, 0};
    bool quoted = false;
    for (int c; (c = std::getc(f)) != EOF;) {
        if (c == '"') quoted = !quoted;
        if (quoted) continue;
        if (c == '\n') break;
        for (int k = 0; k < 3; k++)
            if (c == candidates[k]) counts[k]++;
    }
    int best = 2;
    for (int k = 1; k >= 0; k--)
        if (counts[k] > 0 && counts[k] >= counts[best]) best = k;
    return candidates[best];
}

static void
keep(Reader *r, int c)
{
    r->cell_started = true;
    if (r->cell_len + 1 < sizeof r->cell)
        r->cell[r->cell_len++] = static_cast<char>(c);
    else
        r->cell_long = true;
}

static bool
is_blank_cell(const char *text, size_t len)
{
    for (size_t i = 0; i < len; i++)
        if (text[i] != ' ' && text[i] != '\t') return false;
    return true;
}

// The cell as a heading: equal to the name once blanks around both are left out.
static bool
is_named(const Reader *r)
{
    const char *name = r->column->name;
    size_t a = 0, b = r->cell_len;
    while (a < b && (r->cell[a] == ' ' || r->cell[a] == '\t'))
        a++;
    while (b > a && (r->cell[b - 1] == ' ' || r->cell[b - 1] == '\t'))
        b--;
    return !r->cell_long && std::strlen(name) == b - a &&
           std::memcmp(r->cell + a, name, b - a) == 0;
}

// Ends the cell being read. Returns CSV_FULL when its value finds the sample full (or
// CSV_NO_MEMORY the buffer without room), else -1.
static int
end_cell(Reader *r)
{
    r->cell[r->cell_len] = '\0';
    if (r->field > r->widest) r->widest = r->field;
    if (r->wanted == 0) {
        if (r->record == 0 && is_named(r)) r->wanted = r->field;
    } else if (r->field == r->wanted && !is_blank_cell(r->cell, r->cell_len)) {
        double v = 0.0;
        int rc = r->cell_long ? NUM_NONE : num_parse_whole(r->cell, r->cell_len, &v);
        bool heading = r->record == 0 && r->column->number > 0;
        if (rc == NUM_OK) {
            if (r->buf != nullptr) {
                if (values_push(r->buf, v) != 0) return CSV_NO_MEMORY;
            } else {
                if (*r->count >= r->max) return CSV_FULL;
                r->values[(*r->count)++] = v;
            }
        } else if (rc == NUM_TOO_LARGE) {
            if (r->hooks->too_large != nullptr) r->hooks->too_large(r->record_line, r->hooks->ctx);
        } else if (!heading && r->hooks->bad_cell != nullptr) {
            r->hooks->bad_cell(r->record_line, r->cell, r->hooks->ctx);
        }
    }
    r->cell_len = 0;
    r->cell_long = false;
    r->cell_started = false;
    r->field++;
    return -1;
}

// Ends the record after its last cell. Returns CSV_NO_NAME when the heading lacked the
// name, else -1.
static int
end_record(Reader *r)
{
    r->record++;
    r->field = 1;
    r->record_line = r->line;
    return r->wanted == 0 ? CSV_NO_NAME : -1;
}

static int
read_into(FILE *f, const CsvColumn *column, double *values, int16_t *count_out, int max,
          ValueBuffer *buf, const CsvHooks *hooks, char *delimiter_out)
{
    replay_skip_byte_order_mark(f);
    long start = std::ftell(f);
    Reader r{};
    r.delimiter = find_delimiter(f);
    *delimiter_out = r.delimiter;
    if (std::ferror(f) || start < 0 || std::fseek(f, start, SEEK_SET) != 0) return CSV_ERROR;
    r.f = f;
    r.column = column;
    r.wanted = column->number;
    r.values = values;
    r.count = count_out;
    r.max = max;
    r.buf = buf;
    r.hooks = hooks;
    r.line = r.record_line = 1;
    r.field = 1;

    int rc = -1;
    for (;;) {
        int c = std::getc(f);
        if (c == EOF) break;
        if (r.quoted) {
            if (c == '"') {
                int next = std::getc(f);
                if (next == '"') {
                    keep(&r, '"');
                    continue;
                }
                r.quoted = false;
                if (next == EOF) break;
                c = next;
            } else {
                if (c == '\n') r.line++;
                keep(&r, c);
                continue;
            }
        }
        if (c == '"' && !r.cell_started) {
            r.quoted = true;
            r.cell_started = true;
        } else if (c == r.delimiter) {
            rc = end_cell(&r);
        } else if (c == '\n' || c == '\r') {
            if (c == '\r') {
                int next = std::getc(f);
                if (next != '\n' && next != EOF) std::ungetc(next, f);
            }
            rc = end_cell(&r);
            r.line++;
            if (rc < 0) rc = end_record(&r);
        } else {
            keep(&r, c);
        }
        if (rc >= 0) return rc;
    }
    if (std::ferror(f)) return CSV_ERROR;
    // A last line without its line break still counts.
    if (r.field > 1 || r.cell_started) {
        rc = end_cell(&r);
        if (rc < 0) rc = end_record(&r);
        if (rc >= 0) return rc;
    }
    if (r.wanted == 0) return CSV_NO_NAME;
    if (r.record > 0 && r.widest < r.wanted) return CSV_NO_COLUMN;
    return CSV_END;
}

int
csv_read(FILE *f, const CsvColumn *column, double *values, int16_t *count_out, int max,
         const CsvHooks *hooks, char *delimiter_out)
{
    return read_into(f, column, values, count_out, max, nullptr, hooks, delimiter_out);
}

int
csv_read_all(FILE *f, const CsvColumn *column, ValueBuffer *buf, const CsvHooks *hooks,
             char *delimiter_out)
{
    return read_into(f, column, nullptr, nullptr, 0, buf, hooks, delimiter_out);
}

void
csv_bad_cell_text(long line, const char *cell, char *out, size_t size)
{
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
