#include <cstdio>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#define JSON_NOEXCEPTION
#include <nlohmann/json.hpp>

#include "base/mem.h"
#include "report/point_name.h"
#include "shell/shell_labels.h"
#include "shell/shell_report.h"
#include "tests/app/sample_dir.h"
#include "tests/fake_platform.h"
#include "tests/refusal.h"

using Json = nlohmann::ordered_json;

// Files as gauges and spreadsheets write them, reported as the user meant them: a table
// needs its column chosen, decimal commas keep their decimals, the report names the file
// and the column, and flagged points are the file's rows (or the user's labels).

namespace {
class ShellRead : public SampleDirTest {};

struct Ran {
    int status;
    std::string out, err;
};
} // namespace

// Twelve diameters about 50, row 9 far out (test 1 flags it), part numbers P01 to P12.
static const double diameters[12] = {50.01, 50.03, 50.00, 50.02, 50.04, 50.01,
                                     50.03, 50.02, 51.00, 50.00, 50.02, 50.01};

// The table with separator sep, the diameters' point written as point.
static std::string
parts(const char *head, char sep, char point, bool ids = true)
{
    std::string s = head;
    for (int i = 0; i < 12; i++) {
        char line[64];
        std::snprintf(line, sizeof line, "%d%c%.2f\n", i + 1, sep, diameters[i]);
        std::string l = ids ? line : std::strchr(line, sep) + 1;
        l[l.find('.')] = point;
        s += l;
    }
    return s;
}

