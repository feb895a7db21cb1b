// The shell's subgroups and intervals: the options, the JSON and text they add, and what
// standard error says of a short last subgroup and of subgroups of one value.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "base/mem.h"
#include "shell/cli.h"
#include "shell/shell_report.h"
#include "tests/fake_platform.h"

using Json = nlohmann::ordered_json;

namespace {
struct Parsed {
    CliOptions opt;
    std::string err;
};
} // namespace

static Parsed
parse(std::vector<const char *> args)
{
    std::vector<char *> argv = {const_cast<char *>("zorvik")};
    for (const char *a : args)
        argv.push_back(const_cast<char *>(a));
    argv.push_back(nullptr);
    FILE *out = std::tmpfile(), *err = std::tmpfile();
    Parsed p;
    cli_parse(static_cast<int>(argv.size()) - 1, argv.data(), &p.opt, out, err);
    p.err = fake_read_stream(err);
    std::fclose(out);
    std::fclose(err);
    return p;
}

TEST(ShellSub, OptionValues)
{
    Parsed p = parse({"--report", "a.dat", "--subgroup", "5", "--within", "sbar", "--chart", "s",
                      "--confidence", "0.9"});
    EXPECT_EQ(p.opt.action, CLI_REPORT);
    EXPECT_EQ(p.opt.subgroup, 5);
    EXPECT_EQ(p.opt.within, CLI_WITHIN_SBAR);
    EXPECT_EQ(p.opt.chart, 's');
    EXPECT_EQ(p.opt.confidence, 0.9);
    mem_free(p.opt.report_files);
    p = parse({"--report", "a.dat"});
    EXPECT_EQ(p.opt.confidence, 0.95); // the default level
    EXPECT_EQ(p.opt.subgroup, 0);
    mem_free(p.opt.report_files);
    p = parse({"--report", "a.dat", "--subgroup", "1", "--within", "mr"}); // 1: individuals
    EXPECT_EQ(p.opt.action, CLI_REPORT);
    EXPECT_EQ(p.opt.subgroup, 0);
    mem_free(p.opt.report_files);
    p = parse({"--report", "a.csv", "--column", "2", "--subgroup", "lot"});
    EXPECT_STREQ(p.opt.subgroup_column, "lot");
    mem_free(p.opt.report_files);
    // The words' case does not matter, as with --tests ALL; "5.0" is a whole size.
    p = parse({"--report", "a.dat", "--subgroup", "5.0", "--within", "RBAR", "--chart", "S"});
    EXPECT_EQ(p.opt.action, CLI_REPORT);
    EXPECT_EQ(p.opt.subgroup, 5);
    EXPECT_EQ(p.opt.within, CLI_WITHIN_RBAR);
    EXPECT_EQ(p.opt.chart, 's');
    mem_free(p.opt.report_files);
}

