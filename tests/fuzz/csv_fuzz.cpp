// Any bytes as a delimited file: the first byte picks the column (its number, by the name
// "a", or every cell) and whether commas are decimal ones, the rest is the file. The layout
// names one of its delimiters and no more columns than it saw; the reader ends with one of
// its codes, keeps at most the values it may, every value finite, and every line it tells
// within the file. Read again with a label column, every value has its label.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "input/csv.h"

static constexpr int MAX_VALUES = 8; // small, so that the full sample is reached often

namespace {
struct Lines {
    long last; // the file's last line number
};
} // namespace

static void
check_line(long line, void *ctx)
{
    if (line < 1 || line > static_cast<const Lines *>(ctx)->last) std::abort();
}

static void
on_bad_cell(long line, const char *text, void *ctx)
{
    check_line(line, ctx);
    if (text == nullptr) std::abort();
}

static long labels_given; // labels the reading with a label column gave

static void
on_label(const char *text, void *)
{
    if (text == nullptr || std::strlen(text) >= CSV_CELL_ROOM) std::abort();
    labels_given++;
}

extern "C" int
LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0) return 0;
    FILE *f = std::tmpfile();
    if (f == nullptr) return 0;
    std::fwrite(data + 1, 1, size - 1, f);
    std::rewind(f);
    Lines lines = {1};
    for (size_t i = 1; i < size; i++)
        lines.last += data[i] == '\n' || data[i] == '\r';
    CsvHooks hooks = {on_bad_cell, check_line, &lines, nullptr, nullptr};
    CsvColumn column = {data[0] % 6 == 5 ? CSV_EVERY : data[0] % 6, "a"};
    static CsvLayout layout;
    if (csv_layout(f, (data[0] >> 4) & 1, &layout) != CSV_END) std::abort();
    const char d = layout.delimiter;
    if (d != ',' && d != ';' && d != '\t' && d != CSV_BLANKS && d != CSV_NO_DELIMITER) std::abort();
    if (layout.columns < 0 || layout.lines > lines.last ||
        csv_measurement(&layout) > layout.columns)
        std::abort();
    double values[MAX_VALUES];
    int16_t n = 0;
    int end = csv_read(f, &layout, &column, values, &n, MAX_VALUES, &hooks);
    if (end < CSV_END || end > CSV_NO_COLUMN || n < 0 || n > MAX_VALUES) std::abort();
    for (int i = 0; i < n; i++)
        if (!std::isfinite(values[i])) std::abort();
    // Every value read whole comes with one label, a cell no longer than the reader keeps
    // (a subgroup's name, by which the subgroups by a column start).
    labels_given = 0;
    CsvHooks labelled = {on_bad_cell, check_line, &lines, on_label, nullptr};
    CsvColumn label = {(data[0] >> 5) % 3, "b"};
    ValueBuffer buf = {nullptr, 0, 0, 0};
    end = csv_read_all(f, &layout, &column, &label, &buf, &labelled);
    if (end == CSV_END && labels_given != buf.count) std::abort();
    values_reset(&buf, nullptr, 0);
    std::fclose(f);
    return 0;
}
