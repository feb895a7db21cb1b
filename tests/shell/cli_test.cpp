/*
 * Feeds tables of argument vectors to cli_parse and compares the options, exit status and stream
 * text that come back, then checks that a batch file named on the command line behaves as one
 * picked from the list. The parser tests build a null-terminated argv for each row and free
 * report_files themselves. The NamedBatch tests share global state: the run state, the recorded
 * screens in shots, the typed keys and pick_downs. Each of their runs therefore goes in a fixed
 * order: fresh_dir, then script, then the analysis, and the results are copied before the next
 * fresh_dir.
 */
#include "shell/cli.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "app/analysis.h"
#include "base/mem.h"
#include "stats/chart.h"
#include "state/run_state.h"
#include "tests/app/sample_dir.h"
#include "tests/fake_platform.h"

// ==== Argument vectors ====

namespace {
// One command line with the complete result expected of it. The streams are compared differently:
// standard output by its beginning, standard error in full.
struct ArgCase {
    std::vector<const char *> args; // after argv[0]
    int want_action;
    int want_status;
    const char *want_out; // standard output starts with this ("" for nothing)
    const char *want_err; // standard error, exactly
    // Expected batch_base, compared on rejected lines too: "run1 -x" must leave it empty although
    // run1 came first.
    const char *want_base;
};
} // namespace

// Second line of each usage error, so a change of its wording in the parser has to be repeated
// here.
static const char HINT[] = "Try 'zorvik --help' for more information.\n";

// Builds the exact standard error text of a usage error: the program's prefix, the message, a
// newline and the hint. The caller passes the message without prefix or newline.
static std::string
err_line(const char *line)
{
    return std::string("zorvik: ") + line + "\n" + HINT;
}

