/*
 * Feeds short texts to the CSV functions through temporary files and checks what they make of
 * them. csv_layout comes first in each test: it fills a CsvLayout from the file, and the reading
 * calls then take that layout together with the file and a CsvColumn that picks a column by number
 * or by heading. The remarks of a read arrive through hooks, which append them to one string in a
 * Told, so one comparison checks their wording, line numbers and order at once. The layout
 * questions (headings, measurement column, single column) are asked of the filled layout alone,
 * after the file is closed in the table's cases.
 */
#include "input/csv.h"

#include <cstdio>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {
struct CsvCase {
    const char *name;
    std::string text;
    int number;       // the column by number, or 0
    const char *head; // the column by heading when number is 0
    int want_end;
    std::vector<double> want_values;
    // A nullptr stands for a text too long to spell out; the test then compares only its length.
    const char *want_told; // "B<line>:<cell>" and "L<line>" (too large), one per remark
    char want_delimiter;
};
// What the hooks were told, in one line.
struct Told {
    std::string text;
};
} // namespace

static void
on_bad_cell(long line, const char *text, void *ctx)
{
    char head[32];
    std::snprintf(head, sizeof head, "B%ld:", line);
    std::string &told = static_cast<Told *>(ctx)->text;
    told += head;
    told += text;
    told += ' ';
}

static void
on_too_large(long line, void *ctx)
{
    char said[32];
    std::snprintf(said, sizeof said, "L%ld ", line);
    static_cast<Told *>(ctx)->text += said;
}

// A heading line and n lines whose second column is i % 7. rows(6) yields the values 0 to 5, one
// more than the test's array holds.
static std::string
rows(int n)
{
    std::string s = "k,v\n";
    for (int i = 0; i < n; i++)
        s += std::to_string(i) + "," + std::to_string(i % 7) + "\n";
    return s;
}

