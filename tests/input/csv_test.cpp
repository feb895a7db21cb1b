#include "input/csv.h"

#include <cstdio>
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
    {"tabs and decimal commas", "Teil\tD\n1\t50,5\n2\t50.25\n", 2, nullptr, CSV_END,
     {50.5, 50.25}, "", '\t'},
    {"one column of decimal commas", "50,258\n\n50,261\n-0,5\n", 1, nullptr, CSV_END,
     {50.258, 50.261, -0.5}, "", CSV_NO_DELIMITER},
    {"one column of decimal commas under a heading", "Durchmesser\n50,258\n50,261\n", 1,
     nullptr, CSV_END, {50.258, 50.261}, "", CSV_NO_DELIMITER},
    {"a line without a comma keeps the comma a delimiter", "50,258\n50\n", 1, nullptr, CSV_END,
     {50, 50}, "", ','},
    {"numbers between blanks, every one", "50.1 50.2  50.3 50.4 \n50.5\n", CSV_EVERY, nullptr,
     CSV_END, {50.1, 50.2, 50.3, 50.4, 50.5}, "", CSV_BLANKS},
    {"headings between blanks over numbers", "Part  Diameter\n 1  50.5\n2 50.25\n", 0,
     "diameter", CSV_END, {50.5, 50.25}, "", CSV_BLANKS},
    {"tabs", "a\tb\tc\n1\t2\t3\n", 3, nullptr, CSV_END, {3}, "", '\t'},
    {"tab wins a tie, its comma a decimal one", "a\tb,c\n1\t2,3\n", 2, nullptr, CSV_END, {2.3}, "",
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
    {"empty cells and short lines skipped",
     "a,b\n1,\n2\n\n3, \n4,5\n",
     2,
     nullptr,
     CSV_END,
     {5},
     "",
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
        CsvHooks hooks = {on_bad_cell, on_too_large, &told, nullptr};
        CsvColumn column = {c.number, c.head};
        double values[5];
        int16_t n = 0;
        static CsvLayout layout;
        ASSERT_EQ(csv_layout(f, 0, &layout), CSV_END);
        EXPECT_EQ(csv_read(f, &layout, &column, values, &n, 5, &hooks), c.want_end);
        std::fclose(f);
        EXPECT_EQ(std::vector<double>(values, values + n), c.want_values);
        if (c.want_told != nullptr) {
            EXPECT_EQ(told.text, c.want_told);
        } else { // the long cell, shown cut to the room kept
            EXPECT_EQ(told.text.size(), 3 + (CSV_CELL_ROOM - 1) + 1u);
        }
        EXPECT_EQ(layout.delimiter, c.want_delimiter);
    }
}