TEST(Cli, ArgumentVectors)
{
    // These strings stay in named variables because the table keeps only their c_str() pointers,
    // which the loop reads later. A temporary passed in the table would be gone by then.
    const std::string unknown_long = err_line("unknown option '--frobnicate'");
    const std::string unknown_short = err_line("unknown option '-x'");
    const std::string surplus = err_line("unexpected argument 'run2'");
    const std::string no_arg = err_line("option '--version' takes no argument");
    // A directory part, a wildcard, an empty base and a foreign extension all share one message,
    // which quotes the argument as it was typed.
    const std::string path =
        err_line("'../run1' does not name a batch file of the current directory");
    const std::string dir =
        err_line("'data/run1.dat' does not name a batch file of the current directory");
    const std::string wild = err_line("'run*' does not name a batch file of the current directory");
    const std::string empty =
        err_line("'.dat' does not name a batch file of the current directory");
    const std::string other_ext =
        err_line("'run1.out' does not name a batch file of the current directory");
    const std::string two_ext =
        err_line("'run1.dat.bak' does not name a batch file of the current directory");
    // The base is the name without its .dat, whatever the case of that extension, cut at the first
    // blank and at 8 bytes: "verylongname.dat" gives "verylong" and "two words" gives "two". The
    // UTF-8 name has three characters of 3 bytes each. Its 9 bytes exceed the limit, and 8 would
    // split the last character, so two characters (6 bytes) remain. After "--" a leading dash
    // belongs to the name.
    const ArgCase cases[] = {
        {{}, CLI_RUN, 0, "", "", ""},
        {{"--help"}, CLI_DONE, 0, "Usage: zorvik [NAME]\n", "", ""},
        {{"-h"}, CLI_DONE, 0, "Usage: zorvik [NAME]\n", "", ""},
        {{"--he"}, CLI_DONE, 0, "Usage: zorvik [NAME]\n", "", ""}, // GNU abbreviation
        {{"--version"}, CLI_DONE, 0, "zorvik 9312\n", "", ""},
        {{"-V", "run1"}, CLI_DONE, 0, "zorvik 9312\n", "", ""},
        {{"--frobnicate"}, CLI_DONE, 2, "", unknown_long.c_str(), ""},
        {{"run1", "-x"}, CLI_DONE, 2, "", unknown_short.c_str(), ""},
        {{"--version=2"}, CLI_DONE, 2, "", no_arg.c_str(), ""},
        {{"run1", "run2"}, CLI_DONE, 2, "", surplus.c_str(), ""},
        {{"run1"}, CLI_RUN, 0, "", "", "run1"},
        {{"RUN1.DAT"}, CLI_RUN, 0, "", "", "RUN1"},
        {{"--", "-odd"}, CLI_RUN, 0, "", "", "-odd"},
        {{"verylongname.dat"}, CLI_RUN, 0, "", "", "verylong"},
        {{"\xE3\x83\x87\xE3\x83\xBC\xE3\x82\xBF.dat"},
         CLI_RUN,
         0,
         "",
         "",
         "\xE3\x83\x87\xE3\x83\xBC"},
        {{"two words"}, CLI_RUN, 0, "", "", "two"},
        {{"../run1"}, CLI_DONE, 2, "", path.c_str(), ""},
        {{"data/run1.dat"}, CLI_DONE, 2, "", dir.c_str(), ""},
        {{"run*"}, CLI_DONE, 2, "", wild.c_str(), ""},
        {{".dat"}, CLI_DONE, 2, "", empty.c_str(), ""},
        {{"run1.out"}, CLI_DONE, 2, "", other_ext.c_str(), ""},
        {{"run1.dat.bak"}, CLI_DONE, 2, "", two_ext.c_str(), ""},
    };
    for (const ArgCase &c : cases) {
        // The vector is built anew for each row, so a parser that reorders argv cannot affect the
        // next row. The casts only satisfy the char ** parameter.
        std::vector<char *> argv = {const_cast<char *>("zorvik")};
        std::string shown;
        for (const char *a : c.args) {
            argv.push_back(const_cast<char *>(a));
            shown += std::string(" ") + a;
        }
        SCOPED_TRACE("zorvik" + shown);
        // The terminating null counts in argv.size(), hence the minus one in the call: "run1 -x"
        // makes four elements and an argc of 3.
        argv.push_back(nullptr);
        FILE *out = std::tmpfile(), *err = std::tmpfile();
        ASSERT_NE(out, nullptr);
        ASSERT_NE(err, nullptr);
        // Declared without an initialiser: the fields read below, report_files included, are
        // expected from cli_parse whether it accepts the line or rejects it.
        CliOptions opt;
        cli_parse(static_cast<int>(argv.size()) - 1, argv.data(), &opt, out, err);
        // The caller owns the file array, so it is released for every outcome, not for reports
        // alone.
        mem_free(opt.report_files);
        EXPECT_EQ(opt.action, c.want_action);
        EXPECT_EQ(opt.status, c.want_status);
        std::string got_out = fake_read_stream(out);
        EXPECT_EQ(got_out.substr(0, std::strlen(c.want_out)), c.want_out);
        // An empty prefix matches any text, so the comparison above proves nothing for rows that
        // expect silence. This one does.
        if (c.want_out[0] == '\0') {
            EXPECT_EQ(got_out, "");
        }
        EXPECT_EQ(fake_read_stream(err), c.want_err);
        EXPECT_STREQ(opt.batch_base, c.want_base);
        std::fclose(out);
        std::fclose(err);
    }
}

// --help and --version succeed only when their text reaches standard output.
TEST(Cli, HelpAndVersionToAFullDeviceFail)
{
    const char *const options[] = {"--help", "--version"};
    for (const char *option : options) {
        SCOPED_TRACE(option);
        char *argv[] = {const_cast<char *>("zorvik"), const_cast<char *>(option), nullptr};
        // Writes to /dev/full fail with "no space", but stdio buffers a short text and the failure
        // shows only at the flush. The parser has to flush and check before it sets the status.
        // Left to the fclose below, the error would come too late.
        FILE *out = std::fopen("/dev/full", "w"), *err = std::tmpfile();
        ASSERT_NE(out, nullptr);
        ASSERT_NE(err, nullptr);
        CliOptions opt;
        cli_parse(2, argv, &opt, out, err);
        EXPECT_EQ(opt.action, CLI_DONE);
        // A failed write gives status 1, which keeps it apart from the 2 of a usage error.
        EXPECT_EQ(opt.status, 1);
        EXPECT_EQ(fake_read_stream(err),
                  "zorvik: standard output: cannot write: No space left on device\n");
        std::fclose(out);
        std::fclose(err);
    }
}

namespace {
// One report command line and the options it must produce. want_with_alpha tells an alpha that was
// given from the 0.0 that stands when there is none.
struct ReportCase {
    std::vector<const char *> args;
    std::vector<const char *> want_files; // in the order reported
    const char *want_output;              // nullptr: standard output
    int want_histogram;
    int want_with_alpha;
    double want_alpha;
};
} // namespace