static const CsvCase csv_cases[] = {
    {"heading and number", "id,dia\n1,50.1\n2,49.9\n", 2, nullptr, CSV_END, {50.1, 49.9}, "", ','},
    {"by heading", "id, dia ,x\n1,50.1,7\n2,49.9,8\n", 0, "dia", CSV_END, {50.1, 49.9}, "", ','},
    {"no heading", "50.1\n49.9\n", 1, nullptr, CSV_END, {50.1, 49.9}, "", ','},
    {"semicolons, the comma a text", "a;b\n1,5;2\n3;4\n", 2, nullptr, CSV_END, {2, 4}, "", ';'},
    {"semicolon cell with a decimal comma", "a;b\n1,5;2\n", 1, nullptr, CSV_END, {1.5}, "", ';'},
    {"European: semicolons, decimal commas, a heading in any case",
     "Teil;Durchmesser\n1;50,258\n2;50,261\n3;49,9e-0\n4;1,2,3\n",
     0,
     " DURCHMESSER ",
     CSV_END,
     {50.258, 50.261, 49.9},
     "B5:1,2,3 ",
     ';'},
    {"tabs and decimal commas",
     "Teil\tD\n1\t50,5\n2\t50.25\n",
     2,
     nullptr,
     CSV_END,
     {50.5, 50.25},
     "",
     '\t'},
    {"one column of decimal commas",
     "50,258\n\n50,261\n-0,5\n",
     1,
     nullptr,
     CSV_END,
     {50.258, 50.261, -0.5},
     "",
     CSV_NO_DELIMITER},
    {"one column of decimal commas under a heading",
     "Durchmesser\n50,258\n50,261\n",
     1,
     nullptr,
     CSV_END,
     {50.258, 50.261},
     "",
     CSV_NO_DELIMITER},
    {"a line without a comma keeps the comma a delimiter",
     "50,258\n50\n",
     1,
     nullptr,
     CSV_END,
     {50, 50},
     "",
     ','},
    {"numbers between blanks, every one",
     "50.1 50.2  50.3 50.4 \n50.5\n",
     CSV_EVERY,
     nullptr,
     CSV_END,
     {50.1, 50.2, 50.3, 50.4, 50.5},
     "",
     CSV_BLANKS},
    {"headings between blanks over numbers",
     "Part  Diameter\n 1  50.5\n2 50.25\n",
     0,
     "diameter",
     CSV_END,
     {50.5, 50.25},
     "",
     CSV_BLANKS},
    {"tabs", "a\tb\tc\n1\t2\t3\n", 3, nullptr, CSV_END, {3}, "", '\t'},
    {"tab wins a tie, its comma a decimal one",
     "a\tb,c\n1\t2,3\n",
     2,
     nullptr,
     CSV_END,
     {2.3},
     "",
     '\t'},
    {"quotes hold delimiters, breaks and quotes",
     "\"a,1\",\"b\"\"q\"\n\"x,\ny\",\"7.5\"\n8,\" 9 \"\n\"\"\"\",10\n",
     0,
     "b\"q",
     CSV_END,
     {7.5, 9, 10},
     "",
     ','},
    {"bad line after a quoted break counts its line",
     "a,b\n\"p\nq\",x\n1,2\n",
     2,
     nullptr,
     CSV_END,
     {2},
     "B2:x ",
     ','},
    {"a quoted break of a file of CRs counts its line too",
     "a,b\r\"p\rq\",1\r2,x\r",
     2,
     nullptr,
     CSV_END,
     {1},
     "B4:x ",
     ','},
    {"empty cells told and short lines skipped",
     "a,b\n1,\n2\n\n3, \n4,5\n",
     2,
     nullptr,
     CSV_END,
     {5},
     "B2: B5: ",
     ','},
    {"bad and too large cells",
     "a,b\n1,abc\n2,1e999\n3,12 kg\n4,-2.5e1\n",
     2,
     nullptr,
     CSV_END,
     {-25},
     "B2:abc L3 B4:12 kg ",
     ','},
    {"CRLF and no last break", "a,b\r\n1,2\r\n3,4", 2, nullptr, CSV_END, {2, 4}, "", ','},
    {"byte-order mark before the heading", "\xEF\xBB\xBFv\n1\n", 0, "v", CSV_END, {1}, "", ','},
    {"a number heading with a name is still the heading",
     "1,2,3\n4,5,6\n",
     0,
     "2",
     CSV_END,
     {5},
     "",
     ','},
    {"missing heading", "a,b\n1,2\n", 0, "c", CSV_NO_NAME, {}, "", ','},
    {"missing column", "a,b\n1,2\n", 3, nullptr, CSV_NO_COLUMN, {}, "", ','},
    {"empty file", "", 1, nullptr, CSV_END, {}, "", ','},
    {"one column ends at its Q line",
     "50,1;\n50,2;\nQ\n50,3;\n",
     1,
     nullptr,
     CSV_END,
     {50.1, 50.2},
     "",
     ';'},
    {"a table does not", "a;b\n1;2\nQ;3\n", 2, nullptr, CSV_END, {2, 3}, "", ';'},
    {"a first line of blanks is no heading", "\n  \nv\n1\n", 0, "v", CSV_END, {1}, "", ','},
    {"a cell too long for a number",
     "v\n1" + std::string(300, '0') + "\n2\n",
     1,
     nullptr,
     CSV_END,
     {2},
     nullptr,
     ','},
    {"full", rows(6), 2, nullptr, CSV_FULL, {0, 1, 2, 3, 4}, "", ','},
};

TEST(Csv, Columns)
{
    for (const CsvCase &c : csv_cases) {
        SCOPED_TRACE(c.name);
        FILE *f = std::tmpfile();
        ASSERT_NE(f, nullptr);
        std::fwrite(c.text.data(), 1, c.text.size(), f);
        std::rewind(f);
        Told told;
        // Both reading hooks get &told as their ctx. The fourth place is the label hook, unset
        // here because no label column is read.
        CsvHooks hooks = {on_bad_cell, on_too_large, &told, nullptr, nullptr};
        CsvColumn column = {c.number, c.head};
        // The size matches the limit of 5 passed to csv_read; the "full" case offers six values
        // and expects the first five with CSV_FULL.
        double values[5];
        // Needs its 0: cases that end in CSV_NO_NAME or CSV_NO_COLUMN also build a list from n
        // values and expect it empty.
        int16_t n = 0;
        // Static, so one object serves all cases: csv_layout is handed the previous case's
        // contents and must overwrite whatever the read relies on.
        static CsvLayout layout;
        ASSERT_EQ(csv_layout(f, 0, &layout), CSV_END);
        EXPECT_EQ(csv_read(f, &layout, &column, values, &n, 5, &hooks), c.want_end);
        std::fclose(f);
        // Compared exactly, without a tolerance: a parsed cell must be the same double as the
        // literal in the table.
        EXPECT_EQ(std::vector<double>(values, values + n), c.want_values);
        if (c.want_told != nullptr) {
            EXPECT_EQ(told.text, c.want_told);
        } else { // the long cell, shown cut to the room kept
            // "B2:" is three characters, then the cell of 301 digits cut to CSV_CELL_ROOM less its
            // NUL, then the closing blank.
            EXPECT_EQ(told.text.size(), 3 + (CSV_CELL_ROOM - 1) + 1u);
        }
        EXPECT_EQ(layout.delimiter, c.want_delimiter);
    }
}