static void
put(const char *name, const std::string &text)
{
    FILE *f = std::fopen(name, "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
}

static Ran
report(const char *name, CliOptions opt)
{
    FILE *out = std::tmpfile(), *err = std::tmpfile();
    Ran r;
    r.status = shell_report_file(name, &opt, out, err);
    r.out = fake_read_stream(out);
    r.err = fake_read_stream(err);
    std::fclose(out);
    std::fclose(err);
    return r;
}

TEST_F(ShellRead, TablesColumnsAndDecimalCommas)
{
    put("parts.csv", parts("Part,Diameter\n", ',', '.'));
    put("eu.csv", parts("Teil;Durchmesser\r\n", ';', ','));
    put("tabs.txt", parts("", '\t', '.'));
    put("one.csv", parts("", ',', ',', false));
    put("mixed.csv", "50,01\n50\n50,03\n");
    put("batch.dat", "# run, morning\n50.01\n50.03\nQ\n");
    put("comma.dat", "50,01\n50,03\nQ\n");
    put("nohead.csv", "1,500\n2,501\n3,499\n4,500\n");
    put("heading.csv", "Diameter\n");
    struct Case {
        const char *file;
        int column;              // --column N
        const char *column_name; // --column NAME
        int decimal_comma;
        int want_status;
        const char *want_err;
        const char *want_title;  // the text report's first lines
        const char *want_column; // JSON column, or nullptr for null
        int want_n;
        const double *want_values = diameters;
    };
    static const double mixed[] = {50.01, 50, 50.03}, batch[] = {50.01, 50.03};
    const Case cases[] = {
        {"parts.csv", 0, nullptr, 0, 1,
         "zorvik: parts.csv has 2 columns (Part, Diameter): choose one with --column\n", "",
         nullptr, 0},
        {"parts.csv", 0, "Diameter", 0, 0, "", "File parts.csv, column Diameter\n\n", "Diameter",
         12},
        {"parts.csv", 0, " diameter ", 0, 0, "", "File parts.csv, column Diameter\n\n", "Diameter",
         12},
        {"parts.csv", 2, nullptr, 0, 0, "", "File parts.csv, column Diameter\n\n", "Diameter", 12},
        // After a table, a batch file has no column.
        {"batch.dat", 0, nullptr, 0, 0, "", "", nullptr, 2, batch},
        {"parts.csv", 0, "Dia", 0, 1,
         "zorvik: parts.csv: no column is headed 'Dia': the headings are Part, Diameter\n", "",
         nullptr, 0},
        {"parts.csv", 3, nullptr, 0, 1,
         "zorvik: parts.csv: no line has a column 3: the columns are Part, Diameter\n", "", nullptr,
         0},
        {"parts.csv", 0, "Diameter", 1, 1,
         "zorvik: parts.csv: no column is headed 'Diameter': with --decimal-comma every comma is "
         "a decimal point, so the file has one column, headed 'Part,Diameter'\n",
         "", nullptr, 0},
        {"eu.csv", 0, nullptr, 0, 1,
         "zorvik: eu.csv has 2 columns (Teil, Durchmesser): choose one with --column\n", "",
         nullptr, 0},
        {"eu.csv", 0, "durchmesser", 0, 0, "", "File eu.csv, column Durchmesser\n\n", "Durchmesser",
         12},
        {"tabs.txt", 0, nullptr, 0, 1,
         "zorvik: tabs.txt has 2 columns (1, 2): choose one with --column\n", "", nullptr, 0},
        {"tabs.txt", 2, nullptr, 0, 0, "", "File tabs.txt, column 2\n\n", "column 2", 12},
        {"tabs.txt", 0, "Diameter", 0, 1,
         "zorvik: tabs.txt: no column is headed 'Diameter': the file has no headings (columns 1, "
         "2)\n",
         "", nullptr, 0},
        // One number with one comma a line: decimal commas, whatever the extension.
        {"one.csv", 0, nullptr, 0, 0,
         "zorvik: one.csv: each line is one number with one comma: read as its decimal point\n",
         "File one.csv\n\n", nullptr, 12},
        // Whole numbers that count 1, 2, 3 before the commas: part numbers, not decimals.
        {"nohead.csv", 0, nullptr, 0, 1,
         "zorvik: nohead.csv has 2 columns (1, 2): choose one with --column\n", "", nullptr, 0},
        {"heading.csv", 0, nullptr, 0, 1,
         "zorvik: heading.csv: the column Diameter holds no number\n", "", nullptr, 0},
        // A line without a comma makes the commas delimiters, unless asked otherwise.
        {"mixed.csv", 0, nullptr, 0, 1,
         "zorvik: mixed.csv has 2 columns (1, 2): choose one with --column\n", "", nullptr, 0},
        {"mixed.csv", 0, nullptr, 1, 0, "", "File mixed.csv\n\n", nullptr, 3, mixed},
        // A batch file's remark with a comma is no table, and its report is the program's.
        {"batch.dat", 0, nullptr, 0, 0, "", "", nullptr, 2, batch},
        // A batch file of decimal commas is not read as whole numbers.
        {"comma.dat", 0, nullptr, 0, 1,
         "zorvik: comma.dat has 2 columns (1, 2): choose one with --column\n", "", nullptr, 0},
        {"comma.dat", 0, nullptr, 1, 0, "", "File comma.dat\n\n", nullptr, 2, batch},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.file) + " " + std::to_string(c.column) + " " +
                     (c.column_name ? c.column_name : "-") + " " + std::to_string(c.decimal_comma));
        CliOptions opt{};
        opt.column = c.column;
        opt.column_name = c.column_name;
        opt.decimal_comma = c.decimal_comma;
        Ran text = report(c.file, opt);
        EXPECT_EQ(text.status, c.want_status);
        EXPECT_EQ(text.err, c.want_err);
        if (c.want_status != 0) {
            EXPECT_EQ(text.out, "");
            continue;
        }
        EXPECT_EQ(text.out.substr(0, std::strlen(c.want_title)), c.want_title);
        EXPECT_EQ(text.out.substr(std::strlen(c.want_title), 20), "Sample Statistics...");
        opt.format = CLI_JSON;
        Ran js = report(c.file, opt);
        Json j = Json::parse(js.out, nullptr, false);
        ASSERT_TRUE(j.is_array() && j.size() == 1u) << js.out;
        EXPECT_EQ(j[0]["column"], c.want_column ? Json(c.want_column) : Json(nullptr));
        EXPECT_EQ(j[0]["n"].get<int>(), c.want_n);
        double sum = 0;
        for (int i = 0; i < c.want_n; i++)
            sum += c.want_values[i];
        EXPECT_NEAR(j[0]["mean"].get<double>(), sum / c.want_n, 1e-12);
    }
}