// --report takes files as its argument and as operands, mixed with the other options in
// any order; the files keep the order they were given in.
TEST(Cli, ReportArguments)
{
    // A file before --report keeps its place ahead of the option's own argument, and a repeated
    // --report adds to the list instead of replacing it. An output of "-" ends as the same null
    // pointer as no --output at all. After "--", "--odd.dat" is a file.
    const ReportCase cases[] = {
        {{"--report", "a.dat"}, {"a.dat"}, nullptr, 0, 0, 0.0},
        {{"-r", "a.dat", "b.dat", "--report=c.dat", "d.dat"},
         {"a.dat", "b.dat", "c.dat", "d.dat"},
         nullptr,
         0,
         0,
         0.0},
        {{"x.dat", "--report", "dir/a.dat"}, {"x.dat", "dir/a.dat"}, nullptr, 0, 0, 0.0},
        {{"--report", "a.dat", "-o", "-"}, {"a.dat"}, nullptr, 0, 0, 0.0},
        {{"--output=all.out", "--histogram", "--report", "a.dat", "--alpha", "0.1"},
         {"a.dat"},
         "all.out",
         1,
         1,
         0.1},
        {{"--report", "a.dat", "--alpha=.05"}, {"a.dat"}, nullptr, 0, 1, 0.05},
        {{"--report", "a.dat", "--alpha", "12.125"}, {"a.dat"}, nullptr, 0, 1, 12.125},
        {{"--report", "a.dat", "--", "--odd.dat"}, {"a.dat", "--odd.dat"}, nullptr, 0, 0, 0.0},
    };
    for (const ReportCase &c : cases) {
        std::vector<char *> argv = {const_cast<char *>("zorvik")};
        for (const char *a : c.args)
            argv.push_back(const_cast<char *>(a));
        argv.push_back(nullptr);
        CliOptions opt;
        // These lines are all valid and no text is checked, so the real streams will do.
        cli_parse(static_cast<int>(argv.size()) - 1, argv.data(), &opt, stdout, stderr);
        // Stops here on any other action, because the next line reads report_files as an array of
        // report_count entries.
        ASSERT_EQ(opt.action, CLI_REPORT);
        // Copied into strings before the array is freed, so the comparison below does not depend
        // on its memory.
        std::vector<std::string> got(opt.report_files, opt.report_files + opt.report_count);
        mem_free(opt.report_files);
        EXPECT_EQ(got, std::vector<std::string>(c.want_files.begin(), c.want_files.end()));
        if (c.want_output == nullptr) {
            EXPECT_EQ(opt.output, nullptr);
        } else {
            EXPECT_STREQ(opt.output, c.want_output);
        }
        EXPECT_EQ(opt.histogram, c.want_histogram);
        EXPECT_EQ(opt.with_alpha, c.want_with_alpha);
        // Allows the few units in the last place by which a parsed decimal such as .05 may differ
        // from the literal.
        EXPECT_DOUBLE_EQ(opt.alpha, c.want_alpha);
        EXPECT_EQ(opt.details, 0);
    }
    // --details anywhere among the report's arguments.
    const char *args[] = {"zorvik", "a.dat", "--details", "--report", "b.dat", nullptr};
    CliOptions opt;
    // The count is 5 because the sixth element is the terminating null.
    cli_parse(5, const_cast<char **>(args), &opt, stdout, stderr);
    ASSERT_EQ(opt.action, CLI_REPORT);
    EXPECT_EQ(opt.details, 1);
    // a.dat as an operand and b.dat as the argument of --report make two. --details between them
    // takes no file with it.
    EXPECT_EQ(opt.report_count, 2);
    mem_free(opt.report_files);
}

// cli_parse of "zorvik --report a.dat" and args, which must be a report; *shown_out gets
// the args as one text for the trace.
static void
parse_report(const std::vector<const char *> &args, CliOptions *opt, std::string *shown_out)
{
    // The line starts with a complete report request, so a row needs to list only the options it
    // is about.
    std::vector<char *> argv = {const_cast<char *>("zorvik"), const_cast<char *>("--report"),
                                const_cast<char *>("a.dat")};
    shown_out->clear();
    for (const char *a : args) {
        argv.push_back(const_cast<char *>(a));
        shown_out->append(" ").append(a);
    }
    argv.push_back(nullptr);
    cli_parse(static_cast<int>(argv.size()) - 1, argv.data(), opt, stdout, stderr);
    // Freed here for all callers, which may read the other options afterwards but not the entries
    // of report_files.
    mem_free(opt->report_files);
}