// What csv_layout makes of a file: whether a column must be chosen, the headings a
// message lists, and the column the upload's chooser offers first.
TEST(Csv, Layout)
{
    struct Case {
        const char *name;
        std::string text;
        // With 1, "50,2" over "50" stays one column of decimals; the same shape without asking
        // makes the comma a delimiter.
        int decimal_comma; // asked for
        char delimiter;
        // More than one column is not enough: a single line of three numbers expects 0, and so do
        // empty cells at the ends of lines.
        int table;
        int has_q;
        const char *columns; // csv_columns_text
        int measurement;     // csv_measurement
        // CSV_EVERY where there are several columns and no heading line; 1 under a heading, for
        // one column and for an empty file.
        int single;          // csv_single_column
    };
    // In "the most numbers win", id has five numbers but counts up, so it is passed over; a and b
    // have four each, and the first of them, column 2, is expected. Where every column counts up,
    // the answer falls back to column 1. Two lines "1,10" and "2,11" read as decimals, while three
    // lines counting 1, 2, 3 before the comma make a table.
    const Case cases[] = {
        {"parts: a part number and a diameter", "Part,Diameter\n1,50.1\n2,50.3\n3,49.9\n", 0, ',',
         1, 0, "Part, Diameter", 2, 1},
        {"European", "Teil;Durchmesser\n101;50,2\n102;50,3\n103;50,1\n", 0, ';', 1, 0,
         "Teil, Durchmesser", 2, 1},
        {"no headings: numbered", "1\t5\t7\n2\t6\t9\n3\t5\t8\n", 0, '\t', 1, 0, "1, 2, 3", 2,
         CSV_EVERY},
        {"every column counts: the first", "1,10,5\n2,11,6\n3,12,7\n", 0, ',', 1, 0, "1, 2, 3", 1,
         CSV_EVERY},
        // Whole numbers in pairs read as decimal commas: --column and --decimal-comma don't
        // help here, a heading does.
        {"two whole numbers a line are one decimal each", "1,10\n2,11\n", 0, CSV_NO_DELIMITER, 0, 0,
         "1", 1, 1},
        {"the most numbers win", "id,a,b\n1,5,\n2,6,7\n3,5,8\n4,,9\n5,1,2\n", 0, ',', 1, 0,
         "id, a, b", 2, 1},
        {"a batch file", "# run, morning\n50.1\n49.9\nQ\n", 0, ',', 0, 1, "# run, morning", 1, 1},
        {"a batch file with a remark of two cells over single values",
         "50.1\n49.9 kg, dry\n50.2\n50.0\nQ\n", 0, ',', 0, 1, "1, 2", 1, CSV_EVERY},
        {"one column under a heading", "Diameter\n50.1\n49.9\n", 0, ',', 0, 0, "Diameter", 1, 1},
        {"one column of decimal commas", "50,258\n50,261\n", 0, CSV_NO_DELIMITER, 0, 0, "1", 1, 1},
        {"decimal commas asked for", "50,2\n50\n", 1, CSV_NO_DELIMITER, 0, 0, "1", 1, 1},
        {"a line of numbers between blanks", "50.1 50.2 50.3 50.4\n", 0, CSV_BLANKS, 0, 0,
         "1, 2, 3, 4", 1, CSV_EVERY},
        {"a line of numbers between commas", "50.1,50.2,50.3\n", 0, ',', 0, 0, "1, 2, 3", 1,
         CSV_EVERY},
        {"empty", "", 0, ',', 0, 0, "", 0, 1},
        // Whole numbers before the commas that count up are part numbers: a table.
        {"part numbers and readings without a heading", "1,500\n2,501\n3,499\n", 0, ',', 1, 0,
         "1, 2", 2, CSV_EVERY},
        {"decimal commas between blanks", "50,1 50,2 49,9\n50,0 50,3 49,8\n", 0, CSV_BLANKS, 1, 0,
         "1, 2, 3", 1, CSV_EVERY},
        {"cells between a comma and a blank", "1, 2, 3\n4, 5, 6\n", 0, ',', 1, 0, "1, 2, 3", 1,
         CSV_EVERY},
        {"empty cells at the ends of lines", "D;\n50,2;\n50,3;;\n", 0, ';', 0, 0, "D", 1, 1},
        // A whole number past any integer type is no part number (and no cast of it).
        {"numbers too large to count", "3e31,1\n4e31,2\n5e31,3\n", 0, ',', 1, 0, "1, 2", 1,
         CSV_EVERY},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        FILE *f = std::tmpfile();
        ASSERT_NE(f, nullptr);
        std::fwrite(c.text.data(), 1, c.text.size(), f);
        static CsvLayout l;
        // Called straight after the write, with the position still at the end of the file: the
        // test relies on csv_layout going back to the start itself.
        ASSERT_EQ(csv_layout(f, c.decimal_comma, &l), CSV_END);
        std::fclose(f);
        EXPECT_EQ(l.delimiter, c.delimiter);
        EXPECT_EQ(l.table, c.table);
        EXPECT_EQ(l.has_q_line, c.has_q);
        char columns[256];
        csv_columns_text(&l, columns, sizeof columns);
        EXPECT_STREQ(columns, c.columns);
        EXPECT_EQ(csv_measurement(&l), c.measurement);
        EXPECT_EQ(csv_single_column(&l), c.single);
    }
    // Headings are found whatever their case and the blanks around them; a long list is cut.
    static CsvLayout l;
    std::string wide = "a";
    for (int k = 1; k < 100; k++)
        wide += ",heading " + std::to_string(k);
    // 99 commas and a 1 give 100 cells, as many as there are headings, with only the last one
    // filled.
    wide += "\n" + std::string(99, ',') + "1\n";
    FILE *f = std::tmpfile();
    std::fputs(" Part , Diameter\n1,2\n", f);
    ASSERT_EQ(csv_layout(f, 0, &l), CSV_END);
    EXPECT_EQ(csv_heading_column(&l, "diameter "), 2);
    EXPECT_EQ(csv_heading_column(&l, "PART"), 1);
    // The beginning of a heading is no match; 0 means not found.
    EXPECT_EQ(csv_heading_column(&l, "Dia"), 0);
    std::fclose(f);
    f = std::tmpfile();
    std::fputs(wide.c_str(), f);
    ASSERT_EQ(csv_layout(f, 0, &l), CSV_END);
    std::fclose(f);
    // Far too small for a hundred headings, so the list has to be cut and end in its mark within
    // the room, NUL included.
    char columns[120];
    csv_columns_text(&l, columns, sizeof columns);
    EXPECT_EQ(std::string(columns).substr(0, 23), "a, heading 1, heading 2");
    EXPECT_EQ(std::string(columns).substr(std::strlen(columns) - 5), ", ...");
    EXPECT_LT(std::strlen(columns), sizeof columns);
}

