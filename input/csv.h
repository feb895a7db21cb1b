#pragma once
// Reading one column of a delimited file, as gauges and spreadsheets write them: comma,
// semicolon or tab between cells, found from the first line; cells in double quotes may
// hold the delimiter, line breaks and doubled quotes. Each cell of the column that is a
// number (the observations' grammar, "." as the point, nothing else in the cell) is the
// next value.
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

constexpr int CSV_CELL_ROOM = 256; // bytes kept of a cell; a longer one is no number

struct CsvHooks {
    // A cell of the column on line `line` (from 1, where its record starts) that is not a
    // number, skipped; text is its start, at most CSV_CELL_ROOM - 1 bytes. Or nullptr.
    void (*bad_cell)(long line, const char *text, void *ctx);
    // A number too large for a double, skipped; or nullptr.
    void (*too_large)(long line, void *ctx);
    void *ctx;
};

struct CsvColumn {
    int number;       // from 1; 0 to find the column by name
    const char *name; // the first line's cell to find (blanks around it ignored) when
                      // number is 0
};

// The words for a bad cell on line `line`, as both readers' users tell it: "line L: 'CELL'
// is not a number: skipped", the cell cut to its first 40 bytes and its control bytes shown
// as '?'. Into out (size bytes, cut to fit).
void csv_bad_cell_text(long line, const char *cell, char *out, size_t size);

// Reads f from its start (a UTF-8 byte-order mark skipped; f must be seekable) and appends
// the column's values to values[*count_out ...], up to max of them. With a number, a first
// line whose cell is not a number is its heading and is skipped without a word; with a name
// the first line is always the heading. Empty cells and lines too short for the column are
// skipped. *delimiter_out gets the delimiter taken (',' when the first line has none).
int csv_read(FILE *f, const CsvColumn *column, double *values, int16_t *count_out, int max,
             const CsvHooks *hooks, char *delimiter_out);
// The same reading into buf: every value of the column, as many as memory takes.
int csv_read_all(FILE *f, const CsvColumn *column, ValueBuffer *buf, const CsvHooks *hooks,
                 char *delimiter_out);