// The chosen tests and the known centre and sigma, with their defaults when not given.
TEST(Cli, ChartOptions)
{
    // Test n is bit n-1 of the mask: "MR,3,3" sets 0x04 once beside the moving range bit, and " 1,
    // 2 ,mr" gives 0x01 | 0x02 = 0x03 beside it. A second --tests replaces the first, so 8
    // followed by 2 leaves 0x02 and not 0x82.
    const struct {
        std::vector<const char *> args; // after --report a.dat
        uint16_t want_tests;
        int want_known;
        double want_mean, want_sigma;
    } cases[] = {
        {{}, CHART_SET_DEFAULT, 0, 0, 0},
        {{"--tests", "1,2,5,6"}, CHART_SET_ZONES, 0, 0, 0},
        {{"--tests=all"}, CHART_SET_EIGHT, 0, 0, 0},
        {{"--tests", "all,mr"}, CHART_SET_ALL, 0, 0, 0},
        {{"--tests", "MR,3,3"}, CHART_MR_BIT | 0x04, 0, 0, 0},
        {{"--tests", " 1, 2 ,mr"}, CHART_MR_BIT | 0x03, 0, 0, 0}, // as a user types it
        {{"--tests", "8", "--tests", "2"}, 0x02, 0, 0, 0}, // the last one stands
        {{"--mean", "-2.5", "--sigma=0.1"}, CHART_SET_DEFAULT, 1, -2.5, 0.1},
    };
    for (const auto &c : cases) {
        CliOptions opt;
        std::string shown;
        parse_report(c.args, &opt, &shown);
        // The trace comes after the call because parse_report fills in its text.
        SCOPED_TRACE(shown);
        ASSERT_EQ(opt.action, CLI_REPORT);
        EXPECT_EQ(opt.tests, c.want_tests);
        EXPECT_EQ(opt.with_known, c.want_known);
        // Compared exactly: a correctly rounded conversion of "-2.5" or "0.1" gives the same
        // double as the literal in the table.
        EXPECT_EQ(opt.known_mean, c.want_mean);
        EXPECT_EQ(opt.known_sigma, c.want_sigma);
    }
}

