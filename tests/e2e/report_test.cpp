// zorvik --report from a shell, no terminal: the real binary run by /bin/sh over small
// files in a fresh directory, its status, standard output and standard error compared.
#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>
#include <vector>

#define JSON_NOEXCEPTION
#include <nlohmann/json.hpp>

#include "base/fmt.h"

using Json = nlohmann::ordered_json;

namespace {
// Holds copies of what one run left behind. The files it came from are overwritten by the next run
// in the same directory, so two runs can be compared only through two of these.
struct Ran {
    // The exit status, 0 to 255, or -1 when the shell did not exit normally, which no case
    // expects.
    int status;
    std::string out, err;
};
struct Fixture {
    const char *name;
    std::string text;
};
// Gives each test its own directory, made before the body and removed after it, so the fixed names
// in, out and err cannot clash between tests or with files of the working directory.
class ReportE2e : public testing::Test {
  protected:
    void SetUp() override
    {
        // mkdtemp writes the chosen name over the six X in place, so dir has to be a writable
        // array filled before the call. The template takes 22 characters and the closing null,
        // well within 64.
        std::snprintf(dir, sizeof dir, "/tmp/zorvik_rep_XXXXXX");
        ASSERT_NE(mkdtemp(dir), nullptr);
    }
    void TearDown() override
    {
        // Files written by the test and by the program are both in there, hence the recursive
        // removal. An ASSERT that leaves a test body early still gets here, because the framework
        // runs TearDown after it.
        ASSERT_EQ(std::system((std::string("rm -rf '") + dir + "'").c_str()), 0);
    }
    char dir[64];
};
} // namespace

static std::string
slurp(const std::string &path)
{
    std::string s;
    FILE *f = std::fopen(path.c_str(), "rb");
    // A file that cannot be opened gives a marker instead of an empty string, so a missing output
    // file does not pass for a run that printed nothing.
    if (f == nullptr) return "<missing>";
    // c is an int so that EOF stays distinct from a byte 0xFF. Bytes are kept as they are, line
    // ends included, since the callers compare exact text.
    for (int c; (c = std::getc(f)) != EOF;)
        s += static_cast<char>(c);
    std::fclose(f);
    return s;
}

static void
put(const std::string &path, const std::string &text)
{
    FILE *f = std::fopen(path.c_str(), "wb");
    // ASSERT_NE needs a function returning void, and it leaves this function only: the caller goes
    // on after the failure is recorded.
    ASSERT_NE(f, nullptr) << path;
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
}

// Runs `zorvik ARGS` (a shell word list) in dir with stdin from the file "in" when given.
static Ran
run_zorvik(const char *dir, const std::string &args, const std::string *stdin_text)
{
    std::string d = dir;
    if (stdin_text != nullptr) put(d + "/in", *stdin_text);
    // The three redirections are relative names opened after the cd, so they land in dir. The
    // quotes protect the directory and the binary's path, while args stays unquoted for the shell
    // to split, which is why a case can write --column 'dia, mm' with its own quotes. If cd fails,
    // && keeps the program from starting.
    std::string cmd = "cd '" + d + "' && '" + ZORVIK_BIN + "' " + args + " <" +
                      (stdin_text != nullptr ? "in" : "/dev/null") + " >out 2>err";
    int rc = std::system(cmd.c_str());
    // system() returns a wait status, not an exit code, so it is unpacked here. The files out and
    // err stay on disk until the next run, which the json.tool check relies on.
    Ran r{WIFEXITED(rc) ? WEXITSTATUS(rc) : -1, slurp(d + "/out"), slurp(d + "/err")};
    return r;
}

static std::string
values_dat(int n)
{
    std::string s;
    // The values cycle through all of 40 to 60 in 21 steps, because 37 and 21 share no factor: i =
    // 0, 1, 2 give 40, 56, 51. values_csv uses the same formula, so row i of one file matches line
    // i of the other.
    for (int i = 0; i < n; i++)
        s += std::to_string(40 + (i * 37) % 21) + "\n";
    return s + "Q\n";
}

static std::string
values_csv(int n)
{
    // Unlike the .dat text this one has a heading line and no closing Q. The row number in the
    // first column differs from the value, so reading the wrong column would change the report.
    std::string s = "part,len\n";
    for (int i = 0; i < n; i++)
        s += std::to_string(i) + "," + std::to_string(40 + (i * 37) % 21) + "\n";
    return s;
}