// Flagged points are the file's rows from 1, or with --label the label column's cells.
TEST_F(ShellRead, PointsAreRowsOrLabels)
{
    std::string labelled = "Part;Date;Diameter\n";
    for (int i = 0; i < 12; i++) {
        char line[64];
        std::snprintf(line, sizeof line, "P%02d;2024-01-%02d;%.2f\n", i + 1, i + 3, diameters[i]);
        labelled += line;
    }
    put("labelled.csv", labelled);
    struct Case {
        int label;
        const char *label_name;
        const char *want_err;
        const char *want_points; // JSON chart.tests[0]
    };
    const Case cases[] = {
        {0, nullptr, "", R"({"test": 1, "chart": "I", "points": [9]})"},
        {0, "part", "", R"({"test": 1, "chart": "I", "points": [9], "labels": ["P09"]})"},
        {2, nullptr, "", R"({"test": 1, "chart": "I", "points": [9], "labels": ["2024-01-11"]})"},
        {0, "serial",
         "zorvik: labelled.csv: no column is headed 'serial' for --label: the "
         "headings are Part, Date, Diameter\n",
         nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label_name ? c.label_name : std::to_string(c.label));
        CliOptions opt{};
        opt.column_name = "Diameter";
        opt.label = c.label;
        opt.label_name = c.label_name;
        opt.with_lsl = opt.with_usl = 1;
        opt.lsl = 49;
        opt.usl = 51;
        opt.format = CLI_JSON;
        Ran js = report("labelled.csv", opt);
        EXPECT_EQ(js.err, c.want_err);
        if (c.want_points == nullptr) {
            EXPECT_EQ(js.status, 1);
            continue;
        }
        EXPECT_EQ(js.status, 0);
        Json j = Json::parse(js.out, nullptr, false)[0];
        ASSERT_TRUE(j["chart"]["tests"].is_array() && !j["chart"]["tests"].empty()) << js.out;
        EXPECT_EQ(j["chart"]["tests"][0], Json::parse(c.want_points));
        if (c.label == 0 && c.label_name == nullptr) {
            EXPECT_FALSE(j.contains("labels"));
        } else {
            ASSERT_EQ(j["labels"].size(), 12u);
            EXPECT_EQ(j["labels"][0], c.label == 2 ? "2024-01-03" : "P01");
        }
    }
    // The namer the shell installs, and the screens' own after it.
    const auto names = [] {
        std::string text;
        for (int point : {0, 8}) {
            char name[72];
            point_name(point, name, sizeof name);
            if (!text.empty()) text += ' ';
            text += name;
        }
        return text;
    };
    shell_labels_reset();
    point_name_set_hook(shell_labels_point_name);
    EXPECT_EQ(names(), "1 9");
    ASSERT_EQ(shell_labels_push("P01"), 0);
    ASSERT_EQ(shell_labels_push("P02"), 0);
    EXPECT_EQ(names(), "P01 9"); // past the labels, the row
    shell_labels_reset();
    point_name_set_hook(nullptr);
    EXPECT_EQ(names(), "0 8");
}

// Rows skipped (an empty cell, a cell that is no number) and lines that are no rows (a '#'
// remark, an empty line) leave the flagged point its row: 9 in every output, the skipped
// cells told by their lines, and the remark names no column.
TEST_F(ShellRead, PointsKeepTheirRowsPastSkippedCells)
{
    std::string gaps = "Part\tDiameter\n", remark = "# Diameters, turned parts\n";
    for (int i = 0; i < 12; i++) {
        char cell[16];
        std::snprintf(cell, sizeof cell, "%.2f", diameters[i]);
        gaps += std::to_string(i + 1) + "\t" + (i == 1 ? "" : i == 2 ? "x" : cell) + "\n";
        remark += std::string(i == 4 ? "\n" : "") + cell + "\n";
    }
    put("gaps.tsv", gaps);
    put("remark.dat", remark + "Q\n");
    struct Case {
        const char *file;
        int column;
        int format;
        const char *want_out; // a part of the output
        const char *want_err;
    };
    const char *told = "zorvik: gaps.tsv: line 3: no value in the column: skipped\n"
                       "zorvik: gaps.tsv: line 4: 'x' is not a number: skipped\n";
    const Case cases[] = {
        {"gaps.tsv", 2, CLI_TEXT, "I chart, test 1 = 9\n", told},
        {"gaps.tsv", 2, CLI_JSON, R"("points":[9])", told},
        {"gaps.tsv", 2, CLI_HTML, R"(class="obs">9<)", told},
        // The page's mark sits on the flagged value, found through the rows.
        {"gaps.tsv", 2, CLI_HTML, R"(data-tests="1" data-v="51")", told},
        {"remark.dat", 1, CLI_TEXT, "File remark.dat, column 1\n", ""},
        {"remark.dat", 1, CLI_TEXT, "I chart, test 1 = 9\n", ""},
        {"remark.dat", 1, CLI_JSON, R"("column":"column 1")", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.file) + " " + c.want_out);
        CliOptions opt{};
        opt.column = c.column;
        opt.with_lsl = opt.with_usl = 1;
        opt.lsl = 49;
        opt.usl = 51;
        opt.format = c.format;
        Ran r = report(c.file, opt);
        EXPECT_EQ(r.status, 0);
        if (c.format == CLI_JSON) r.out = Json::parse(r.out, nullptr, false).dump();
        EXPECT_NE(r.out.find(c.want_out), std::string::npos) << r.out.substr(0, 4000);
        EXPECT_EQ(r.err, c.want_err);
    }
}