// The limits, the column and the format, with their defaults when not given.
TEST(Cli, ReportDataOptions)
{
    struct Case {
        std::vector<const char *> args; // after --report a.dat
        // The three entries of this array and the next stand in the order lsl, usl, target, which
        // the checks below index by number.
        int want_with[3];               // --lsl, --usl, --target given
        double want_limits[3];
        int want_column;
        const char *want_name;
        int want_format;
    };
    // A --column of digits alone is a number, so "007" is column 7 with no name. Anything else is
    // a heading, so "2a" is a name and the number stays 0. Limits take an exponent and surrounding
    // blanks, "-0.5e1" being -5 despite its leading dash, and a repeated limit keeps the last
    // value, here 8 after " 7 ".
    const Case cases[] = {
        {{}, {0, 0, 0}, {0, 0, 0}, 0, nullptr, CLI_TEXT},
        {{"--lsl", "49", "--usl=51", "--target", "-0.5e1"},
         {1, 1, 1},
         {49, 51, -5},
         0,
         nullptr,
         CLI_TEXT},
        {{"--usl", " 7 ", "--usl", "8"}, {0, 1, 0}, {0, 8, 0}, 0, nullptr, CLI_TEXT},
        {{"--column", "3", "--format", "json"}, {0, 0, 0}, {0, 0, 0}, 3, nullptr, CLI_JSON},
        {{"--column=dia mm", "--format=text"}, {0, 0, 0}, {0, 0, 0}, 0, "dia mm", CLI_TEXT},
        {{"--format", "csv"}, {0, 0, 0}, {0, 0, 0}, 0, nullptr, CLI_CSV},
        {{"--format=html"}, {0, 0, 0}, {0, 0, 0}, 0, nullptr, CLI_HTML},
        {{"--column", "2a"}, {0, 0, 0}, {0, 0, 0}, 0, "2a", CLI_TEXT},
        {{"--col", "007", "--form", "json"}, {0, 0, 0}, {0, 0, 0}, 7, nullptr, CLI_JSON},
        {{"--label", "Part", "--decimal-comma"}, {0, 0, 0}, {0, 0, 0}, 0, nullptr, CLI_TEXT},
        {{"--label=2"}, {0, 0, 0}, {0, 0, 0}, 0, nullptr, CLI_TEXT},
    };
    for (const Case &c : cases) {
        CliOptions opt;
        std::string shown;
        parse_report(c.args, &opt, &shown);
        SCOPED_TRACE(shown);
        ASSERT_EQ(opt.action, CLI_REPORT);
        EXPECT_EQ(opt.with_lsl, c.want_with[0]);
        EXPECT_EQ(opt.with_usl, c.want_with[1]);
        EXPECT_EQ(opt.with_target, c.want_with[2]);
        EXPECT_EQ(opt.lsl, c.want_limits[0]);
        EXPECT_EQ(opt.usl, c.want_limits[1]);
        EXPECT_EQ(opt.target, c.want_limits[2]);
        EXPECT_EQ(opt.column, c.want_column);
        // --label reads as --column does; --decimal-comma is a switch.
        const bool label_named = shown.find("--label Part") != std::string::npos;
        // The table has no fields for the label or the comma switch. What they should be is read
        // off the traced arguments, so a new row with another --label value needs a change here
        // too.
        EXPECT_EQ(opt.label, shown.find("--label=2") != std::string::npos ? 2 : 0);
        // A null label_name is compared as an empty string, so this one check also covers the rows
        // without a named label.
        EXPECT_STREQ(opt.label_name != nullptr ? opt.label_name : "", label_named ? "Part" : "");
        // The right side is a bool, so the switch must be exactly 0 or 1.
        EXPECT_EQ(opt.decimal_comma, shown.find("--decimal-comma") != std::string::npos);
        if (c.want_name == nullptr) {
            EXPECT_EQ(opt.column_name, nullptr);
        } else {
            EXPECT_STREQ(opt.column_name, c.want_name);
        }
        EXPECT_EQ(opt.format, c.want_format);
    }
}