// Every case's standard output is that of a batch file with the same values (like_args
// over the fixtures), or exactly want_out when like_args is nullptr.
TEST_F(ReportE2e, CommandLines)
{
    const std::string three = "50.1\n49.9\n50.3\nQ\n";
    const Fixture fixtures[] = {
        {"three.dat", three},
        {"one.dat", "5\nQ\n"},
        {"one.csv", "v\n5\n"},
        {"head.csv", "id,dia\n1,50.1\n2,49.9\n3,50.3\n"},
        {"quoted.csv", "\"id\",\"dia, mm\"\r\n1,\"50.1\"\r\n\"2\",\"49.9\"\r\n3,\"50.3\"\r\n"},
        {"semi.csv", "id;dia\n1;50.1\n2;49.9\n3;50.3\n"},
        {"tabs.csv", "id\tdia\n1\t50.1\n2\t49.9\n3\t50.3\n"},
        {"gaps.csv", "id,dia\n1,50.1\n2,\n3,abc\n4,49.9\n\n5,50.3\n"},
        {"big.csv", values_csv(1105)},
        {"big.dat", values_dat(1105)},
    };
    for (const Fixture &f : fixtures)
        put(std::string(dir) + "/" + f.name, f.text);

    struct Case {
        const char *args;
        const std::string *stdin_text; // or nullptr
        int want_status;
        const char *like_args; // the same output as this, or nullptr for want_out
        const char *want_out;
        const char *want_err;
        const char *want_title = ""; // before the output of like_args: a table's file and column
    };
    const std::string csv_in = "dia\n50.1\n49.9\n50.3\n";
    const Case cases[] = {
        {"--report head.csv --column 2", nullptr, 0, "--report three.dat", "", "",
         "File head.csv, column dia\n\n"},
        {"--report head.csv --column dia --alpha 0.05 --usl 51 --lsl 49", nullptr, 0,
         "--report three.dat --alpha 0.05 --lsl 49 --usl 51", "", "", "File head.csv, column dia\n\n"},
        {"--report quoted.csv --column ' DIA, mm'", nullptr, 0, "--report three.dat", "", "",
         "File quoted.csv, column dia, mm\n\n"},
        {"--report semi.csv --column dia", nullptr, 0, "--report three.dat", "", "",
         "File semi.csv, column dia\n\n"},
        {"--report tabs.csv --column 2 --histogram", nullptr, 0, "--report three.dat --histogram",
         "", "", "File tabs.csv, column dia\n\n"},
        {"--report gaps.csv --column 2", nullptr, 0, "--report three.dat", "",
         "zorvik: gaps.csv: line 4: 'abc' is not a number: skipped\n", "File gaps.csv, column dia\n\n"},
        {"--report head.csv --column len", nullptr, 1, nullptr, "",
         "zorvik: head.csv: no column is headed 'len': the headings are id, dia\n"},
        {"--report head.csv", nullptr, 1, nullptr, "",
         "zorvik: head.csv has 2 columns (id, dia): choose one with --column\n"},
        {"--report head.csv --column 3", nullptr, 1, nullptr, "",
         "zorvik: head.csv: no line has a column 3: the columns are id, dia\n"},
        // Every value from the shell, with a word that the program itself keeps fewer.
        {"--report big.csv --column len", nullptr, 0, "--report big.dat", "",
         "zorvik: big.csv: 1105 values, all reported: the program itself replays only the "
         "first 1100\n", "File big.csv, column len\n\n"},
        {"--report -", &three, 0, "--report three.dat", "", ""},
        {"--report one.csv - --column 1", &csv_in, 0, "--report three.dat", "",
         "zorvik: one.csv: one value: no report section\n",
         "File one.csv, column v\n\nFile standard input, column dia\n\n"},
        {"--report one.dat", nullptr, 0, nullptr, "",
         "zorvik: one.dat: one value: no report section\n"},
        {"--report three.dat --alpha 0.9", nullptr, 0, "--report three.dat --alpha 0.5", "",
         "zorvik: alpha 0.9 is outside 0.01 to 0.5: 0.5 is used\n"},
        {"--report three.dat --alpha 0.001", nullptr, 0, "--report three.dat --alpha 0.01", "",
         "zorvik: alpha 0.001 is outside 0.01 to 0.5: 0.01 is used\n"},
        {"--report three.dat --alpha 0.05 --lsl 60 --usl 40", nullptr, 0,
         "--report three.dat --alpha 0.05 --lsl 60 --usl 60", "",
         "zorvik: the upper limit 40 is below the lower limit 60: raised to it\n"},
        {"--report three.dat --target 1e999", nullptr, 2, nullptr, "",
         "zorvik: --target '1e999' is not a finite number\n"
         "Try 'zorvik --help' for more information.\n"},
        {"--report - -o in", &three, 1, nullptr, "",
         "zorvik: in: is a batch file to report, not overwritten\n"},
        {"--report - -", &three, 2, nullptr, "",
         "zorvik: standard input (-) can be reported once only\n"
         "Try 'zorvik --help' for more information.\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.args);
        Ran r = run_zorvik(dir, c.args, c.stdin_text);
        EXPECT_EQ(r.status, c.want_status);
        EXPECT_EQ(r.err, c.want_err);
        if (c.like_args != nullptr) {
            Ran like = run_zorvik(dir, c.like_args, nullptr);
            ASSERT_EQ(like.status, 0) << like.err;
            EXPECT_NE(like.out, "");
            EXPECT_EQ(r.out, c.want_title + like.out);
        } else {
            EXPECT_EQ(r.out, c.want_out);
        }
    }
}

// The JSON of the example file passes python3's json.tool, and every figure in it prints
// as the text report prints it.
TEST_F(ReportE2e, JsonPassesJsonToolAndMatchesTheText)
{
    std::string shift = slurp(ZORVIK_SOURCE_DIR "/docs/examples/SHIFT1.DAT");
    // Working on a copy lets the command name the file without a path.
    put(std::string(dir) + "/SHIFT1.DAT", shift);
    const char *limits = " --lsl 49 --usl 51 --target 50 --alpha 0.05";
    Ran text = run_zorvik(dir, std::string("--report SHIFT1.DAT") + limits, nullptr);
    ASSERT_EQ(text.status, 0);
    Ran js = run_zorvik(dir, std::string("--report SHIFT1.DAT --format json") + limits, nullptr);
    ASSERT_EQ(js.status, 0);
    EXPECT_EQ(js.err, "");
    // Reads the file out left by the JSON run just above, so no other run may come between.
    // json.tool exits with a non-zero status on malformed input, which the next line catches.
    std::string cmd = std::string("cd '") + dir + "' && python3 -m json.tool out >pretty";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    // The last argument turns exceptions off: a parse failure gives a discarded value, which is
    // not an array and stops the test at the next line. The shape is asserted before any get(),
    // because with JSON_NOEXCEPTION a type error aborts the whole test program.
    Json all = Json::parse(slurp(std::string(dir) + "/pretty"), nullptr, false);
    ASSERT_TRUE(all.is_array());
    ASSERT_EQ(all.size(), 1u);
    const Json &j = all[0];
    // Pairs each line of the text report with the JSON number that must produce it. The text is
    // rounded, so the number is formatted and searched for, not parsed back: a tolerance of 51 -
    // 49 prints as 2 padded to nine places. The leading newline ties the match to the start of a
    // line.
    const struct {
        const char *fmt;
        double v;
    } lines[] = {
        {"\nSample Mean Value   = %9.7g.", j["mean"].get<double>()},
        {"\nSample Std.Deviation= %9.7g.", j["sd"].get<double>()},
        {"\nMaximum Data Value  = %9.7g\n", j["max"].get<double>()},
        {"\nMinimum Data Value  = %9.7g\n", j["min"].get<double>()},
        {"\nProcess Target Value = %9.7g.", j["limits"]["target"].get<double>()},
        {"\nProcess Tolerance (USL-LSL) will be %9.7g.",
         j["limits"]["usl"].get<double>() - j["limits"]["lsl"].get<double>()},
        {"\nAlpha Signific.Level = %4.2lf\n", j["bound"]["alpha"].get<double>()},
        {"\nAmerican   Cp Index  = %5.2lf.", j["indices"]["cp"].get<double>()},
        {"\nAmerican   Cpk Index = %5.2lf.", j["indices"]["cpk"].get<double>()},
        {"\nTaguchi's  Cpm Index = %5.2lf.", j["indices"]["cpm"].get<double>()},
        {"\nLow.Confidence Bound = %5.2lf.", j["bound"]["cpm_lower"].get<double>()},
    };
    char want[128];
    for (const auto &l : lines) {
        fmt_snprintf(want, sizeof want, l.fmt, l.v);
        EXPECT_NE(text.out.find(want), std::string::npos) << want << " not in\n" << text.out;
    }
    // Kept out of the table because the count is an int and needs %d, while the table passes
    // doubles.
    fmt_snprintf(want, sizeof want, "\nNumber Data Values  = %4d.", j["n"].get<int>());
    EXPECT_NE(text.out.find(want), std::string::npos) << want;
}

// The capability study from the shell: one-sided limits, the target midway between two
// limits, the section's figures and the tests that fired, the notes on standard error.
// SHIFT1.DAT by mpmath from its values: MR-bar 0.3810169, within sigma 0.337781, s =
// 0.2434643; Cp 0.9868, CPU 0.96, Pp 1.369, PPU 1.332; with LSL 49 and T 50 alone,
// sigma_T = 0.2429506 and Cpm = 1 / (3 sigma_T) = 1.372. Numbers 32 to 49 alternate up
// and down (a python loop over the signs of the steps): test 4 flags the 14th, 45, to 49.
TEST_F(ReportE2e, CapabilityStudyFromTheShell)
{
    put(std::string(dir) + "/SHIFT1.DAT", slurp(ZORVIK_SOURCE_DIR "/docs/examples/SHIFT1.DAT"));
    put(std::string(dir) + "/one.dat", "5\nQ\n");
    const char *const upper_note =
        "zorvik: SHIFT1.DAT: only an upper limit: Cp, Pp and the worksheet's two-sided figures "
        "(its indices, bound and the rest) are left out\n";
    const struct {
        const char *args;
        int want_status;
        const char *want_err;
        std::vector<std::string> want;   // lines of standard output
        std::vector<std::string> absent; // texts not in it
    } cases[] = {
        {"--report SHIFT1.DAT", 0, "", {"Sample Statistics..."}, {"Capability..."}},
        {"--report SHIFT1.DAT --lsl 49 --usl 51",
         0,
         "",
         {"Capability...", "LSL = 49", "USL = 51", "Target = 50, midway between the limits",
          "Mean moving range MR-bar = 0.3810169", "Within sigma, MR-bar / 1.128 = 0.337781",
          "Cp = 0.9868", "CPU = 0.96", "Cpk = 0.96", "Overall sigma, divisor n - 1 = 0.2434643",
          "Pp = 1.369", "PPU = 1.332", "Ppk = 1.332", "Cpm = 1.372", "Observed outside = 0 (0 ppm)",
          "Tests chosen = test 1", "Chart limits from = the data: mean, MR-bar / 1.128",
          "Verdict = no chosen test failed (test 1); a stable process of 60 values fails it in "
          "15 % of studies",
          "Price of the tests = false alarm 15 % (se 0.3 %); power at a shift of 0.5 1 1.5 2 3 "
          "sigma: 19 % 31 % 50 % 69 % 95 %; simulation, 20,000 replications",
          "Furthest point = 1.7 sigma from the centre line (point 21); a stable process of 60 "
          "values shows a point that far in 99.7 % of studies"},
         {"I chart, test 4"}},
        // Test 4 chosen: its five points are listed (rows from 1), and rarer in stable samples
        // than 5 %.
        {"--report SHIFT1.DAT --lsl 49 --usl 51 --tests all",
         0,
         "",
         {"Tests chosen = tests 1 to 8", "I chart, test 4 = 46 47 48 49 50",
          "Verdict = 5 points fail tests 1 to 8; a stable process of 60 values shows as many in "
          "4.4 % of studies: look for special causes before trusting the indices"},
         {}},
        // Known centre and sigma: the limits 50 +- 3 x 0.25 and test 1 on them.
        {"--report SHIFT1.DAT --lsl 49 --usl 51 --tests 1,mr --mean 50 --sigma 0.25",
         0,
         "",
         {"Tests chosen = tests 1 and MR", "Chart limits from = historical: mean 50, sigma 0.25"},
         {}},
        {"--report SHIFT1.DAT --usl 51",
         0,
         "",
         {"LSL = none", "USL = 51", "Target = none", "Cp = no lower limit", "CPL = no lower limit",
          "CPU = 0.96", "Cpk = 0.96", "Pp = no lower limit", "Ppk = 1.332", "Cpm = no target",
          "Within expected below LSL, ppm = no lower limit", "Observed below LSL = no lower limit"},
         {}},
        // The worksheet's figures are two-sided: the bound section is left out, and said.
        {"--report SHIFT1.DAT --usl 51 --alpha 0.05",
         0,
         upper_note,
         {"Cpk = 0.96"},
         {"Capability Indices and Bounds"}},
        {"--report SHIFT1.DAT --usl 51 --details",
         0,
         upper_note,
         {"More figures...", "Below LSL = no lower limit", "Cpk = 0.96"},
         {"Process mean =", "Alpha ="}},
        {"--report SHIFT1.DAT --lsl 49 --target 50",
         0,
         "",
         {"Target = 50", "CPL = 1.014", "Cpm = 1.372", "Pp = no upper limit"},
         {}},
        {"--report SHIFT1.DAT --lsl 49 --target 48",
         0,
         "zorvik: the target 48 is below the lower limit 49: no Cpm\n",
         {"Cpm = target below the lower limit"},
         {}},
        // A target alone keeps the start-up limits.
        {"--report SHIFT1.DAT --target 50.5", 0, "", {"LSL = 0", "USL = 100", "Target = 50.5"}, {}},
        // So do the chart's options and the bound: each asks for the study it speaks of.
        {"--report SHIFT1.DAT --tests all",
         0,
         "",
         {"Capability...", "LSL = 0", "USL = 100", "Tests chosen = tests 1 to 8"},
         {}},
        {"--report SHIFT1.DAT --mean 50 --sigma 0.25",
         0,
         "",
         {"Capability...", "Chart limits from = historical: mean 50, sigma 0.25"},
         {}},
        {"--report SHIFT1.DAT --lower-bound 0", 0, "", {"Capability...", "LSL = 0"}, {}},
        // The last --tests counts.
        {"--report SHIFT1.DAT --usl 51 --tests all --tests 1", 0, "", {"Tests chosen = test 1"}, {}},
        {"--report SHIFT1.DAT --usl 51 --lower-bound 52",
         2,
         "zorvik: --lower-bound 52 lies above --usl 51: no value could meet both\n"
         "Try 'zorvik --help' for more information.\n",
         {},
         {"Capability..."}},
        {"--report one.dat --usl 7",
         0,
         "zorvik: one.dat: one value: no report section\n",
         {"Within sigma, MR-bar / 1.128 = n < 2", "Cpk = n < 2", "Observed above USL = 0 (0 ppm)",
          "Verdict = no tests for special causes: n < 2"},
         {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.args);
        Ran r = run_zorvik(dir, c.args, nullptr);
        EXPECT_EQ(r.status, c.want_status);
        EXPECT_EQ(r.err, c.want_err);
        for (const std::string &w : c.want)
            EXPECT_NE(("\n" + r.out).find("\n" + w + "\n"), std::string::npos) << w << " not in\n"
                                                                               << r.out;
        for (const std::string &a : c.absent)
            EXPECT_EQ(r.out.find(a), std::string::npos) << a;
    }

    // Two limits without a target give the worksheet the midpoint: the same report as with
    // the target typed, but for the line that says where it came from.
    Ran mid = run_zorvik(dir, "--report SHIFT1.DAT --lsl 49.5 --usl 51 --alpha 0.05", nullptr);
    Ran typed = run_zorvik(
        dir, "--report SHIFT1.DAT --lsl 49.5 --usl 51 --target 50.25 --alpha 0.05", nullptr);
    ASSERT_EQ(mid.status, 0);
    std::string said = "Target = 50.25, midway between the limits\n";
    size_t at = mid.out.find(said);
    ASSERT_NE(at, std::string::npos) << mid.out;
    EXPECT_EQ(mid.out.substr(0, at) + "Target = 50.25\n" + mid.out.substr(at + said.size()),
              typed.out);
    EXPECT_NE(mid.out.find("\nProcess Target Value =     50.25.\n"), std::string::npos);
}

// The JSON's keys within, overall and chart, null where a figure does not exist and each
// reason among the warnings, which standard error repeats.
TEST_F(ReportE2e, StudyKeysOfTheJson)
{
    put(std::string(dir) + "/SHIFT1.DAT", slurp(ZORVIK_SOURCE_DIR "/docs/examples/SHIFT1.DAT"));
    Ran r = run_zorvik(dir, "--report SHIFT1.DAT --usl 51 --format json", nullptr);
    ASSERT_EQ(r.status, 0);
    Json all = Json::parse(r.out, nullptr, false);
    ASSERT_TRUE(all.is_array() && all.size() == 1u) << r.out;
    const Json &j = all[0];
    std::vector<std::string> keys;
    for (auto it = j.begin(); it != j.end(); ++it)
        keys.push_back(it.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"file", "column", "n", "mean", "sd", "sd_n1", "min",
                                              "max", "limits", "indices", "subgroups", "within", "overall",
                                              "chart", "nonnormal", "headline", "resolution",
                                              "warnings"}));
    const struct {
        const char *group;
        std::vector<std::string> keys;
    } groups[] = {
        {"within",
         {"sigma", "method", "nu", "mr_bar", "cp", "cp_ci", "cpl", "cpl_ci", "cpu", "cpu_ci", "cpk",
          "cpk_ci", "ppm"}},
        {"overall",
         {"sigma", "pp", "pp_ci", "ppl", "ppl_ci", "ppu", "ppu_ci", "ppk", "ppk_ci", "cpm",
          "cpm_ci", "ppm"}},
        {"chart",
         {"center", "ucl", "lcl", "mr_center", "mr_ucl", "tests", "tests_chosen", "verdict",
          "limits_from", "price"}},
    };
    for (const auto &g : groups) {
        std::vector<std::string> got;
        for (auto it = j[g.group].begin(); it != j[g.group].end(); ++it)
            got.push_back(it.key());
        EXPECT_EQ(got, g.keys) << g.group;
    }
    EXPECT_TRUE(j["limits"]["lsl"].is_null());
    EXPECT_EQ(j["limits"]["usl"].get<double>(), 51.0);
    EXPECT_TRUE(j["indices"].is_null());
    EXPECT_TRUE(j["within"]["cp"].is_null());
    EXPECT_TRUE(j["within"]["ppm"]["below"].is_null());
    EXPECT_NEAR(j["within"]["sigma"].get<double>(), 0.33778098329126097, 1e-12);
    EXPECT_NEAR(j["within"]["cpk"].get<double>(), 0.96002378410438909, 1e-12);
    EXPECT_NEAR(j["overall"]["ppk"].get<double>(), 1.331931287702121, 1e-12);
    EXPECT_NEAR(j["overall"]["ppm"]["above"].get<double>(), 32.238910409358356, 1e-9);
    EXPECT_EQ(j["within"]["ppm"]["total"], j["within"]["ppm"]["above"]);
    EXPECT_TRUE(j["overall"]["cpm"].is_null());
    EXPECT_NEAR(j["chart"]["ucl"].get<double>() - j["chart"]["center"].get<double>(),
                3 * 0.33778098329126097, 1e-12);
    // Only the chosen tests (test 1 by default) are listed; none fired.
    EXPECT_EQ(j["chart"]["tests"], Json::array());
    EXPECT_EQ(j["chart"]["tests_chosen"], Json::parse(R"(["1"])"));
    EXPECT_EQ(j["chart"]["limits_from"], "data");
    EXPECT_EQ(j["chart"]["verdict"], "no chosen test failed (test 1); a stable process of 60 "
                                     "values fails it in 15 % of studies");
    const Json &price = j["chart"]["price"];
    EXPECT_EQ(price["replications"], 20000);
    EXPECT_EQ(price["method"], "simulation");
    EXPECT_EQ(price["p"], 1.0);
    EXPECT_NEAR(price["false_alarm"].get<double>(), 0.15, 0.01);
    ASSERT_EQ(price["power"].size(), 5u);
    EXPECT_EQ(price["power"][4]["shift"], 3.0);
    EXPECT_GT(price["power"][4]["probability"].get<double>(), 0.9);
    std::string told;
    for (const Json &w : j["warnings"])
        told += w.get<std::string>() + "\n";
    EXPECT_EQ(told, r.err);
    EXPECT_EQ(told, "zorvik: SHIFT1.DAT: only an upper limit: Cp, Pp and the worksheet's two-sided "
                    "figures (its indices, bound and the rest) are left out\n"
                    "zorvik: SHIFT1.DAT: within.cp, within.cpl, within.ppm.below, overall.pp, "
                    "overall.ppl, overall.ppm.below: no lower limit\n"
                    "zorvik: SHIFT1.DAT: overall.cpm: no target\n"
                    "zorvik: SHIFT1.DAT: nonnormal.lognormal.pp, nonnormal.lognormal.ppl, "
                    "nonnormal.lognormal.ppm.below, nonnormal.weibull.pp, nonnormal.weibull.ppl, "
                    "nonnormal.weibull.ppm.below, nonnormal.boxcox.lsl, nonnormal.boxcox.cp, "
                    "nonnormal.boxcox.pp, nonnormal.boxcox.ppm.below: no lower limit\n"
                    "zorvik: SHIFT1.DAT: nonnormal.boxcox.target: no target\n");
}

