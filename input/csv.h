#pragma once
// Reading one column of a delimited file, as gauges and spreadsheets write them: comma,
// semicolon, tab or runs of blanks between cells; cells in double quotes may hold the
// delimiter, line breaks and doubled quotes. csv_layout looks at the whole file first (its
// delimiter, decimal commas, whether it is a table, its headings); the readers then take
// each cell of the column that is a number (the observations' grammar, nothing else in the
// cell) as the next value.
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "input/values.h"

// How a reading ended.
constexpr int CSV_END = 0;       // at the end of the file
constexpr int CSV_ERROR = 1;     // the file could not be read to its end
constexpr int CSV_FULL = 2;      // a value came with the sample full: refused, reading ends
constexpr int CSV_NO_NAME = 3;   // no cell of the first line holds the column's name
constexpr int CSV_NO_COLUMN = 4; // no line reaches the column's number
constexpr int CSV_NO_MEMORY = 5; // csv_read_all: no memory for the next value, reading ends
constexpr int CSV_NO_LABEL = 6;  // csv_read_all: no cell of the first line names the label

constexpr int CSV_CELL_ROOM = 256; // bytes kept of a cell; a longer one is no number

constexpr char CSV_BLANKS = ' ';        // delimiter: runs of blanks and tabs
constexpr char CSV_NO_DELIMITER = '\n'; // delimiter: one cell a line
constexpr int CSV_EVERY = -1;           // CsvColumn.number: every cell of every line, in order

constexpr int CSV_MOST_COLUMNS = 64; // columns csv_layout describes one by one
constexpr int CSV_HEADING_ROOM = 41; // bytes kept of a heading, its NUL included

// What a file is, found from all of it. The delimiter is the most frequent of tab,
// semicolon and comma outside quotes in the first line (in that order on a tie); with none,
// blanks when the first line (or the second, under a heading) is two or more numbers
// between blanks; else one cell a line. A comma is a decimal comma ("50,258" is 50.258, in
// a cell with one comma and no point) where it cannot be the delimiter: with semicolons,
// tabs or blanks, when asked, and in a file whose every line is one number with a single
// comma (a first line that is no number, its heading, aside), which is then one column,
// unless the whole numbers before the commas count 1, 2, 3, ... (part numbers).
struct CsvLayout {
    char delimiter;     // ',', ';', '\t', CSV_BLANKS or CSV_NO_DELIMITER
    int decimal_comma;  // 1: a cell's one comma is its decimal point
    int commas_guessed; // 1: that because every line is one number with one comma
    int table;          // 1: a first line of two or more headings over a line of two or
                        // more cells, or two or more cells on most lines (and on two at
                        // least): a column must be chosen
    int headed;         // 1: the first line has a cell that is neither empty nor a number
    int remark;         // 1: the first line starts with '#', a remark: its cells name no column
    int columns;        // most cells of a line
    long lines;         // lines that are not empty
    int has_q_line;     // 1: a line starts with Q or q, as a batch file's last one does
    int lone_cr;        // 1: a line ends in CR alone (not CRLF), which a batch file's
                        // reading does not end a line at
    char headings[CSV_MOST_COLUMNS][CSV_HEADING_ROOM]; // when headed: the first line's
                                                       // cells, blanks around them left out
    long numbers[CSV_MOST_COLUMNS];                    // cells of each column that are numbers
    int counts_up[CSV_MOST_COLUMNS]; // 1: three or more numbers, whole, each one more
                                     // than the one before (a part number, not a reading)
};

struct CsvHooks {
    // A cell of the column on line `line` (from 1, where its record starts) that is not a
    // number, skipped; text is its start, at most CSV_CELL_ROOM - 1 bytes ("" for an empty
    // cell). Or nullptr.
    void (*bad_cell)(long line, const char *text, void *ctx);
    // A number too large for a double, skipped; or nullptr.
    void (*too_large)(long line, void *ctx);
    void *ctx;
    // csv_read_all with a label column: after each value, the label column's cell of the
    // same line (blanks around it left out, at most CSV_CELL_ROOM - 1 bytes; "" when the
    // line has none). Or nullptr.
    void (*label)(const char *text, void *ctx);
    // After each value, its data row: records counted from 1 below the heading, '#' lines
    // and empty lines not counted. Or nullptr.
    void (*row)(long row, void *ctx);
};

struct CsvColumn {
    int number;       // from 1; 0 to find the column by name; CSV_EVERY for every cell
    const char *name; // the first line's cell to find (blanks around both, and the case
                      // of letters, ignored) when number is 0
};

// The words for a bad cell on line `line`, as both readers' users tell it: "line L: 'CELL'
// is not a number: skipped", the cell cut to its first 40 bytes and its control bytes shown
// as '?'. Into out (size bytes, cut to fit).
void csv_bad_cell_text(long line, const char *cell, char *out, size_t size);

// The layout of f, read from its start (a UTF-8 byte-order mark skipped; f must be
// seekable) to its end; decimal_comma 1 takes every comma as a decimal one. Returns
// CSV_END, or CSV_ERROR when f could not be read to its end.
int csv_layout(FILE *f, int decimal_comma, CsvLayout *out);
// The column a file that is no table is read from: CSV_EVERY where a line without text
// has several cells (a line of several numbers is all of them), else 1.
int csv_single_column(const CsvLayout *l);
// The column to offer first: of those holding numbers, the one with the most that does not
// count 1, 2, 3, ... (the first such on a tie; the first holding numbers when every one
// counts); 0 when none holds a number.
int csv_measurement(const CsvLayout *l);
// The column headed name (blanks around both and the case of letters ignored), from 1;
// 0 when none of the first CSV_MOST_COLUMNS is.
int csv_heading_column(const CsvLayout *l, const char *name);
// The columns as a message names them, into out: the headings "Part, Diameter", or for a
// file without headings their numbers "1, 2, 3"; cut with "..." to fit.
void csv_columns_text(const CsvLayout *l, char *out, size_t size);

// Reads f from its start as layout says and appends the column's values to
// values[*count_out ...], up to max of them. With a number, a first line whose cell is not
// a number is its heading and is skipped without a word; with a name the first line is
// always the heading. Empty cells and lines too short for the column are skipped. A file
// that is no table ends at a line starting with Q or q, as a batch file does.
int csv_read(FILE *f, const CsvLayout *layout, const CsvColumn *column, double *values,
             int16_t *count_out, int max, const CsvHooks *hooks);
// The same reading into buf: every value of the column, as many as memory takes; with a
// label column (or nullptr), hooks->label gets its cell after each value.
int csv_read_all(FILE *f, const CsvLayout *layout, const CsvColumn *column, const CsvColumn *label,
                 ValueBuffer *buf, const CsvHooks *hooks);
// The columns (from 1) the last csv_read or csv_read_all read: its column (CSV_EVERY, or 0
// when its name was not found) into *column_out and its label's (0 without one or not
// found) into *label_out; either may be nullptr. Any column, past CSV_MOST_COLUMNS too.
void csv_last_columns(int *column_out, int *label_out);