// Each rejected line must end with status 2, an empty standard output and one message followed by
// the hint. The exact comparison also means that a line with two mistakes reports only one of
// them.
TEST(Cli, ReportUsageErrors)
{
    // Tails shared by the rows below, which put the option and the rejected text in front.
    const char *const alpha_msg =
        "is not a level such as 0.05 (up to 2 digits, a point and 3 decimals)";
    const char *const tests_msg =
        "is not a comma list of 1 to 8, mr and all (such as 1,2,5,6 or all,mr)";
    // Some rows fix which complaint wins: --format is named before --column, while --histogram
    // brings the shared message even when --column precedes it. Alpha fails on form: "0.0125" has
    // four decimals, "123" three digits and "." none. "1e999" overflows to infinity, whereas a
    // sigma of 1e308 is finite and still refused. A column number too large for a 32-bit int is an
    // error, not a heading.
    const struct {
        std::vector<const char *> args;
        // A std::string, not a pointer, because many rows join their message from parts and the
        // table has to own the result.
        std::string want_line;
    } cases[] = {
        {{"--report"}, "option '--report' needs an argument"},
        {{"-r"}, "option '-r' needs an argument"},
        {{"--report", "a.dat", "--output"}, "option '--output' needs an argument"},
        {{"--histogram"}, "--output, --histogram and --alpha go with --report"},
        {{"--details"}, "--details goes with --report"},
        {{"run1", "--details"}, "--details goes with --report"},
        {{"--report", "a.dat", "--details=all"}, "option '--details' takes no argument"},
        {{"run1", "--alpha", "0.05"}, "--output, --histogram and --alpha go with --report"},
        {{"--report", "a.dat", "--alpha", "0.0125"}, std::string("alpha '0.0125' ") + alpha_msg},
        {{"--report", "a.dat", "--alpha", "5e-2"}, std::string("alpha '5e-2' ") + alpha_msg},
        {{"--report", "a.dat", "--alpha", "-0.05"}, std::string("alpha '-0.05' ") + alpha_msg},
        {{"--report", "a.dat", "--alpha", "123"}, std::string("alpha '123' ") + alpha_msg},
        {{"--report", "a.dat", "--alpha", "."}, std::string("alpha '.' ") + alpha_msg},
        {{"--report", "a.dat", "--histogram=yes"}, "option '--histogram' takes no argument"},
        {{"--lsl", "49", "run1"}, "option '--lsl' goes with --report"},
        {{"--format", "json", "--column", "2"}, "option '--format' goes with --report"},
        {{"--column", "2", "--histogram"}, "--output, --histogram and --alpha go with --report"},
        {{"--report", "a.dat", "--lsl", "49mm"}, "--lsl '49mm' is not a finite number"},
        {{"--report", "a.dat", "--usl", "1e999"}, "--usl '1e999' is not a finite number"},
        {{"--report", "a.dat", "--target", "nan"}, "--target 'nan' is not a finite number"},
        {{"--report", "a.dat", "--target", ""}, "--target '' is not a finite number"},
        {{"--report", "a.dat", "--column", "0"}, "--column '0' is no column: columns count from 1"},
        {{"--report", "a.dat", "--column", "99999999999"},
         "--column '99999999999' is no column: columns count from 1"},
        {{"--report", "a.dat", "--column", ""}, "--column needs a number or a heading"},
        {{"--report", "a.dat", "--label", "0"}, "--label '0' is no column: columns count from 1"},
        {{"--report", "a.dat", "--label", ""}, "--label needs a number or a heading"},
        {{"--decimal-comma"}, "option '--decimal-comma' goes with --report"},
        {{"--label", "Part"}, "option '--label' goes with --report"},
        {{"--report", "a.dat", "--format", "JSON"}, "--format 'JSON' is not text, json, csv or html"},
        {{"--report", "-", "a.dat", "-"}, "standard input (-) can be reported once only"},
        {{"--report", "a.dat", "--lsl"}, "option '--lsl' needs an argument"},
        {{"--tests", "all", "run1"}, "option '--tests' goes with --report"},
        {{"--report", "a.dat", "--tests", "1,9"}, std::string("--tests '1,9' ") + tests_msg},
        {{"--report", "a.dat", "--tests", "1,,2"}, std::string("--tests '1,,2' ") + tests_msg},
        {{"--report", "a.dat", "--tests", ""}, std::string("--tests '' ") + tests_msg},
        {{"--report", "a.dat", "--tests", "1,"}, std::string("--tests '1,' ") + tests_msg},
        {{"--report", "a.dat", "--tests", "12"}, std::string("--tests '12' ") + tests_msg},
        {{"--report", "a.dat", "--tests", "1 2"}, std::string("--tests '1 2' ") + tests_msg},
        {{"--report", "a.dat", "--tests", "1, "}, std::string("--tests '1, ' ") + tests_msg},
        {{"--report", "a.dat", "--mean", "5"}, "--mean and --sigma go together: the chart needs both"},
        {{"--report", "a.dat", "--sigma", "1"}, "--mean and --sigma go together: the chart needs both"},
        {{"--report", "a.dat", "--mean", "x", "--sigma", "1"}, "--mean 'x' is not a finite number"},
        {{"--report", "a.dat", "--mean", "0", "--sigma", "0"},
         "--sigma '0' is not a positive number the limits can hold"},
        {{"--report", "a.dat", "--mean", "0", "--sigma", "-1"},
         "--sigma '-1' is not a positive number the limits can hold"},
        {{"--report", "a.dat", "--mean", "0", "--sigma", "1e308"},
         "--sigma '1e308' is not a positive number the limits can hold"},
        {{"--report", "a.dat", "--lower-bound", "0mm"}, "--lower-bound '0mm' is not a finite number"},
        {{"--lower-bound", "0", "run1"}, "option '--lower-bound' goes with --report"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.want_line);
        std::vector<char *> argv = {const_cast<char *>("zorvik")};
        for (const char *a : c.args)
            argv.push_back(const_cast<char *>(a));
        argv.push_back(nullptr);
        FILE *out = std::tmpfile(), *err = std::tmpfile();
        CliOptions opt;
        cli_parse(static_cast<int>(argv.size()) - 1, argv.data(), &opt, out, err);
        // A line can be rejected after it has already named a file, as in "--report a.dat --lsl",
        // so the array is released here as well.
        mem_free(opt.report_files);
        EXPECT_EQ(opt.action, CLI_DONE);
        EXPECT_EQ(opt.status, 2);
        EXPECT_EQ(fake_read_stream(out), "");
        EXPECT_EQ(fake_read_stream(err), err_line(c.want_line.c_str()));
        std::fclose(out);
        std::fclose(err);
    }
}