TEST(ShellSub, UsageErrors)
{
    const struct {
        std::vector<const char *> args;
        const char *want;
    } cases[] = {
        {{"--report", "a.dat", "--subgroup", "51"},
         "--subgroup '51' is no subgroup size: sizes go from 2 to 50 (1: individual values)"},
        {{"--report", "a.dat", "--subgroup", "0"},
         "--subgroup '0' is no subgroup size: sizes go from 2 to 50 (1: individual values)"},
        {{"--report", "a.dat", "--subgroup", ""}, "--subgroup needs a size or a column heading"},
        {{"--report", "a.dat", "--subgroup", "lot"},
         "--subgroup 'lot' names a column: it goes with --column (a file of cells)"},
        {{"--report", "a.dat", "--within", "rbar"}, "--within pooled, rbar and sbar go with --subgroup"},
        {{"--report", "a.dat", "--subgroup", "5", "--within", "mr"},
         "--within mr is for individual values: subgroups take pooled, rbar or sbar"},
        {{"--report", "a.dat", "--subgroup", "5", "--within", "R-bar"},
         "--within 'R-bar' is not pooled, rbar, sbar or mr"},
        // What reads as a number is a size, however mistyped.
        {{"--report", "a.csv", "--column", "2", "--subgroup", "2.5"},
         "--subgroup '2.5' is no subgroup size: sizes go from 2 to 50 (1: individual values)"},
        {{"--report", "a.dat", "--subgroup", "-3"},
         "--subgroup '-3' is no subgroup size: sizes go from 2 to 50 (1: individual values)"},
        {{"--report", "a.dat", "--subgroup", "1e12"},
         "--subgroup '1e12' is no subgroup size: sizes go from 2 to 50 (1: individual values)"},
        {{"--report", "a.dat", "--chart", "r"}, "--chart goes with --subgroup"},
        {{"--report", "a.dat", "--subgroup", "5", "--chart", "x"}, "--chart 'x' is not r or s"},
        {{"--report", "a.dat", "--confidence", "95"},
         "--confidence '95' is not a level from 0 up to 1, such as 0.95 (0: no intervals)"},
        {{"--report", "a.dat", "--confidence", "1"},
         "--confidence '1' is not a level from 0 up to 1, such as 0.95 (0: no intervals)"},
        {{"--report", "a.dat", "--confidence", "-0.1"},
         "--confidence '-0.1' is not a level from 0 up to 1, such as 0.95 (0: no intervals)"},
        {{"--subgroup", "5", "run1"}, "option '--subgroup' goes with --report"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.want);
        Parsed p = parse(c.args);
        mem_free(p.opt.report_files);
        EXPECT_EQ(p.opt.action, CLI_DONE);
        EXPECT_EQ(p.opt.status, 2);
        EXPECT_EQ(p.err, std::string("zorvik: ") + c.want +
                             "\nTry 'zorvik --help' for more information.\n");
    }
}

// ==== Reports ====

namespace {
struct Report {
    int status;
    std::string out, err;
};
} // namespace

// The file at path reported with --report path and the options args.
static Report
report_path(const char *path, std::vector<const char *> args)
{
    std::vector<const char *> all = {"--report", path};
    all.insert(all.end(), args.begin(), args.end());
    Parsed p = parse(all);
    EXPECT_EQ(p.opt.action, CLI_REPORT) << p.err;
    FILE *out = std::tmpfile(), *err = std::tmpfile();
    Report r;
    r.status = shell_report_file(path, &p.opt, out, err);
    r.out = fake_read_stream(out);
    r.err = fake_read_stream(err);
    std::fclose(out);
    std::fclose(err);
    mem_free(p.opt.report_files);
    return r;
}

// The values as a batch file, reported with the options args.
static Report
report(const std::vector<double> &values, std::vector<const char *> args)
{
    char path[] = "/tmp/zorvik_sub_XXXXXX";
    const int fd = mkstemp(path);
    EXPECT_GE(fd, 0);
    FILE *f = fdopen(fd, "w");
    for (double v : values)
        std::fprintf(f, "%.17g\n", v);
    std::fputs("Q\n", f);
    std::fclose(f);
    Report r = report_path(path, args);
    std::remove(path);
    // Standard error names the file by its path: the tests read what follows it.
    for (size_t at; (at = r.err.find(path)) != std::string::npos;)
        r.err.replace(at, std::string(path).size(), "FILE");
    return r;
}

// 23 values: four subgroups of 5 and a last one of 3; the fourth holds a spike.
static std::vector<double>
sample23()
{
    std::vector<double> v;
    for (int i = 0; i < 23; i++)
        v.push_back(50.0 + 0.3 * std::sin(1.7 * i) + 0.2 * std::cos(0.9 * i * i));
    return v;
}