// ==== What a report concludes ====

// The four cases of skewed, gross, rounded data: the lines that lead the "Capability..."
// section (the accepted fit's figures, the suggestion, the rejected normal model, the
// rounding note), the JSON's headline, and the status. FLATNESS (USL only) is led by
// Box-Cox, its one point beyond test 1's limit no evidence against stability; ROUNDNES is
// a stable Weibull-like roundness with its natural boundary at 0; OUTLIER has three gross
// errors among 47 values; ROUNDED is read to 0.01 mm with six distinct values.
TEST_F(ReportE2e, TheHeadlineFollowsTheData)
{
    const std::string conclusion = ZORVIK_SOURCE_DIR "/tests/e2e/conclusion/";
    const struct {
        const char *name, *source, *args;
        const char *model; // headline.model, or nullptr for none
        bool leads, stable_first, rounded;
        std::vector<std::string> lines; // in this order, right after the Target line
    } cases[] = {
        // One point fails test 1, as 12 % of stable samples of 50 show: the verdict sees no
        // evidence against stability, and the suggestion goes straight to the fit.
        {"FLATNESS.DAT",
         ZORVIK_SOURCE_DIR "/docs/examples/FLATNESS.DAT",
         "--usl 0.08",
         "boxcox",
         true,
         false,
         false,
         {"Leading model = the Box-Cox fit, which its own test accepts", "Box-Cox PPU = 0.8478",
          "Box-Cox Ppk = 0.8478", "Box-Cox expected above USL, ppm = 5489",
          "Box-Cox expected outside, ppm = 5489",
          "Suggestion = the Box-Cox fit describes these data best (A^2 0.30); its Ppk is 0.85",
          "Normal figures below = normal model rejected (p = 6.6e-005)"}},
        {"ROUNDNES.DAT",
         nullptr,
         "--usl 0.015 --lower-bound 0",
         "boxcox",
         true,
         false,
         false,
         {"Lower bound = 0, a natural boundary, not a limit: no PPL, Cpk = CPU, Ppk = PPU, "
          "nothing expected below it",
          "Leading model = the Box-Cox fit, which its own test accepts", "Box-Cox PPU = 1.02",
          "Box-Cox Ppk = 1.02", "Box-Cox expected above USL, ppm = 1104",
          "Box-Cox expected outside, ppm = 1104",
          "Suggestion = the Box-Cox fit describes these data best (A^2 0.18); its Ppk is 1.02",
          "Normal figures below = normal model rejected (p = 0.016)"}},
        // An LSL at the boundary is a limit as given: PPL stays, nothing expected below.
        {"ROUNDNES.DAT",
         nullptr,
         "--lsl 0 --usl 0.015 --lower-bound 0",
         "boxcox",
         true,
         false,
         false,
         {"Lower bound = 0, a natural boundary: nothing expected below it; the LSL 0 is taken "
          "as a limit, as given",
          "Leading model = the Box-Cox fit, which its own test accepts", "Box-Cox PPL = 0.9851",
          "Box-Cox PPU = 1.02", "Box-Cox Ppk = 0.9851", "Box-Cox expected below LSL, ppm = 0",
          "Box-Cox expected above USL, ppm = 1104", "Box-Cox expected outside, ppm = 1104",
          "Suggestion = the Box-Cox fit describes these data best (A^2 0.18); its Ppk is 0.99",
          "Normal figures below = normal model rejected (p = 0.016)"}},
        // The gross errors widen the limits so that test 1 flags one point, as 12 % of stable
        // samples of 47 show, but that point (100.2) lies further out than any of theirs: the
        // process is to be made stable first. All eight tests find the 15 points in a row
        // near the centre that so wide limits leave, too.
        {"OUTLIER.DAT",
         nullptr,
         "--lsl 9.9 --usl 10.1",
         nullptr,
         false,
         true,
         false,
         {"Suggestion = make the process stable first: the chart shows special causes; then "
          "none of the fits describes these data; look for mixtures, outliers or a gauge's "
          "resolution",
          "Normal figures below = normal model rejected (p = 4.8e-040)"}},
        {"OUTLIER.DAT",
         nullptr,
         "--lsl 9.9 --usl 10.1 --tests all",
         nullptr,
         false,
         true,
         false,
         {"Suggestion = make the process stable first: the chart shows special causes; then "
          "none of the fits describes these data; look for mixtures, outliers or a gauge's "
          "resolution",
          "Normal figures below = normal model rejected (p = 4.8e-040)"}},
        {"ROUNDED.DAT",
         nullptr,
         "--lsl 24.95 --usl 25.05",
         nullptr,
         false,
         false,
         true,
         {"Suggestion = none of the fits describes these data; look for mixtures, outliers or a "
          "gauge's resolution; Box-Cox stops at the end of its range (lambda -5) and is not "
          "suggested",
          "Normal figures below = normal model rejected (p = 8.5e-007)",
          "Rounding = 6 distinct values in 60, read to 0.01, above sigma/5: the normality test "
          "and the fits react to the rounding"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + c.args);
        put(std::string(dir) + "/" + c.name,
            slurp(c.source != nullptr ? std::string(c.source) : conclusion + c.name));
        Ran text = run_zorvik(dir, std::string("--report ") + c.name + " " + c.args, nullptr);
        EXPECT_EQ(text.status, 0);
        const size_t at = text.out.find("\nTarget = ");
        ASSERT_NE(at, std::string::npos) << text.out;
        size_t from = text.out.find('\n', at + 1) + 1;
        for (const std::string &want : c.lines) {
            const size_t end = text.out.find('\n', from);
            EXPECT_EQ(text.out.substr(from, end - from), want);
            from = end + 1;
        }
        EXPECT_EQ(text.out.compare(from, 9, "Mean movi"), 0) << text.out.substr(from, 80);

        Ran js = run_zorvik(
            dir, std::string("--report ") + c.name + " " + c.args + " --format json", nullptr);
        EXPECT_EQ(js.status, 0);
        Json all = Json::parse(js.out, nullptr, false);
        ASSERT_TRUE(all.is_array() && all.size() == 1u) << js.out;
        const Json &h = all[0]["headline"];
        EXPECT_EQ(h["model"], c.model != nullptr ? Json(c.model) : Json(nullptr));
        EXPECT_EQ(h["leads"], c.leads);
        EXPECT_EQ(h["stable_first"], c.stable_first);
        EXPECT_EQ(all[0]["resolution"]["rounded"], c.rounded);
        const std::string suggestion = "Suggestion = " + h["suggestion"].get<std::string>();
        EXPECT_NE(text.out.find(suggestion + "\n"), std::string::npos) << suggestion;
        if (c.leads)
            EXPECT_EQ(h["ppk"], all[0]["nonnormal"][c.model]["ppk"]);
        else
            EXPECT_EQ(h["ppk"], all[0]["overall"]["ppk"]);
        EXPECT_TRUE(h["note"].get<std::string>().starts_with("normal model rejected (p = "));
    }
}

// The six figures that were wrong at the edges, each by the command that showed it.
TEST_F(ReportE2e, FiguresAtTheEdges)
{
    auto json_of = [this](const std::string &input, const std::string &args) {
        Ran r = run_zorvik(dir, "--report - " + args + " --format json", &input);
        EXPECT_EQ(r.status, 0) << r.err;
        Json all = Json::parse(r.out, nullptr, false);
        EXPECT_TRUE(all.is_array() && all.size() == 1u) << r.out;
        return all.is_array() && all.size() == 1u ? all[0] : Json();
    };
    std::string seq201;
    for (int i = 1; i <= 201; i++)
        seq201 += std::to_string(i) + "\n";
    // nu = 201: the chi-square point, mpmath's root of P(100.5, x / 2) = 0.05 at 30 digits.
    Json j = json_of(seq201 + "Q\n", "--lsl 0 --usl 202 --alpha 0.05");
    EXPECT_NEAR(j["bound"]["chi2"].get<double>(), 169.196319852784516, 1e-9);

    // Values all equal, whatever the sum's rounding: no spread, no test, no fit.
    for (const char *input : {"0.1\n0.1\n0.1\nQ\n",
                              "0.3\n0.3\n0.3\n0.3\n0.3\n0.3\n0.3\n0.3\n0.3\n"
                              "0.3\nQ\n",
                              "5\n5\n5\n5\n5\n5\n5\n5\n5\n5\nQ\n"}) {
        SCOPED_TRACE(input);
        j = json_of(input, "--lsl 0 --usl 10 --details");
        EXPECT_EQ(j["mean"], j["min"]);
        EXPECT_EQ(j["sd"].get<double>(), 0.0);
        EXPECT_EQ(j["overall"]["sigma"].get<double>(), 0.0);
        EXPECT_TRUE(j["overall"]["pp"].is_null());
        EXPECT_TRUE(j["details"]["sample"]["skewness"].is_null());
        EXPECT_TRUE(j["details"]["sample"]["anderson_darling"]["p"].is_null());
        EXPECT_TRUE(j["nonnormal"]["weibull"].is_null());
        EXPECT_TRUE(j["nonnormal"]["suggested"].is_null());
    }

    // A normal sample at any scale keeps its shape figures, its test and its suggestion.
    const double z[12] = {0.31, -1.2, 0.05, 1.7, -0.4, 0.9, -0.75, 0.2, -1.9, 1.1, -0.1, 0.6};
    for (double scale : {1e78, 1e-80, 1e155, 1e-170, 1e300}) {
        SCOPED_TRACE(scale);
        std::string input;
        char line[64];
        for (double v : z) {
            std::snprintf(line, sizeof line, "%.17g\n", (10.0 + v) * scale);
            input += line;
        }
        j = json_of(input + "Q\n", "--details");
        const Json &s = j["details"]["sample"];
        // g1 of z, its moments summed in plain Python: -0.3036374166872993.
        EXPECT_NEAR(s["skewness"].get<double>(), -0.3036374166872993, 1e-12) << j.dump();
        EXPECT_FALSE(s["kurtosis"].is_null());
        EXPECT_GT(s["anderson_darling"]["p"].get<double>(), 0.05);
        EXPECT_EQ(j["nonnormal"]["suggested"], "normal");
    }

    // The worksheet's Cpm past 1.3e154: 1, as at any other scale, and its bound with it.
    j = json_of("1e200\n2e200\nQ\n", "--lsl 0 --usl 3e200 --alpha 0.05");
    Json small = json_of("1\n2\nQ\n", "--lsl 0 --usl 3 --alpha 0.05");
    EXPECT_NEAR(j["indices"]["cpm"].get<double>(), 1.0, 1e-15);
    EXPECT_NEAR(j["bound"]["cpm_lower"].get<double>(), small["bound"]["cpm_lower"].get<double>(),
                1e-15);

    // A value below a natural lower boundary contradicts it, and is told.
    j = json_of("0.004\n-0.001\n0.002\n0.007\nQ\n", "--usl 0.02 --lower-bound 0");
    EXPECT_EQ(j["limits"]["lower_bound"].get<double>(), 0.0);
    bool below = false;
    for (const Json &w : j["warnings"])
        below = below || w == "zorvik: standard input: 1 value below the lower bound 0: check "
                              "the bound or the readings";
    EXPECT_TRUE(below) << j["warnings"].dump();

    // Far off target the exact figures are out of reach, and the warnings say why.
    std::string seq10;
    for (int i = 1; i <= 10; i++)
        seq10 += std::to_string(i) + "\n";
    j = json_of(seq10 + "Q\n", "--lsl 99997 --usl 100003 --details");
    EXPECT_TRUE(j["details"]["worksheet"]["confidence"].is_null());
    bool told = false;
    for (const Json &w : j["warnings"])
        told = told || w.get<std::string>().find("details.worksheet.confidence, "
                                                 "details.worksheet.below_tested: mean too far "
                                                 "off target") != std::string::npos;
    EXPECT_TRUE(told) << j["warnings"].dump();
}