// ==== zorvik NAME ====

namespace {
// Adds nothing to the fixture and only gives these tests a suite name of their own.
class NamedBatch : public SampleDirTest {};
} // namespace

// Keys from the quit prompt after the pick to the end of the histogram.
static const std::vector<Stage> replay_stages = {
    {" ", nullptr}, {"\r", nullptr}, {" ", nullptr}, {" ", nullptr}, {" ", nullptr}, {" ", nullptr},
};

// Kept at file scope because type_pick_downs takes no argument. It has to be set before the
// scripted analysis starts.
static int pick_downs; // Down keys that move the bar to the wanted file

// Attached to the stage that picks a file. The index from listed_at serves directly as the number
// of key presses, so 0 types nothing and takes the first entry.
static void
type_pick_downs()
{
    for (int i = 0; i < pick_downs; i++)
        fake_type(KEY_CODE_DOWN);
}

// Where the picker lists name: it lists in directory order.
static int
listed_at(const char *name)
{
    int at = 0;
    PlatFind find;
    char listed[PLAT_NAME_MAX];
    // The count goes up only on moving to the next name, so a match on the first name returns 0.
    // The comparison is exact, which keeps "Run1.Dat" and "RUN1.dat" apart.
    for (int rc = plat_find_first("*.dat", &find, listed); rc == 0;
         rc = plat_find_next(&find, listed), at++)
        if (std::strcmp(listed, name) == 0) {
            // Leaving in the middle of the listing means the search has to be closed by hand.
            plat_find_close(&find);
            return at;
        }
    // No such file. The caller asserts on it before using the value as a number of keys.
    return -1;
}

namespace {
// A directory, the name typed and the file that must be found for it, whose spelling may differ in
// case.
struct NamedCase {
    std::vector<const char *> files; // in the current directory
    const char *name;                // the base name from the command line
    const char *want_file;           // the file replayed
    // It takes its base from the file found and a lower-case extension: "run1" finds RUN1.DAT and
    // becomes "RUN1.dat".
    const char *want_batch;          // batch_name after the analysis
};
struct Outcome {
    std::vector<std::string> shots; // screens at each wait for a key
    std::string report;             // the ".out" written
    // A copy, so the second run, which resets the global state, leaves the first outcome intact
    // for comparison.
    RunState state;
};
} // namespace

// Puts the directory, the fake platform, the windows and the run state back to a start, so that
// two runs within one test can be compared. An ASSERT that fails in here ends only this function,
// not the test that called it.
static void
fresh_dir(const std::vector<const char *> &files)
{
    close_all_files();
    // Deletes everything but hidden files in the current directory, so it must run inside a
    // scratch directory. With -f an already empty directory still gives status 0.
    ASSERT_EQ(std::system("rm -f ./*"), 0);
    // Every file gets the same five values and the closing Q, which is where the sample size of 5
    // checked later comes from.
    for (const char *f : files)
        write_file(f, "1\n2\n2\n3\n7.5\nQ\n");
    fake_reset();
    // Takes down the windows a previous run left open until the main screen is on top. The loop
    // ends only if that window is in the stack.
    while (win_top != run.screen_win)
        win_destroy(win_top);
    win_clear(run.screen_win);
    run_state_defaults();
}

// Gathers what a finished run left behind. It must be called before the next fresh_dir, which
// deletes the report file.
static Outcome
outcome(const char *report_name)
{
    Outcome o{shots, "", run};
    // The report is read only after closing, since buffered text may not have reached the file
    // before.
    close_all_files();
    o.report = read_file(report_name);
    return o;
}