TEST(ShellSub, JsonOfSubgroups)
{
    Report r = report(sample23(), {"--subgroup", "5", "--lsl", "49", "--usl", "51", "--format",
                                   "json", "--within", "rbar"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "zorvik: FILE: the last subgroup holds 3 values, the others 5\n");
    Json all = Json::parse(r.out, nullptr, false);
    ASSERT_TRUE(all.is_array() && all.size() == 1u) << r.out;
    const Json &j = all[0];
    EXPECT_EQ(j["subgroups"], Json::parse(R"({"count": 5, "sizes": [5, 5, 5, 5, 3],
        "within_method": "rbar", "left_out": 0, "chart": "r"})"));
    EXPECT_EQ(j["within"]["method"], "rbar");
    EXPECT_DOUBLE_EQ(j["within"]["nu"].get<double>(), 0.9 * 5 * (23.0 / 5 - 1));
    const Json &ci = j["within"]["cpk_ci"];
    EXPECT_EQ(ci["level"], 0.95);
    EXPECT_EQ(ci["method"], "normal approximation");
    EXPECT_LT(ci["lower"].get<double>(), j["within"]["cpk"].get<double>());
    EXPECT_EQ(j["overall"]["pp_ci"]["nu"], 22.0);
    EXPECT_EQ(j["overall"]["cpm_ci"]["method"], "chi-square, Boyles' nu");
    // The chart: the X-bar limits of both sizes, the wider for 3; the R chart's too.
    const Json &c = j["chart"];
    ASSERT_EQ(c["xbar"]["limits"].size(), 2u);
    EXPECT_EQ(c["xbar"]["limits"][0]["n"], 3);
    EXPECT_GT(c["xbar"]["limits"][0]["ucl"].get<double>(),
              c["xbar"]["limits"][1]["ucl"].get<double>());
    EXPECT_EQ(c["ucl"], c["xbar"]["limits"][1]["ucl"]); // the most common size's
    EXPECT_TRUE(c["mr_center"].is_null());
    EXPECT_EQ(c["price"]["replications"], 20000);
    ASSERT_EQ(c["r"]["limits"].size(), 2u);
    EXPECT_NEAR(c["r"]["limits"][1]["center"].get<double>() /
                    c["r"]["limits"][0]["center"].get<double>(),
                2.3259289472810392 / 1.6925687506432689, 1e-13); // d2(5) / d2(3)

    // Individual values: no subgroups, the moving ranges' nu = n - 1; level 0: no intervals.
    r = report(sample23(), {"--lsl", "49", "--usl", "51", "--format", "json", "--confidence", "0"});
    all = Json::parse(r.out, nullptr, false);
    ASSERT_TRUE(all.is_array() && all.size() == 1u) << r.out;
    EXPECT_TRUE(all[0]["subgroups"].is_null());
    EXPECT_EQ(all[0]["within"]["method"], "mr");
    EXPECT_EQ(all[0]["within"]["nu"], 22.0);
    EXPECT_FALSE(all[0]["within"].contains("cp_ci"));
    EXPECT_FALSE(all[0]["overall"].contains("cpm_ci"));
}

TEST(ShellSub, TextOfSubgroupsAndIntervals)
{
    // One-sided: the intervals of the upper side only; the S chart asked for.
    Report r = report(sample23(), {"--subgroup", "5", "--usl", "51", "--chart", "s",
                                   "--confidence", "0.9"});
    ASSERT_EQ(r.status, 0) << r.err;
    for (const char *line : {"\nSubgroups = 4 of 5, 1 of 3\n", "\nS chart, n = 3 = LCL 0, ",
                             "\nWithin sigma, pooled Sp / c4(d + 1) = ",
                             "\nCPU, 90 % interval = ", "\nPpk, 90 % interval = "})
        EXPECT_NE(r.out.find(line), std::string::npos) << line << "\n" << r.out;
    // The verdict counts subgroups, priced by the subgroups' own simulation.
    EXPECT_NE(r.out.find("\nVerdict = no chosen test failed (test 1); a stable process of 5 "
                         "subgroups fails it in "),
              std::string::npos)
        << r.out;
    for (const char *line : {"\nCp, 90 % interval", "\nCPL, 90 %", "\nR chart"})
        EXPECT_EQ(r.out.find(line), std::string::npos) << line;
    // The level with the digits it needs, in the text and on the page: never "100 %".
    const struct {
        const char *level, *text, *html;
    } levels[] = {{"0.95", "\nCp, 95 % interval = ", "95 % intervals, two-sided"},
                  {"0.995", "\nCp, 99.5 % interval = ", "99.5 % intervals, two-sided"},
                  {"0.9999999", "\nCp, 99.99999 % interval = ", "99.99999 % intervals, two-sided"}};
    for (const auto &l : levels) {
        SCOPED_TRACE(l.level);
        r = report(sample23(), {"--lsl", "49", "--usl", "51", "--confidence", l.level});
        EXPECT_NE(r.out.find(l.text), std::string::npos) << r.out;
        r = report(sample23(), {"--lsl", "49", "--usl", "51", "--confidence", l.level, "--format",
                                "html"});
        EXPECT_NE(r.out.find(l.html), std::string::npos);
    }
}

// One value 10 sigma out among 20 subgroups of 5: with the R test chosen its range is the
// furthest point, which the verdict weighs (a stable process shows none as far), where the
// count alone (one point flagged) said no evidence; test 2 alone measures no point.
TEST(ShellSub, FurthestRangeOfAGrossError)
{
    std::vector<double> v;
    for (int i = 0; i < 100; i++)
        v.push_back(50.0 + 0.8 * std::sin(2.1 * i) + 0.6 * std::cos(1.3 * i * i));
    v[52] += 10.0;
    Report r = report(v, {"--subgroup", "5", "--lsl", "40", "--usl", "60", "--tests", "1,mr"});
    ASSERT_EQ(r.status, 0) << r.err;
    for (const char *line :
         {"\nVerdict = 1 point fails tests 1 and R, ", " sigma from the centre line; a stable "
          "process of 20 subgroups shows a point that far in none of 20,000 studies: look for "
          "special causes", "\nFurthest point = ", " (subgroup 11, its range); a stable process "
          "of 20 subgroups shows a point that far in none of 20,000 studies\n"})
        EXPECT_NE(r.out.find(line), std::string::npos) << line << "\n" << r.out;
    r = report(v, {"--subgroup", "5", "--lsl", "40", "--usl", "60", "--tests", "1,mr", "--format",
                   "json"});
    Json all = Json::parse(r.out, nullptr, false);
    ASSERT_TRUE(all.is_array() && all.size() == 1u) << r.out;
    const Json &price = all[0]["chart"]["price"];
    EXPECT_GT(price["far"].get<double>(), 5.0);
    EXPECT_EQ(price["p_far"], 0.0);
    r = report(v, {"--subgroup", "5", "--lsl", "40", "--usl", "60", "--tests", "2", "--format",
                   "json"});
    all = Json::parse(r.out, nullptr, false);
    ASSERT_TRUE(all.is_array() && all.size() == 1u) << r.out;
    EXPECT_TRUE(all[0]["chart"]["price"]["p_far"].is_null());
}

// Subgroups of one value: left out of the within sigma and said; every one of one: no
// within sigma at all, said, and the overall figures stand.
TEST(ShellSub, SubgroupsOfOneValue)
{
    std::vector<double> v = sample23();
    v.resize(21); // four of 5 and one of 1
    Report r = report(v, {"--subgroup", "5", "--lsl", "49", "--usl", "51", "--format", "json"});
    EXPECT_EQ(r.err, "zorvik: FILE: the last subgroup holds 1 value, the others 5\n"
                     "zorvik: FILE: 1 subgroup of one value left out of the within sigma\n");
    Json all = Json::parse(r.out, nullptr, false);
    ASSERT_TRUE(all.is_array() && all.size() == 1u) << r.out;
    EXPECT_EQ(all[0]["subgroups"]["left_out"], 1);
    EXPECT_EQ(all[0]["within"]["nu"], 16.0);
    Report again = report(std::vector<double>(v.begin(), v.begin() + 20),
                          {"--subgroup", "5", "--lsl", "49", "--usl", "51", "--format", "json"});
    Json twenty = Json::parse(again.out, nullptr, false);
    ASSERT_TRUE(twenty.is_array() && twenty.size() == 1u);
    EXPECT_EQ(all[0]["within"]["sigma"], twenty[0]["within"]["sigma"]);
    // Fewer values than one subgroup asks for: the one there is, said.
    r = report(std::vector<double>(v.begin(), v.begin() + 4), {"--subgroup", "5", "--usl", "51"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("zorvik: FILE: the one subgroup holds 4 values, not 5\n"), std::string::npos)
        << r.err;
}

// The page: the X-bar and R chart in place of the individuals chart, one point per
// subgroup, the limits of the short last subgroup stepping out; the intervals beside their
// indices with the JSON's own figures; none of them with --confidence 0.
TEST(ShellSub, HtmlPage)
{
    Report r = report(sample23(), {"--subgroup", "5", "--lsl", "49", "--usl", "51", "--format",
                                   "html"});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string &h = r.out;
    EXPECT_NE(h.find("aria-label=\"X-bar and R chart\""), std::string::npos);
    EXPECT_EQ(h.find("aria-label=\"Individuals and moving-range chart\""), std::string::npos);
    EXPECT_NE(h.find("class=\"cl ucl steps\""), std::string::npos);
    const size_t at = h.find("class=\"series xbar\" points=\"");
    ASSERT_NE(at, std::string::npos);
    const std::string pts = h.substr(at, h.find('"', at + 28) - at);
    EXPECT_EQ(std::count(pts.begin(), pts.end(), ','), 5); // five subgroup means
    for (const char *key : {"data-key=\"within.cpk_ci.lower\"", "data-key=\"overall.cpm_ci.lower\"",
                            "data-key=\"within.cp_ci.upper\""})
        EXPECT_NE(h.find(key), std::string::npos) << key;
    r = report(sample23(), {"--subgroup", "5", "--lsl", "49", "--usl", "51", "--format", "html",
                            "--confidence", "0"});
    EXPECT_EQ(r.out.find("class=\"ci\""), std::string::npos);
    // The captions name the second chart and where the price's shift starts: the middle
    // subgroup for subgroups, the middle point for individual values.
    const struct {
        std::vector<const char *> args;
        const char *chosen, *shift, *column;
    } captions[] = {
        {{"--subgroup", "5"}, "(chosen: tests 1 to 8 and R)", "with subgroups 3 to 5 shifted",
         "<th>Subgroups</th>"},
        {{"--subgroup", "5", "--chart", "s"}, "(chosen: tests 1 to 8 and S)",
         "with subgroups 3 to 5 shifted", "<th>Subgroups</th>"},
        {{}, "(chosen: tests 1 to 8 and MR)", "with points n/2 + 1 to n shifted",
         "<th>Observations</th>"},
    };
    for (const auto &c : captions) {
        SCOPED_TRACE(c.chosen);
        std::vector<const char *> args = {"--lsl", "49", "--usl", "51", "--format", "html",
                                          "--tests", "all,mr"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        r = report(sample23(), args);
        for (const char *want : {c.chosen, c.shift, c.column})
            EXPECT_NE(r.out.find(want), std::string::npos) << want;
    }
}

// --subgroup NAME: a new subgroup wherever the column's cell changes (a lot that comes back
// later is a subgroup of its own); a heading that is not there is told and the file not
// reported; a column of all-different cells is subgroups of one: no within sigma, said.
TEST(ShellSub, SubgroupsByAColumn)
{
    char path[] = "/tmp/zorvik_sub_csv_XXXXXX";
    const int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    FILE *f = fdopen(fd, "w");
    std::fputs("lot;diameter;part\nA;10.1;1\nA;10.3;2\nA;9.9;3\nB;10.4;4\nB;x;5\nB;10.0;6\n"
               "C;9.8;7\nA;10.2;8\nA;10.6;9\n",
               f);
    std::fclose(f);
    const auto run = [&](std::vector<const char *> extra) {
        std::vector<const char *> args = {"--column", "diameter", "--format", "json", "--lsl", "9",
                                          "--usl", "11"};
        args.insert(args.end(), extra.begin(), extra.end());
        return report_path(path, args);
    };
    Report r = run({"--subgroup", "lot"});
    ASSERT_EQ(r.status, 0) << r.err;
    Json all = Json::parse(r.out, nullptr, false);
    ASSERT_TRUE(all.is_array() && all.size() == 1u) << r.out;
    // The bad cell of B is skipped with its value: B keeps two.
    EXPECT_EQ(all[0]["subgroups"]["sizes"], Json::parse("[3, 2, 1, 2]"));
    EXPECT_EQ(all[0]["subgroups"]["left_out"], 1);
    r = run({"--subgroup", "batch"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("no column is headed 'batch' for --subgroup: the headings are lot, "
                         "diameter, part"),
              std::string::npos)
        << r.err;
    // The measured column itself, by its heading or by its number, is no subgroup column.
    for (const char *column : {"diameter", "2"}) {
        SCOPED_TRACE(column);
        r = report_path(path, {"--column", column, "--subgroup", "Diameter"});
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, "");
        EXPECT_NE(r.err.find("--subgroup 'Diameter' is the column measured: the subgroups need "
                             "a column of their own"),
                  std::string::npos)
            << r.err;
    }
    r = run({"--subgroup", "part"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("every subgroup holds one value: no within sigma, no limits"),
              std::string::npos)
        << r.err;
    // The chart's nulls have the subgroups' reason, not "n < 2" of nine values.
    EXPECT_EQ(r.err.find("n < 2"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("chart.ucl, chart.lcl"), std::string::npos) << r.err;
    all = Json::parse(r.out, nullptr, false);
    ASSERT_TRUE(all.is_array() && all.size() == 1u) << r.out;
    EXPECT_TRUE(all[0]["within"]["sigma"].is_null());
    EXPECT_TRUE(all[0]["within"]["cpk_ci"].is_null());
    EXPECT_FALSE(all[0]["overall"]["ppk_ci"].is_null()); // the overall figures stand
    // Past the 64 columns the layout names, too: column 70 of a wide file.
    f = std::fopen(path, "w");
    ASSERT_NE(f, nullptr);
    for (int line = 0; line < 9; line++)
        for (int k = 1; k <= 70; k++) {
            const char *end = k < 70 ? "," : "\n";
            if (line == 0)
                std::fprintf(f, "c%d%s", k, end);
            else
                std::fprintf(f, "%d.%d%s", 10 + line % 3, k % 10, end);
        }
    std::fclose(f);
    for (const char *column : {"c70", "70"}) {
        SCOPED_TRACE(column);
        r = report_path(path, {"--column", column, "--subgroup", "C70"});
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, "");
        EXPECT_NE(r.err.find("--subgroup 'C70' is the column measured"), std::string::npos)
            << r.err;
    }
    // Lots whose names differ only past their 64th byte are lots of their own.
    f = std::fopen(path, "w");
    ASSERT_NE(f, nullptr);
    const std::string lot(70, 'x');
    std::fprintf(f, "lot;diameter\n%s1;10.1\n%s1;10.3\n%s2;9.9\n%s2;10.4\n", lot.c_str(),
                 lot.c_str(), lot.c_str(), lot.c_str());
    std::fclose(f);
    r = run({"--subgroup", "lot"});
    ASSERT_EQ(r.status, 0) << r.err;
    all = Json::parse(r.out, nullptr, false);
    ASSERT_TRUE(all.is_array() && all.size() == 1u) << r.out;
    EXPECT_EQ(all[0]["subgroups"]["sizes"], Json::parse("[2, 2]"));
    std::remove(path);
}

// Known limits (--mean, --sigma) are the X-bar chart's too: its centre and sigma / sqrt(n).
TEST(ShellSub, KnownLimitsOfSubgroups)
{
    Report r = report(sample23(), {"--subgroup", "5", "--lsl", "49", "--usl", "51", "--mean", "50",
                                   "--sigma", "0.25", "--format", "json"});
    ASSERT_EQ(r.status, 0) << r.err;
    Json all = Json::parse(r.out, nullptr, false);
    ASSERT_TRUE(all.is_array() && all.size() == 1u) << r.out;
    const Json &c = all[0]["chart"];
    EXPECT_EQ(c["limits_from"], "historical");
    EXPECT_EQ(c["xbar"]["center"], 50.0);
    EXPECT_NEAR(c["xbar"]["limits"][1]["ucl"].get<double>(), 50.0 + 3 * 0.25 / std::sqrt(5.0),
                1e-14);
    EXPECT_NEAR(c["r"]["limits"][1]["center"].get<double>(), 2.3259289472810392 * 0.25, 1e-14);
    // The within sigma stays the data's: the known sigma is the chart's alone.
    EXPECT_NE(all[0]["within"]["sigma"].get<double>(), 0.25);
}