// A file's own bytes reach the terminal only as text: control bytes in a heading are
// shown as \ooo in the title and the messages (JSON escapes them itself), and a label or
// heading too long is cut between two UTF-8 characters.
TEST_F(ShellRead, FileBytesAreShownNotSent)
{
    put("esc.csv", "a\033]0;pwned\007b\tx\n1\t2\n3\t4\n");
    std::string e2 = "\xC3\xA9", long_label = "a";
    for (int i = 0; i < 40; i++)
        long_label += e2;
    std::string utf = "Part," + long_label + "\n"; // the heading is cut too
    for (int i = 0; i < 12; i++) {
        char line[160];
        std::snprintf(line, sizeof line, "%s%d,%.2f\n", long_label.c_str(), i, diameters[i]);
        utf += line;
    }
    put("utf.csv", utf);
    std::string cut = "a"; // 63 bytes: 64 less the NUL, not half a character
    for (int i = 0; i < 31; i++)
        cut += e2;
    std::string heading = "a";
    for (int i = 0; i < 19; i++) // 40 bytes less the half character
        heading += e2;

    CliOptions opt{};
    opt.column = 1;
    Ran r = report("esc.csv", opt);
    EXPECT_EQ(r.out.find('\033'), std::string::npos);
    EXPECT_EQ(r.out.rfind("File esc.csv, column a\\033]0;pwned\\007b\n", 0), 0u) << r.out;
    opt.column = 0;
    opt.column_name = "zz";
    r = report("esc.csv", opt);
    EXPECT_EQ(r.err, "zorvik: esc.csv: no column is headed 'zz': the headings are "
                     "a\\033]0;pwned\\007b, x\n");
    opt.column_name = nullptr;
    opt.column = 1;
    opt.format = CLI_JSON;
    r = report("esc.csv", opt);
    EXPECT_EQ(r.out.find('\033'), std::string::npos);
    EXPECT_EQ(Json::parse(r.out, nullptr, false)[0]["column"], "a\033]0;pwned\007b");
    for (int format : {CLI_CSV, CLI_HTML}) {
        opt.format = format;
        r = report("esc.csv", opt);
        EXPECT_EQ(r.out.find('\033'), std::string::npos) << format;
    }

    opt = CliOptions{};
    opt.column = 2;
    opt.label = 1;
    opt.with_lsl = opt.with_usl = 1;
    opt.lsl = 49;
    opt.usl = 51;
    r = report("utf.csv", opt);
    EXPECT_NE(r.out.find("File utf.csv, column " + heading + "\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("I chart, test 1 = " + cut + "\n"), std::string::npos) << r.out;
    opt.format = CLI_JSON;
    r = report("utf.csv", opt);
    Json j = Json::parse(r.out, nullptr, false);
    ASSERT_FALSE(j.is_discarded()) << r.out;
    EXPECT_EQ(j[0]["labels"][8], cut);
    EXPECT_EQ(j[0]["column"], heading);
}

// Each allocation of a labelled reading refused in turn: the report goes on (the rows
// numbered where the labels found no memory, as told), and nothing is left held.
TEST_F(ShellRead, LabelsWithoutMemory)
{
    std::string text = "Part;Diameter\n";
    for (int i = 0; i < 1500; i++) { // the labels' two blocks each grow
        char line[32];
        std::snprintf(line, sizeof line, "p%d;50,%d\n", i, i % 10);
        text += line;
    }
    put("many.csv", text);
    CliOptions opt{};
    opt.column = 2;
    opt.label = 1;
    opt.format = CLI_JSON;
    const long held = mem_live_blocks();
    bool told = false;
    for (long n = 1;; n++) {
        SCOPED_TRACE(n);
        refuse_nth(n);
        Ran r = report("many.csv", opt);
        const bool refused = refusal_made;
        refuse_none();
        EXPECT_TRUE(r.status == 0 || r.status == 1);
        EXPECT_EQ(mem_live_blocks(), held);
        if (r.err.find("no memory for the labels: the rows are numbered") != std::string::npos) {
            told = true;
            Json j = Json::parse(r.out, nullptr, false);
            ASSERT_FALSE(j.is_discarded());
            EXPECT_TRUE(j[0]["labels"].is_null());
        }
        if (!refused) break;
    }
    EXPECT_TRUE(told);
}

// The headline and the suggestion of a table are those of its measurement: the same as a
// batch file of the diameters gives, whichever way the table writes them; without a column
// there is none, and the status says so.
TEST_F(ShellRead, TheHeadlineIsTheMeasurements)
{
    put("parts.csv", parts("Part,Diameter\n", ',', '.'));
    put("eu.csv", parts("Teil;Durchmesser\r\n", ';', ','));
    std::string dat;
    for (double d : diameters)
        dat += std::to_string(d) + "\n";
    put("diam.dat", dat + "Q\n");
    CliOptions opt{};
    opt.with_lsl = opt.with_usl = 1;
    opt.lsl = 49;
    opt.usl = 51.5;
    opt.format = CLI_JSON;
    Ran batch = report("diam.dat", opt);
    ASSERT_EQ(batch.status, 0);
    const Json want = Json::parse(batch.out)[0]["headline"];
    ASSERT_TRUE(want.is_object());
    // Row 9 is far out: the chart's special causes come first.
    EXPECT_EQ(want["suggestion"].get<std::string>().rfind("make the process stable first", 0), 0u);
    for (const char *name : {"Diameter", "Durchmesser"}) {
        SCOPED_TRACE(name);
        opt.column_name = name;
        Ran r = report(name[1] == 'i' ? "parts.csv" : "eu.csv", opt);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(Json::parse(r.out)[0]["headline"], want);
    }
    opt.column_name = nullptr;
    Ran none = report("parts.csv", opt);
    EXPECT_EQ(none.status, 1);
    EXPECT_TRUE(Json::parse(none.out)[0]["headline"].is_null());
}

// A file saved as UTF-16 (a spreadsheet's "Unicode text") is told as such, not read as a
// column whose heading is its byte-order mark nor as a batch file without numbers.
TEST_F(ShellRead, Utf16IsTold)
{
    const std::string text = "D\n50.1\n50.2\n50.3\n";
    std::string le = "\xFF\xFE", be = "\xFE\xFF", bare;
    for (char c : text) {
        le += std::string(1, c) + '\0';
        be += std::string(1, '\0') + c;
        bare += std::string(1, c) + '\0';
    }
    for (const auto &[name, bytes] : {std::pair{"le.csv", le}, {"be.dat", be}, {"bare.txt", bare}}) {
        SCOPED_TRACE(name);
        put(name, bytes);
        const Ran r = report(name, CliOptions{});
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, std::string("zorvik: ") + name +
                             ": the file is UTF-16 text: save it as UTF-8 or plain text\n");
    }
}

// A file of numbers whose lines end in CR alone (an old spreadsheet's text) is read line by
// line, not as one long line cut into pieces: every value, its flagged row 9.
TEST_F(ShellRead, LinesEndingInCrAlone)
{
    std::string text;
    for (double d : diameters) {
        char line[32];
        std::snprintf(line, sizeof line, "%.2f\r", d);
        text += line;
    }
    put("mac.txt", text);
    put("mac_q.txt", text + "Q\r7\r");
    for (const char *name : {"mac.txt", "mac_q.txt"}) {
        SCOPED_TRACE(name);
        CliOptions opt{};
        opt.format = CLI_JSON;
        opt.with_usl = 1;
        opt.usl = 51.5;
        const Ran r = report(name, opt);
        EXPECT_EQ(r.status, 0) << r.err;
        Json j = Json::parse(r.out, nullptr, false);
        ASSERT_FALSE(j.is_discarded()) << r.out;
        EXPECT_EQ(j[0]["n"], 12);
        EXPECT_EQ(j[0]["chart"]["tests"][0]["points"], Json::parse("[9]"));
    }
}

// Labels cut to fit under the page's chart are cut between two characters: a cut inside
// "ü" would show a replacement character.
TEST_F(ShellRead, PageLabelsCutBetweenCharacters)
{
    std::string text = "Part,D\n";
    for (int i = 0; i < 12; i++) {
        char line[64];
        std::snprintf(line, sizeof line, "Pr\xC3\xBC" "fteilx\xC3\xBC%02d,%.2f\n", i, diameters[i]);
        text += line; // "Prüfteilxü03": 'ü' at bytes 10 and 11, across the cut after 11
    }
    put("umlaut.csv", text);
    CliOptions opt{};
    opt.column = 2;
    opt.label = 1;
    opt.format = CLI_HTML;
    const Ran r = report("umlaut.csv", opt);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out.find("\xEF\xBF\xBD"), std::string::npos);
    EXPECT_NE(r.out.find(">Pr\xC3\xBC" "fteilx\xE2\x80\xA6<"), std::string::npos);
}