// The analysis of a named file shows, from the quit prompt after the pick on, the very
// screens that choosing it from the list shows, and writes the same report.
TEST_F(NamedBatch, SameScreensAsPickingIt)
{
    // The third row holds two names that differ only in case, so it needs a file system that keeps
    // them apart.
    const NamedCase cases[] = {
        {{"RUN1.DAT"}, "run1", "RUN1.DAT", "RUN1.dat"},
        {{"run1.dat", "run2.dat"}, "RUN1", "run1.dat", "run1.dat"},
        {{"Run1.Dat", "RUN1.dat"}, "RUN1", "RUN1.dat", "RUN1.dat"}, // the exact spelling wins
    };
    for (const NamedCase &c : cases) {
        SCOPED_TRACE(c.name);
        fresh_dir(c.files);
        // Looked up after fresh_dir has made the files, because the position depends on the order
        // this very directory lists them in.
        pick_downs = listed_at(c.want_file);
        ASSERT_GE(pick_downs, 0);
        std::vector<Stage> picked = replay_stages;
        // Picking takes one stage more than naming, Enter with the Down keys from its hook, and
        // the remaining stages are shared. That makes 7 waits against 6, the two sizes asserted
        // below.
        picked.insert(picked.begin(), Stage{"\r", type_pick_downs});
        script("b", picked);
        analyse_sample_data();
        // The report carries the batch's base name: the first four characters of "RUN1.dat" give
        // "RUN1.out". A row with a base of another length would need a different cut.
        Outcome from_list = outcome((std::string(c.want_batch, 4) + ".out").c_str());

        fresh_dir(c.files);
        script("", replay_stages); // its first wait is already the quit prompt
        analyse_named_batch(c.name);
        Outcome named = outcome((std::string(c.want_batch, 4) + ".out").c_str());

        ASSERT_EQ(from_list.shots.size(), 7u); // the pick-list, then the screens compared
        ASSERT_EQ(named.shots.size(), 6u);
        for (size_t i = 0; i < 6; i++) {
            SCOPED_TRACE(i);
            // The offset of one skips the pick-list, which the named run does not show.
            EXPECT_EQ(named.shots[i], from_list.shots[i + 1]);
        }
        EXPECT_STREQ(named.state.batch_name, c.want_batch);
        EXPECT_STREQ(from_list.state.batch_name, c.want_batch);
        EXPECT_EQ(named.report, from_list.report);
        // A search with rfind that may start only at position 0 tests whether the report begins
        // with this text.
        EXPECT_EQ(named.report.rfind("Sample Statistics...\nNumber Data Values  =    5.", 0), 0u);
        EXPECT_EQ(named.state.sample_size, 5);
        EXPECT_DOUBLE_EQ(named.state.proc_mean, from_list.state.proc_mean);
        EXPECT_EQ(named.state.batch_recorded, 0);
    }
}

// Run as the hook of the stage that presses Enter in the list, so the file is listed and then gone
// when it is to be read.
static void
remove_listed_file()
{
    std::remove("RUN1.DAT");
}

// A name that cannot be read gets the message of a listed file that cannot be read, on
// the same screen; any key but Q then leads back to the caller's main menu.
TEST_F(NamedBatch, UnreadableNameSaysSoAndReturns)
{
    fresh_dir({"RUN1.DAT"});
    script("b", {{"\r", remove_listed_file}, {" ", nullptr}, {"\r\r \rq\r ", nullptr}});
    analyse_sample_data();
    // The screen at index 1, after the pick-list, is read next, so fewer than two would index past
    // the end.
    ASSERT_GE(shots.size(), 2u);
    // Copied out because shots holds only the screens of the second run by the time the two are
    // compared.
    std::string from_list = shots[1];
    close_all_files();

    fresh_dir({});
    script("", {{" ", nullptr}});
    analyse_named_batch("RUN1");
    // The message is the only wait for a key: one screen, answered by the one scripted space.
    ASSERT_EQ(shots.size(), 1u);
    EXPECT_EQ(shots[0], from_list);
    // The message shows the base with a lower-case .dat, even in the first run, where the listed
    // file was RUN1.DAT. That is why the two screens can be equal.
    EXPECT_NE(shots[0].find("Cannot read .DAT file: RUN1.dat"), std::string::npos) << shots[0];
    EXPECT_EQ(fake_keys_left(), 0);
    EXPECT_EQ(run.report_file, nullptr);
    EXPECT_EQ(run.replay_file, nullptr);
    EXPECT_EQ(dir_entries(), std::vector<std::string>{}); // no report, no recording
    // The analysis has to remove the windows it opened, so the main screen is on top again.
    EXPECT_EQ(win_top, run.screen_win);
}