// With a label column, each value comes with its line's label, in order.
TEST(Csv, Labels)
{
    FILE *f = std::tmpfile();
    std::fputs("Date;Part;D\n2024-01-03; A1 ;50,1\n2024-01-03;A2;x\n;A3;50,3\n2024-01-04\n", f);
    static CsvLayout l;
    ASSERT_EQ(csv_layout(f, 0, &l), CSV_END);
    Told told;
    CsvHooks hooks = {on_bad_cell, on_too_large, &told, [](const char *text, void *ctx) {
                          static_cast<Told *>(ctx)->text += std::string("[") + text + "]";
                      }, nullptr};
    CsvColumn value = {0, "d"}, part = {0, "PART"}, date = {1, nullptr};
    ValueBuffer buf{};
    EXPECT_EQ(csv_read_all(f, &l, &value, &part, &buf, &hooks), CSV_END);
    EXPECT_EQ(told.text, "[A1]B3:x [A3]");
    EXPECT_EQ(buf.count, 2);
    // The hooks append, so without this the second comparison would still begin with the first
    // read's text.
    told.text.clear();
    values_reset(&buf, nullptr, 0);
    // The same file and layout are read again without a rewind here, so csv_read_all must start
    // from the top by itself.
    EXPECT_EQ(csv_read_all(f, &l, &value, &date, &buf, &hooks), CSV_END);
    EXPECT_EQ(told.text, "[2024-01-03]B3:x []");
    values_reset(&buf, nullptr, 0);
    CsvColumn missing = {0, "serial"};
    // A label column that is not found has its own result, apart from the CSV_NO_NAME of a missing
    // value column.
    EXPECT_EQ(csv_read_all(f, &l, &value, &missing, &buf, &hooks), CSV_NO_LABEL);
    values_reset(&buf, nullptr, 0);
    std::fclose(f);
}
