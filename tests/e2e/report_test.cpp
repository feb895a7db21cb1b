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
struct Ran {
    int status;
    std::string out, err;
};
struct Fixture {
    const char *name;
    std::string text;
};
class ReportE2e : public testing::Test {
  protected:
    void SetUp() override
    {
        std::snprintf(dir, sizeof dir, "/tmp/zorvik_rep_XXXXXX");
        ASSERT_NE(mkdtemp(dir), nullptr);
    }
    void TearDown() override
    {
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
    if (f == nullptr) return "<missing>";
    for (int c; (c = std::getc(f)) != EOF;)
        s += static_cast<char>(c);
    std::fclose(f);
    return s;
}

static void
put(const std::string &path, const std::string &text)
{
    FILE *f = std::fopen(path.c_str(), "wb");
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
    std::string cmd = "cd '" + d + "' && '" + ZORVIK_BIN + "' " + args + " <" +
                      (stdin_text != nullptr ? "in" : "/dev/null") + " >out 2>err";
    int rc = std::system(cmd.c_str());
    Ran r{WIFEXITED(rc) ? WEXITSTATUS(rc) : -1, slurp(d + "/out"), slurp(d + "/err")};
    return r;
}

static std::string
values_dat(int n)
{
    std::string s;
    for (int i = 0; i < n; i++)
        s += std::to_string(40 + (i * 37) % 21) + "\n";
    return s + "Q\n";
}

static std::string
values_csv(int n)
{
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
    };
    const std::string csv_in = "dia\n50.1\n49.9\n50.3\n";
    const Case cases[] = {
        {"--report head.csv --column 2", nullptr, 0, "--report three.dat", "", ""},
        {"--report head.csv --column dia --alpha 0.05 --usl 51 --lsl 49", nullptr, 0,
         "--report three.dat --alpha 0.05 --lsl 49 --usl 51", "", ""},
        {"--report quoted.csv --column 'dia, mm'", nullptr, 0, "--report three.dat", "", ""},
        {"--report semi.csv --column dia", nullptr, 0, "--report three.dat", "", ""},
        {"--report tabs.csv --column 2 --histogram", nullptr, 0, "--report three.dat --histogram",
         "", ""},
        {"--report gaps.csv --column 2", nullptr, 0, "--report three.dat", "",
         "zorvik: gaps.csv: line 4: 'abc' is not a number: skipped\n"},
        {"--report head.csv --column len", nullptr, 1, nullptr, "",
         "zorvik: head.csv: no column is headed 'len' in the first line\n"},
        {"--report head.csv --column 3", nullptr, 1, nullptr, "",
         "zorvik: head.csv: no line has a column 3\n"},
        // Every value from the shell, with a word that the program itself keeps fewer.
        {"--report big.csv --column len", nullptr, 0, "--report big.dat", "",
         "zorvik: big.csv: 1105 values, all reported: the program itself replays only the "
         "first 1100\n"},
        {"--report -", &three, 0, "--report three.dat", "", ""},
        {"--report one.csv - --column 1", &csv_in, 0, "--report three.dat", "",
         "zorvik: one.csv: one value: no report section\n"},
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
            EXPECT_EQ(r.out, like.out);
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
    put(std::string(dir) + "/SHIFT1.DAT", shift);
    const char *limits = " --lsl 49 --usl 51 --target 50 --alpha 0.05";
    Ran text = run_zorvik(dir, std::string("--report SHIFT1.DAT") + limits, nullptr);
    ASSERT_EQ(text.status, 0);
    Ran js = run_zorvik(dir, std::string("--report SHIFT1.DAT --format json") + limits, nullptr);
    ASSERT_EQ(js.status, 0);
    EXPECT_EQ(js.err, "");
    std::string cmd = std::string("cd '") + dir + "' && python3 -m json.tool out >pretty";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    Json all = Json::parse(slurp(std::string(dir) + "/pretty"), nullptr, false);
    ASSERT_TRUE(all.is_array());
    ASSERT_EQ(all.size(), 1u);
    const Json &j = all[0];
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
    fmt_snprintf(want, sizeof want, "\nNumber Data Values  = %4d.", j["n"].get<int>());
    EXPECT_NE(text.out.find(want), std::string::npos) << want;
}
