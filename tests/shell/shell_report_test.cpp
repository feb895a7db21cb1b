#include "shell/shell_report.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>

#include "stats/figures.h"
#include <initializer_list>
#include <string>
#include <vector>

// As the program includes it: no exceptions, so both sides define the same functions.
#define JSON_NOEXCEPTION
#include <nlohmann/json.hpp>

#include "app/analysis.h"
#include "input/replay.h"
#include "base/fmt.h"
#include "base/mem.h"
#include "state/run_state.h"
#include "stats/sample.h"
#include "tests/app/sample_dir.h"
#include "tests/fake_platform.h"
#include "tests/refusal.h"
#include "worksheet/nav.h"

using Json = nlohmann::ordered_json;

// --report against the program itself: the same batch file replayed through the
// dialogue and the worksheet on the headless platform, and the ".out" it leaves.

namespace {
class ShellReport : public SampleDirTest {};

struct FileCase {
    const char *name;
    std::string content;
    bool scrolls;         // the listing outgrows the dialogue window
    const char *want_err; // on the error stream without --alpha and --histogram
    int want_status;
};
} // namespace

static std::string
many_values()
{
    std::string s;
    char buf[32];
    for (int i = 0; i < 1100; i++) {
        std::snprintf(buf, sizeof buf, "%.3f\n", 50.0 + ((i * 37) % 101 - 50) * 0.173);
        s += buf;
    }
    return s + "Q\n";
}

static const FileCase file_cases[] = {
    {"one value", "42.5\nQ\n", false, "zorvik: CASE.DAT: one value: no report section\n", 0},
    {"all equal", "3\n3.0\n 3e0\nQ\n", false,
     "zorvik: CASE.DAT: values all equal: no report section\n", 0},
    {"1100 values", many_values(), true, "", 0},
    {"bad lines", "# morning run\n12.5 kg\n\n   7\nabc\n1e999\n-3.25\n Q not yet\nq end\n99\n",
     false, "zorvik: CASE.DAT: line 6: a value too large to use is skipped\n", 0},
    {"near the ends of the doubles", "1.7e308\n-1.7e308\n1.5e308\n-1e308\n0\nQ\n", false, "", 0},
    {"no Q line", "1\n2\n2.5", false, "zorvik: CASE.DAT: the batch file ended without a Q line\n",
     0},
};

// Alpha as typed into the worksheet's field: integer digits, the point, two decimals (the
// third keeps the 0 of the default 0.050, so the edit ends only when the field is left).
static const char *const alphas[] = {nullptr, "0.05", "0.10", "0.60", "0.00"};

static std::vector<uint16_t> script_keys; // typed one per wait; Enter when they run out
static std::vector<std::string> dialogue; // the data window's rows at each wait

static std::string
data_window_rows()
{
    std::string rows;
    for (int r = 1; r <= 23; r++) {
        std::string t = fake_row_text(r, 1, 78);
        t.erase(t.find_last_not_of(' ') + 1);
        rows += t + "\n";
    }
    return rows;
}

static void
one_key_per_wait()
{
    if (run.data_win != nullptr && win_top == run.data_win) dialogue.push_back(data_window_rows());
    if (!script_keys.empty()) {
        fake_type(script_keys.front());
        script_keys.erase(script_keys.begin());
    } else {
        fake_type(KEY_CODE_ENTER);
    }
    fake_set_idle_hook(one_key_per_wait);
}

namespace {
// Limits typed into the worksheet after the replay.
struct Limits {
    double lsl, usl, target;
};
} // namespace

// The keys that turn a real field holding the whole number `old` into v: Backspace over
// the old digits, the sign, the new digits and decimals (the old decimals are zeros).
static void
type_real(double old, double v)
{
    for (int k = std::snprintf(nullptr, 0, "%.0f", old); k > 0; k--)
        script_keys.push_back(KEY_CODE_BACKSPACE);
    if (v < 0) script_keys.push_back(key_code_for_char('-'));
    char text[32];
    std::snprintf(text, sizeof text, "%.3f", std::fabs(v));
    std::string t = text;
    while (t.back() == '0')
        t.pop_back();
    if (t.back() == '.') t.pop_back();
    if (t.rfind("0", 0) == 0) t.erase(0, 1); // "0.5" is typed ".5"
    for (char ch : t)
        script_keys.push_back(key_code_for_char(static_cast<unsigned char>(ch)));
}

// The ".out" of the interactive path: the file picked and replayed with Enter at every
// question, then, with limits or an alpha, the worksheet: the limits typed into their
// fields (lower, right to upper, down to target), down to the alpha field, alpha typed,
// down out of it (the bound is written) and Escape.
static std::string
interactive_out(const std::string &content, const Limits *lim, const char *alpha)
{
    close_all_files();
    while (win_top != run.screen_win)
        win_destroy(win_top);
    Window *screen = run.screen_win;
    run = RunState{};
    run.screen_win = screen;
    run_state_defaults();
    fake_reset();
    win_clear(run.screen_win);
    EXPECT_EQ(std::system("rm -f ./*"), 0);
    write_file("CASE.DAT", content);

    dialogue.clear();
    script_keys.clear();
    fake_type_text("b");
    fake_set_idle_hook(one_key_per_wait);
    analyse_sample_data();
    if (alpha != nullptr || lim != nullptr) {
        script_keys.clear();
        if (lim != nullptr) {
            type_real(0, lim->lsl);
            script_keys.push_back(KEY_CODE_RIGHT);
            type_real(100, lim->usl);
            script_keys.push_back(KEY_CODE_DOWN);
            type_real(50, lim->target);
            // Escape is refused among the decimals: Enter ends the number first.
            script_keys.push_back(alpha != nullptr ? KEY_CODE_DOWN : KEY_CODE_ENTER);
            if (alpha == nullptr) script_keys.push_back(KEY_CODE_ESC);
        } else {
            script_keys = {KEY_CODE_DOWN, KEY_CODE_DOWN};
        }
        for (const char *p = alpha ? alpha : ""; *p; p++)
            script_keys.push_back(key_code_for_char(*p));
        if (alpha != nullptr) {
            script_keys.push_back(KEY_CODE_DOWN);
            script_keys.push_back(KEY_CODE_ESC);
        }
        worksheet_run();
        EXPECT_TRUE(script_keys.empty());
    }
    close_all_files();
    return read_file("CASE.out");
}

namespace {
struct Shell {
    int status;
    std::string out, err;
};
} // namespace

// CASE.DAT reported with opt.
static Shell
shell_opt(const CliOptions &opt)
{
    FILE *out = std::tmpfile(), *err = std::tmpfile();
    Shell s;
    s.status = shell_report_file("CASE.DAT", &opt, out, err);
    s.out = fake_read_stream(out);
    s.err = fake_read_stream(err);
    std::fclose(out);
    std::fclose(err);
    return s;
}

// The same with the options these tests vary.
static Shell
shell_with(const char *alpha, int histogram, int details)
{
    CliOptions opt{};
    opt.histogram = histogram;
    opt.details = details;
    if (alpha != nullptr) {
        opt.with_alpha = 1;
        opt.alpha = std::strtod(alpha, nullptr);
    }
    return shell_opt(opt);
}

static Shell
shell(const char *alpha, int histogram)
{
    return shell_with(alpha, histogram, 0);
}

static std::vector<std::string>
split_lines(const std::string &text)
{
    std::vector<std::string> lines;
    size_t at = 0;
    for (size_t nl; (nl = text.find('\n', at)) != std::string::npos; at = nl + 1)
        lines.push_back(text.substr(at, nl - at));
    return lines;
}

static bool
is_prompt(const std::string &row)
{
    static const char *const prompts[] = {
        "Data Entry Complete.",
        "Press a Key to Display a Data Listing...",
        "Press a Key to Display a 20-Line Data Histogram...",
        "Only One Value was Entered...Press a Key.",
        "All Values are Equal: No Histogram...Press a Key.",
        "The batch file ended without a Q line.",
    };
    std::string t = row.substr(
        row.find_first_not_of(' ') == std::string::npos ? row.size() : row.find_first_not_of(' '));
    for (const char *p : prompts)
        if (t == p) return true;
    return t.rfind("Line ", 0) == 0 && t.find("too large") != std::string::npos;
}

// Each wait's rows, without the prompts and the blank rows around them, stand in the
// printed lines as one block, in order; the last block ends them, and when the window
// never scrolled the first block starts them.
static void
expect_dialogue_lines(const std::vector<std::string> &printed, bool scrolls)
{
    size_t from = 0;
    bool first = true;
    size_t last_end = 0;
    for (const std::string &shot : dialogue) {
        std::vector<std::string> rows;
        bool saw_listing_prompt = false;
        for (std::string row : split_lines(shot)) {
            size_t trailer = row.find("       Press a Key...");
            if (trailer != std::string::npos && row.find("LowLimit") != std::string::npos)
                row.erase(trailer);
            if (row.find("Display a Data Listing") != std::string::npos) {
                saw_listing_prompt = true;
                rows.clear(); // what came before belongs to the set-up
                continue;
            }
            if (!is_prompt(row)) rows.push_back(row);
        }
        while (!rows.empty() && rows.front().empty())
            rows.erase(rows.begin());
        while (!rows.empty() && rows.back().empty())
            rows.pop_back();
        if (rows.empty()) continue;
        size_t at = from;
        for (; at + rows.size() <= printed.size(); at++)
            if (std::equal(rows.begin(), rows.end(), printed.begin() + at)) break;
        ASSERT_LE(at + rows.size(), printed.size()) << "not printed:\n" << shot;
        if (first && saw_listing_prompt && !scrolls) {
            EXPECT_EQ(at, 0u) << shot;
        }
        first = false;
        from = at;
        last_end = at + rows.size();
    }
    EXPECT_EQ(last_end, printed.size());
}

TEST_F(ShellReport, WritesWhatTheInteractiveReplayWrites)
{
    for (const FileCase &c : file_cases) {
        for (const char *alpha : alphas) {
            SCOPED_TRACE(std::string(c.name) + ", alpha " + (alpha ? alpha : "none"));
            std::string want = interactive_out(c.content, nullptr, alpha);
            ASSERT_NE(want, "<missing>");
            Shell plain = shell(alpha, 0);
            EXPECT_EQ(plain.status, c.want_status);
            EXPECT_EQ(plain.out, want);
            EXPECT_EQ(plain.err, c.want_err);

            Shell with_hist = shell(alpha, 1);
            EXPECT_EQ(with_hist.status, c.want_status);
            ASSERT_GE(with_hist.out.size(), want.size());
            size_t cut = with_hist.out.size() - want.size();
            EXPECT_EQ(with_hist.out.substr(cut), want);
            expect_dialogue_lines(split_lines(with_hist.out.substr(0, cut)), c.scrolls);
        }
    }
}

TEST_F(ShellReport, FilesWithoutAReport)
{
    struct Case {
        const char *name;
        const char *content; // nullptr: no such file; "dir": a directory
        const char *want_err;
    };
    const Case cases[] = {
        {"no such file", nullptr, "zorvik: CASE.DAT: cannot read it: No such file or directory\n"},
        {"a directory", "dir", "zorvik: CASE.DAT: cannot read it: not a regular file\n"},
        {"no value", "# nothing here\nQ\n", "zorvik: CASE.DAT: no value\n"},
        {"empty", "",
         "zorvik: CASE.DAT: the batch file ended without a Q line\n"
         "zorvik: CASE.DAT: no value\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::remove("CASE.DAT");
        if (c.content != nullptr && std::strcmp(c.content, "dir") == 0) {
            ASSERT_EQ(mkdir("CASE.DAT", 0700), 0);
        } else if (c.content != nullptr) {
            write_file("CASE.DAT", c.content);
        }
        Shell s = shell("0.05", 1);
        EXPECT_EQ(s.status, 1);
        EXPECT_EQ(s.out, "");
        EXPECT_EQ(s.err, c.want_err);
        rmdir("CASE.DAT");
    }
}

// shell_report_run over files into output; *err_out gets what it told.
static int
run_files(const char **files, int count, const char *output, int format, std::string *err_out)
{
    CliOptions opt{};
    opt.report_files = files;
    opt.report_count = count;
    opt.output = output;
    opt.format = format;
    FILE *err = std::tmpfile();
    int status = shell_report_run(&opt, err);
    *err_out = fake_read_stream(err);
    std::fclose(err);
    return status;
}

// Several files: each output follows the previous one, a file that cannot be read is
// told and skipped, and the status says so.
TEST_F(ShellReport, SeveralFilesIntoOneOutput)
{
    write_file("A.DAT", "1\n2\n3\nQ\n");
    write_file("B.DAT", "10\n20\nQ\n");
    const char *files[] = {"B.DAT", "missing.dat", "A.DAT"};
    CliOptions opt{};
    opt.report_files = files;
    opt.report_count = 3;
    opt.output = "all.out";
    FILE *err = std::tmpfile();
    EXPECT_EQ(shell_report_run(&opt, err), 1);
    EXPECT_EQ(fake_read_stream(err),
              "zorvik: missing.dat: cannot read it: No such file or directory\n");
    std::fclose(err);

    std::string want;
    for (const char *f : {"B.DAT", "A.DAT"}) {
        FILE *one = std::tmpfile();
        EXPECT_EQ(shell_report_file(f, &opt, one, stderr), 0);
        want += fake_read_stream(one);
        std::fclose(one);
    }
    EXPECT_EQ(read_file("all.out"), want);
    // Two or more reports in one output each say which file they are.
    EXPECT_EQ(want.find("File B.DAT\n\nSample Statistics...\nNumber Data Values  =    2."), 0u);
    EXPECT_NE(want.find("File A.DAT\n\nSample Statistics...\nNumber Data Values  =    3."),
              std::string::npos);

    // The output named like an input (here through another spelling) is left alone.
    opt.output = "./A.DAT";
    err = std::tmpfile();
    EXPECT_EQ(shell_report_run(&opt, err), 1);
    EXPECT_EQ(fake_read_stream(err),
              "zorvik: ./A.DAT: is a batch file to report, not overwritten\n");
    std::fclose(err);
    EXPECT_EQ(read_file("A.DAT"), "1\n2\n3\nQ\n");

    // Nothing to report: the old output stays as it was, as a mistyped name must not
    // cost the user the reports already there.
    write_file("all.out", "the reports of yesterday\n");
    const char *typo[] = {"missing.dat"};
    opt.report_files = typo;
    opt.report_count = 1;
    opt.output = "all.out";
    err = std::tmpfile();
    EXPECT_EQ(shell_report_run(&opt, err), 1);
    EXPECT_EQ(fake_read_stream(err),
              "zorvik: missing.dat: cannot read it: No such file or directory\n"
              "zorvik: all.out: left as it was: no batch file could be reported\n");
    std::fclose(err);
    EXPECT_EQ(read_file("all.out"), "the reports of yesterday\n");

    opt.report_files = files;
    opt.report_count = 1;
    opt.output = "no-such-dir/x.out";
    err = std::tmpfile();
    EXPECT_EQ(shell_report_run(&opt, err), 1);
    EXPECT_EQ(fake_read_stream(err),
              "zorvik: no-such-dir/x.out: cannot write: No such file or directory\n");
    std::fclose(err);
}

// ==== --details ====

// After the report as it was, "More figures..." and then "Not normal...", each followed by
// name = value lines and one empty line; the figures follow the file and the alpha level.
// The fits' figures: tools/nonnormal_ref.py ('stairs' is the skewed file here).
TEST_F(ShellReport, DetailsFollowTheReportAsNameValueLines)
{
    std::string shift1 = read_file(ZORVIK_SOURCE_DIR "/docs/examples/SHIFT1.DAT");
    ASSERT_NE(shift1, "<missing>");
    const struct {
        const char *name;
        std::string content;
        const char *alpha;
        std::vector<std::string> want; // lines among the figures
    } cases[] = {
        // A^2, median, moments: mpmath as in the figures' tests; Cp and Cpk bounds for
        // mean 50.027 and deviation 0.241 (the worksheet's rounding), n = 60.
        {"SHIFT1",
         shift1,
         nullptr,
         {"Number of values n = 60", "Median = 50.015", "Skewness g1 = 0.1898",
          "Excess kurtosis g2 = -0.3905", "Anderson-Darling A^2 = 0.07762",
          "Adjusted A*^2 = 0.07864", "Verdict = no evidence against a normal process (p = 1.00)",
          "Below LSL = observed 0 (0 ppm), normal 0 ppm", "Process mean = 50.027",
          "Process std.deviation = 0.241", "Alpha = 0.050", "Lower 0.95 bound on Cp = 58.09",
          "Lower 0.95 bound on Cpk (Bissell) = 58.65"}},
        {"SHIFT1, alpha 0.10", shift1, "0.10", {"Alpha = 0.100", "Lower 0.9 bound on Cp = 60.27"}},
        {"skewed",
         "1\n1\n1\n1\n1\n2\n2\n3\n5\n30\nQ\n",
         nullptr,
         {"Normality p-value = 1.141e-006",
          "Verdict = a normal process is doubtful (p = 1e-006): the indices and the bound "
          "assume one",
          "Lognormal Ppk = 1.039", "Lognormal expected above USL, ppm = 204.1",
          "Weibull shape = 0.7702681", "Weibull PPU = 2.343", "Box-Cox lambda = -0.844368",
          "Box-Cox lambda, nearest 0.5 = -1.0", "Box-Cox PPU = 0.6065",
          // lambda < 0: its model puts nothing below the LSL 0; no fit's own test accepts
          // these data, and the 30 fails the chart's test 1
          "Box-Cox LSL of y = the model puts nothing below an LSL of 0",
          "Box-Cox accepted = no: p of y 0.023, below 0.05",
          "Suggestion = make the process stable first: the chart shows special causes; then "
          "none of the fits describes these data; look for mixtures, outliers or a gauge's "
          "resolution"}},
        {"one value",
         "42.5\nQ\n",
         nullptr,
         {"Std.deviation, divisor n - 1 = too few values", "Skewness g1 = too few values",
          "Anderson-Darling A^2 = too few values",
          "Below LSL = observed 0 (0 ppm), normal none: sigma is 0",
          // The worksheet repairs a deviation of 0 to 10.
          "Process std.deviation = 10", "Lognormal = n < 8", "Weibull = n < 8", "Box-Cox = n < 8",
          "Suggestion = none: n < 8"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        write_file("CASE.DAT", c.content.c_str());
        Shell plain = shell(c.alpha, 0);
        Shell details = shell_with(c.alpha, 0, 1);
        EXPECT_EQ(details.status, 0);
        EXPECT_EQ(details.err, plain.err);
        ASSERT_EQ(details.out.compare(0, plain.out.size(), plain.out), 0);
        std::vector<std::string> lines = split_lines(details.out.substr(plain.out.size()));
        ASSERT_GE(lines.size(), 3u);
        EXPECT_EQ(lines.front(), "More figures...");
        EXPECT_EQ(lines.back(), "");
        auto second = std::find(lines.begin(), lines.end(), "Not normal...");
        ASSERT_NE(second, lines.end());
        const size_t at = static_cast<size_t>(second - lines.begin());
        EXPECT_EQ(lines[at - 1], "");
        for (size_t i = 1; i + 1 < lines.size(); i++) {
            if (i == at - 1 || i == at) continue;
            size_t eq = lines[i].find(" = ");
            EXPECT_TRUE(eq != std::string::npos && eq > 0 && eq + 3 < lines[i].size()) << lines[i];
        }
        for (const std::string &w : c.want)
            EXPECT_NE(std::find(lines.begin(), lines.end(), w), lines.end()) << w;
    }
}

// ==== The user's limits and the JSON ====

static Json
parse_one(const Shell &s)
{
    Json j = Json::parse(s.out, nullptr, false);
    EXPECT_FALSE(j.is_discarded()) << s.out;
    EXPECT_TRUE(j.is_array() && j.size() == 1u) << s.out;
    return j.is_array() && j.size() == 1u ? j[0] : Json::object();
}

static CliOptions
with_limits(const Limits &lim, const char *alpha)
{
    CliOptions opt{};
    opt.with_lsl = opt.with_usl = opt.with_target = 1;
    opt.lsl = lim.lsl;
    opt.usl = lim.usl;
    opt.target = lim.target;
    if (alpha != nullptr) {
        opt.with_alpha = 1;
        opt.alpha = std::strtod(alpha, nullptr);
    }
    return opt;
}

// The limits given on the command line give what the worksheet shows and writes when the
// same limits are typed into it after the replay: the bound section byte for byte, and
// every figure of the JSON bit for bit.
TEST_F(ShellReport, UserLimitsAsTypedIntoTheWorksheet)
{
    const std::string content = "# gauge 4\n49.82\n50.11\n50.34\n49.67\n50.02\n49.95\n50.48\nQ\n";
    const Limits limit_cases[] = {
        {49, 51, 50},      {49.5, 50.25, 50.125},
        {52, 48, 50},      // the upper limit below the lower: raised to it
        {-1.5, 101, 60},   // a negative limit, the target off the mean
        {50.5, 60, 55.25}, // the mean below the lower limit: Cpk 0
    };
    for (const Limits &lim : limit_cases) {
        for (const char *alpha : {static_cast<const char *>(nullptr), "0.05", "0.60"}) {
            SCOPED_TRACE(testing::Message() << lim.lsl << " " << lim.usl << " " << lim.target
                                            << ", alpha " << (alpha ? alpha : "none"));
            std::string want = interactive_out(content, &lim, alpha);
            const RunState sheet = run;
            // The keys reached their fields: the worksheet holds the limits, repaired.
            EXPECT_EQ(sheet.spec_lower, lim.lsl);
            EXPECT_EQ(sheet.spec_upper, std::max(lim.usl, lim.lsl));
            EXPECT_EQ(sheet.target, lim.target);
            CliOptions opt = with_limits(lim, alpha);
            Shell text = shell_opt(opt);
            EXPECT_EQ(text.status, 0);
            // The limits given add the study's section after the statistics; the rest is
            // the program's ".out" byte for byte.
            size_t study = text.out.find("Capability...\n");
            ASSERT_NE(study, std::string::npos) << text.out;
            EXPECT_EQ(text.out.compare(0, study, want, 0, study), 0);
            size_t end = text.out.find("\n\n", study);
            ASSERT_NE(end, std::string::npos);
            EXPECT_EQ(text.out.substr(0, study) + text.out.substr(end + 2), want);

            opt.format = CLI_JSON;
            Shell js = shell_opt(opt);
            EXPECT_EQ(js.status, 0);
            EXPECT_EQ(js.err, "zorvik: CASE.DAT: nonnormal.lognormal, nonnormal.weibull, "
                              "nonnormal.boxcox, nonnormal.suggested: n < 8\n");
            Json j = parse_one(js);
            EXPECT_EQ(j["limits"]["lsl"].get<double>(), sheet.spec_lower);
            EXPECT_EQ(j["limits"]["usl"].get<double>(), sheet.spec_upper);
            EXPECT_EQ(j["limits"]["target"].get<double>(), sheet.target);
            EXPECT_EQ(j["indices"]["cp"].get<double>(), sheet.cp_index);
            EXPECT_EQ(j["indices"]["cpk"].get<double>(), sheet.cpk_index);
            EXPECT_EQ(j["indices"]["cpm"].get<double>(), sheet.cpm_index);
            if (alpha != nullptr) {
                EXPECT_EQ(j["bound"]["alpha"].get<double>(), sheet.alpha);
                EXPECT_EQ(j["bound"]["nu"].get<double>(), sheet.eff_dof);
                // Past 100 degrees of freedom the worksheet's bound does not use its
                // chi-square point, an unrefined start value: the JSON gives the exact one.
                EXPECT_EQ(j["bound"]["chi2"].get<double>(),
                          sheet.eff_dof > 100.0 ? figures_chi2_lower(sheet.eff_dof, sheet.alpha)
                                                : sheet.chi2_value);
                EXPECT_EQ(j["bound"]["cpm_lower"].get<double>(), sheet.cpm_bound);
            } else {
                EXPECT_FALSE(j.contains("bound"));
            }
        }
    }
}

// SHIFT1.DAT with its real limits, by hand: the mean 3001.63 / 60 = 50.02717 and the
// divisor-n deviation 0.24143 enter the worksheet as 50.027 and 0.241. Tolerance 2:
// Cp = 2 / (6 x 0.241) = 1.383126; Cpk = min(1.027, 0.973) / (3 x 0.241) = 0.973 / 0.723 =
// 1.345781; Cpm = 2 / (6 sqrt(0.027^2 + 0.241^2)) = 2 / (6 x 0.2425077) = 1.374527.
// d^2 = (0.027 / 0.241)^2 = 0.0125514, nu = 60 (1 + d^2)^2 / (1 + 2 d^2) = 60.00922.
TEST_F(ShellReport, ShiftOneWithItsLimitsByHand)
{
    write_file("CASE.DAT", read_file(ZORVIK_SOURCE_DIR "/docs/examples/SHIFT1.DAT"));
    CliOptions opt = with_limits({49, 51, 50}, "0.05");
    opt.format = CLI_JSON;
    Json j = parse_one(shell_opt(opt));
    EXPECT_EQ(j["n"].get<int>(), 60);
    EXPECT_NEAR(j["mean"].get<double>(), 3001.63 / 60, 1e-12);
    EXPECT_NEAR(j["sd"].get<double>(), 0.24143, 5e-6);
    EXPECT_NEAR(j["indices"]["cp"].get<double>(), 1.383126, 1e-6);
    EXPECT_NEAR(j["indices"]["cpk"].get<double>(), 1.345781, 1e-6);
    EXPECT_NEAR(j["indices"]["cpm"].get<double>(), 1.374527, 1e-6);
    EXPECT_NEAR(j["bound"]["nu"].get<double>(), 60.00922, 1e-5);
    // Without the limits, the fresh run's 0 and 100 give the misleading Cp of 69.16.
    opt = CliOptions{};
    opt.format = CLI_JSON;
    EXPECT_NEAR(parse_one(shell_opt(opt))["indices"]["cp"].get<double>(), 100 / (6 * 0.241), 1e-9);
}

namespace {
// A figure of the JSON and the format the text prints it with.
struct Printed {
    const char *fmt;
    Json v;
};
} // namespace

// Each figure, printed as the text prints it, stands in the text.
static void
expect_printed(const std::string &text, std::initializer_list<Printed> lines)
{
    char want[160];
    for (const Printed &l : lines) {
        ASSERT_TRUE(l.v.is_number()) << l.fmt;
        if (l.v.is_number_integer())
            fmt_snprintf(want, sizeof want, l.fmt, l.v.get<int>());
        else
            fmt_snprintf(want, sizeof want, l.fmt, l.v.get<double>());
        EXPECT_NE(text.find(want), std::string::npos) << want << " not in\n" << text;
    }
}

// The JSON read back: the keys in their order, every figure the double of the sample's
// summary (the text form loses nothing), each as the text report prints it, and the
// remarks of standard error as its warnings.
TEST_F(ShellReport, JsonReadsBackToTheTextReportsFigures)
{
    for (const FileCase &c : file_cases) {
        SCOPED_TRACE(c.name);
        write_file("CASE.DAT", c.content);
        double values[OBS_MAX];
        int16_t n = 0;
        FILE *f = std::fopen("CASE.DAT", "r");
        char line[REPLAY_LINE_ROOM];
        ReplayHooks quiet = {nullptr, nullptr, nullptr};
        replay_read(f, line, values, &n, OBS_MAX, &quiet);
        std::fclose(f);
        SampleSummary s;
        ASSERT_EQ(sample_summarise(std::span<const double>(values, n), &s), 0);

        CliOptions opt{};
        opt.with_alpha = 1;
        opt.alpha = 0.05;
        Shell text = shell_opt(opt);
        opt.histogram = 1;
        opt.format = CLI_JSON;
        Shell js = shell_opt(opt);
        EXPECT_EQ(js.status, c.want_status);
        Json j = parse_one(js);

        std::vector<std::string> keys;
        for (auto it = j.begin(); it != j.end(); ++it)
            keys.push_back(it.key());
        EXPECT_EQ(keys, (std::vector<std::string>{"file", "column", "n", "mean", "sd", "sd_n1",
                                                  "min", "max", "limits", "indices", "subgroups",
                                                  "within",
                                                  "overall", "chart", "nonnormal", "headline",
                                                  "resolution", "bound",
                                                  "histogram", "warnings"}));
        EXPECT_EQ(j["file"], "CASE.DAT");
        EXPECT_EQ(j["n"].get<int>(), s.n);
        EXPECT_EQ(j["mean"].get<double>(), s.mean);
        EXPECT_EQ(j["min"].get<double>(), s.min);
        EXPECT_EQ(j["max"].get<double>(), s.max);
        if (s.n > 1) {
            EXPECT_EQ(j["sd"].get<double>(), s.sd);
            EXPECT_NEAR(j["sd_n1"].get<double>(), s.sd * std::sqrt(s.n / (s.n - 1.0)),
                        1e-12 * s.sd);
        } else {
            EXPECT_TRUE(j["sd"].is_null());
            EXPECT_TRUE(j["sd_n1"].is_null());
        }
        if (s.spread) {
            ASSERT_EQ(j["histogram"].size(), static_cast<size_t>(HIST_CLASSES));
            for (int k = 0; k < HIST_CLASSES; k++) {
                EXPECT_EQ(j["histogram"][k]["low"].get<double>(), s.hist_low[k]);
                EXPECT_EQ(j["histogram"][k]["count"].get<int>(), s.hist_counts[k]);
            }
        } else {
            EXPECT_TRUE(j["histogram"].is_null());
        }

        if (s.n > 1 && s.spread)
            expect_printed(text.out, {{"\nNumber Data Values  = %4d.", j["n"]},
                                      {"\nSample Mean Value   = %9.7g.", j["mean"]},
                                      {"\nSample Std.Deviation= %9.7g.", j["sd"]},
                                      {"\nMaximum Data Value  = %9.7g\n", j["max"]},
                                      {"\nMinimum Data Value  = %9.7g\n", j["min"]}});
        expect_printed(text.out, {{"\nAlpha Signific.Level = %4.2lf\n", j["bound"]["alpha"]},
                                  {"\nAmerican   Cp Index  = %5.2lf.", j["indices"]["cp"]},
                                  {"\nAmerican   Cpk Index = %5.2lf.", j["indices"]["cpk"]},
                                  {"\nTaguchi's  Cpm Index = %5.2lf.", j["indices"]["cpm"]},
                                  {"\nLow.Confidence Bound = %5.2lf.", j["bound"]["cpm_lower"]}});

        std::string told;
        for (const Json &w : j["warnings"])
            told += w.get<std::string>() + "\n";
        EXPECT_EQ(told, js.err);
    }
}

// Every file gets an object, also one with no value, so that a script sees each file it
// named; what became of it is in its warnings.
TEST_F(ShellReport, JsonOfFilesWithoutValues)
{
    write_file("A.DAT", "1\n2\n4\nQ\n");
    write_file("B.DAT", "# nothing\nQ\n");
    const char *files[] = {"A.DAT", "B.DAT", "missing.dat"};
    std::string told;
    EXPECT_EQ(run_files(files, 3, "all.json", CLI_JSON, &told), 1);
    EXPECT_EQ(told, "zorvik: A.DAT: nonnormal.lognormal, nonnormal.weibull, nonnormal.boxcox, "
                    "nonnormal.suggested: n < 8\n"
                    "zorvik: B.DAT: no value\n"
                    "zorvik: missing.dat: cannot read it: No such file or directory\n");
    Json j = Json::parse(read_file("all.json"), nullptr, false);
    ASSERT_TRUE(j.is_array());
    ASSERT_EQ(j.size(), 3u);
    EXPECT_EQ(j[0]["n"].get<int>(), 3);
    const char *const said[] = {"zorvik: B.DAT: no value",
                                "zorvik: missing.dat: cannot read it: No such file or directory"};
    for (int i = 1; i < 3; i++) {
        SCOPED_TRACE(files[i]);
        EXPECT_EQ(j[i]["file"], files[i]);
        EXPECT_EQ(j[i]["n"].get<int>(), 0);
        for (const char *key :
             {"mean", "sd", "sd_n1", "min", "max", "limits", "indices", "nonnormal"})
            EXPECT_TRUE(j[i][key].is_null()) << key;
        EXPECT_EQ(j[i]["warnings"], Json::array({said[i - 1]}));
    }
}

// --details with the user's limits: the text's figures follow the limits given, and the
// JSON's details print as the text prints them. Cp's bound by hand: Cp 1.383126 times
// sqrt(chi2(0.05; 59) / 60) = sqrt(42.3393 / 60) = 0.840034 gives 1.16187.
TEST_F(ShellReport, DetailsWithTheUserLimitsInTextAndJson)
{
    write_file("CASE.DAT", read_file(ZORVIK_SOURCE_DIR "/docs/examples/SHIFT1.DAT"));
    CliOptions opt = with_limits({49, 51, 50}, "0.05");
    opt.details = 1;
    Shell text = shell_opt(opt);
    ASSERT_EQ(text.status, 0);
    opt.format = CLI_JSON;
    Json j = parse_one(shell_opt(opt));
    const Json &d = j["details"];
    ASSERT_TRUE(d.is_object()) << j.dump();
    EXPECT_NEAR(d["worksheet"]["cp_lower"].get<double>(), 1.16187, 2e-5);
    EXPECT_EQ(d["worksheet"]["cpm_lower"], j["bound"]["cpm_lower"]);
    expect_printed(text.out,
                   {
                       {"LSL = %.7g\n", j["limits"]["lsl"]},
                       {"USL = %.7g\n", j["limits"]["usl"]},
                       {"Target = %.7g\n", j["limits"]["target"]},
                       {"Std.deviation, divisor n - 1 = %.7g\n", j["sd_n1"]},
                       {"Median = %.7g\n", d["sample"]["median"]},
                       {"Skewness g1 = %.4g\n", d["sample"]["skewness"]},
                       {"Excess kurtosis g2 = %.4g\n", d["sample"]["kurtosis"]},
                       {"Anderson-Darling A^2 = %.4g\n", d["sample"]["anderson_darling"]["a2"]},
                       {"Normality p-value = %.4g\n", d["sample"]["anderson_darling"]["p"]},
                       {"Process mean = %.7g\n", d["worksheet"]["mean"]},
                       {"Process std.deviation = %.7g\n", d["worksheet"]["sd"]},
                       {"Expected below LSL, ppm = %.4g\n", d["worksheet"]["normal_ppm"]["below"]},
                       {"Expected outside, ppm = %.4g\n", d["worksheet"]["normal_ppm"]["total"]},
                       {"Lower 0.95 bound on Cp = %.4g\n", d["worksheet"]["cp_lower"]},
                       {"Lower 0.95 bound on Cpk (Bissell) = %.4g\n", d["worksheet"]["cpk_lower"]},
                       {"Confidence of the bound, exact = %.4f", d["worksheet"]["confidence"]},
                       {"), exact = %.4g\n", d["worksheet"]["below_tested"]},
                       {"Below LSL = observed %d (", d["sample"]["observed"]["below"]},
                   });

    // One value: what cannot be had is null, and the worksheet's repairs are told.
    write_file("CASE.DAT", "42.5\nQ\n");
    Shell one = shell_opt(opt);
    Json o = parse_one(one);
    EXPECT_TRUE(o["details"]["sample"]["skewness"].is_null());
    EXPECT_TRUE(o["details"]["sample"]["anderson_darling"]["p"].is_null());
    EXPECT_TRUE(o["details"]["sample"]["normal_ppm"]["total"].is_null());
    EXPECT_EQ(o["details"]["worksheet"]["sd"].get<double>(), 10.0);
    EXPECT_EQ(one.err,
              "zorvik: CASE.DAT: standard deviation 0 taken as 10 for the indices, as the "
              "worksheet does\n"
              "zorvik: CASE.DAT: sample size 1 taken as 2 for the bound, as the worksheet does\n"
              "zorvik: CASE.DAT: within, overall, chart.ucl, chart.lcl, chart.mr_center, "
              "chart.mr_ucl, chart.tests: n < 2\n"
              "zorvik: CASE.DAT: nonnormal.lognormal, nonnormal.weibull, nonnormal.boxcox, "
              "nonnormal.suggested: n < 8\n");
}

// "nonnormal" in the JSON: the keys as the manual lists them, each figure printed in
// --details' text as its JSON value; a fit that cannot be had null and a missing side's
// figures null, with the reason in the warnings. SHIFT1's fits: tools/nonnormal_ref.py.
TEST_F(ShellReport, FitsForDataThatAreNotNormalInTextAndJson)
{
    write_file("CASE.DAT", read_file(ZORVIK_SOURCE_DIR "/docs/examples/SHIFT1.DAT"));
    CliOptions opt = with_limits({49, 51, 50}, nullptr);
    opt.details = 1;
    Shell text = shell_opt(opt);
    ASSERT_EQ(text.status, 0);
    opt.format = CLI_JSON;
    Shell js = shell_opt(opt);
    EXPECT_EQ(js.err, "");
    Json j = parse_one(js);
    const Json &nn = j["nonnormal"];
    ASSERT_TRUE(nn.is_object()) << j.dump();
    std::vector<std::string> keys;
    for (auto it = nn.begin(); it != nn.end(); ++it)
        keys.push_back(it.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"lognormal", "weibull", "boxcox", "suggested"}));
    const std::vector<std::pair<const char *, std::vector<std::string>>> fit_keys = {
        {"lognormal",
         {"meanlog", "sdlog", "a2", "p", "accepted", "why", "pp", "ppl", "ppu", "ppk", "ppm"}},
        {"weibull",
         {"shape", "scale", "a2", "a2_modified", "a2_critical", "accepted", "why", "pp", "ppl",
          "ppu", "ppk", "ppm"}},
        {"boxcox",
         {"lambda", "lambda_rounded", "lsl", "usl", "target", "a2", "p", "accepted", "why",
          "at_edge", "cp", "cpk", "pp", "ppk", "ppm"}},
    };
    for (const auto &[fit, want] : fit_keys) {
        std::vector<std::string> got;
        for (auto it = nn[fit].begin(); it != nn[fit].end(); ++it)
            got.push_back(it.key());
        EXPECT_EQ(got, want) << fit;
    }
    EXPECT_EQ(nn["suggested"], "normal");
    EXPECT_NEAR(nn["weibull"]["shape"].get<double>(), 206.8214433, 1e-5);
    EXPECT_NEAR(nn["lognormal"]["ppk"].get<double>(), 1.323626308, 1e-8);
    EXPECT_EQ(nn["boxcox"]["lambda"].get<double>(), -5.0);
    EXPECT_NEAR(nn["boxcox"]["cpk"].get<double>(), 0.9107335966, 1e-4);
    expect_printed(
        text.out, {
                      {"Lognormal meanlog (mean of ln x) = %.7g\n", nn["lognormal"]["meanlog"]},
                      {"Lognormal A^2 = %.4g\n", nn["lognormal"]["a2"]},
                      {"Lognormal Pp = %.4g\n", nn["lognormal"]["pp"]},
                      {"Lognormal expected outside, ppm = %.4g\n", nn["lognormal"]["ppm"]["total"]},
                      {"Weibull scale = %.7g\n", nn["weibull"]["scale"]},
                      {"Weibull Ppk = %.4g\n", nn["weibull"]["ppk"]},
                      {"Weibull expected below LSL, ppm = %.4g\n", nn["weibull"]["ppm"]["below"]},
                      {"Box-Cox USL of y = %.10g\n", nn["boxcox"]["usl"]},
                      {"Box-Cox p-value of y normal = %.4g\n", nn["boxcox"]["p"]},
                      {"Box-Cox Cp = %.4g\n", nn["boxcox"]["cp"]},
                      {"Box-Cox Ppk = %.4g\n", nn["boxcox"]["ppk"]},
                  });

    // Only an upper limit: the lower side's figures null; a value at 0: no fit at all.
    write_file("CASE.DAT", "0.012\n0.031\n0.008\n0.019\n0.044\n0.015\n0.022\n0.009\nQ\n");
    CliOptions upper{};
    upper.format = CLI_JSON;
    upper.with_usl = 1;
    upper.usl = 0.08;
    Shell one = shell_opt(upper);
    Json o = parse_one(one)["nonnormal"];
    for (const char *fit : {"lognormal", "weibull"}) {
        SCOPED_TRACE(fit);
        EXPECT_TRUE(o[fit]["pp"].is_null());
        EXPECT_TRUE(o[fit]["ppl"].is_null());
        EXPECT_TRUE(o[fit]["ppm"]["below"].is_null());
        EXPECT_EQ(o[fit]["ppk"], o[fit]["ppu"]);
        EXPECT_EQ(o[fit]["ppm"]["total"], o[fit]["ppm"]["above"]);
    }
    EXPECT_TRUE(o["boxcox"]["lsl"].is_null());
    EXPECT_TRUE(o["boxcox"]["target"].is_null());
    EXPECT_NE(one.err.find("nonnormal.lognormal.pp, nonnormal.lognormal.ppl, "
                           "nonnormal.lognormal.ppm.below, nonnormal.weibull.pp, "
                           "nonnormal.weibull.ppl, nonnormal.weibull.ppm.below, "
                           "nonnormal.boxcox.lsl, nonnormal.boxcox.cp, nonnormal.boxcox.pp, "
                           "nonnormal.boxcox.ppm.below: no lower limit\n"),
              std::string::npos)
        << one.err;
    write_file("CASE.DAT", "0.012\n0.031\n0\n0.019\n0.044\n0.015\n0.022\n0.009\nQ\n");
    Shell zero = shell_opt(upper);
    Json z = parse_one(zero);
    for (const char *fit : {"lognormal", "weibull", "boxcox"})
        EXPECT_TRUE(z["nonnormal"][fit].is_null()) << fit;
    EXPECT_EQ(z["nonnormal"]["suggested"], "normal");
    EXPECT_NE(zero.err.find("zorvik: CASE.DAT: nonnormal.lognormal, nonnormal.weibull, "
                            "nonnormal.boxcox: values at or below 0: no fit\n"),
              std::string::npos)
        << zero.err;
}

// --format html holds for any sample: the pictures' coordinates stay finite and within
// the page for values at the ends of the doubles, for one value, all values equal, and
// limits far off the data, on either side or one side alone; one page per file, and the
// date of SOURCE_DATE_EPOCH.
TEST_F(ShellReport, HtmlPicturesHoldForAnySample)
{
    struct Case {
        const char *name;
        const char *content;
        int with_lsl, with_usl;
        double lsl, usl;
    };
    const Case cases[] = {
        {"ends of the doubles", "1e308\n-1e308\n1e308\n-1.7e308\n0\nQ\n", 1, 1, -1, 1},
        {"subnormal", "4.9e-324\n1e-323\n1.5e-323\n2e-323\n1e-323\nQ\n", 1, 1, 0, 1e-322},
        {"one value", "50\nQ\n", 1, 1, 49, 51},
        {"all equal", "-3\n-3\n-3\n-3\nQ\n", 1, 1, -4, -2},
        {"limits far off", "0.5\n0.51\n0.49\n0.52\n0.5\n0.47\nQ\n", 1, 1, -1e300, 1e300},
        {"only an upper limit", "7\n8\n6\n9\n7.5\n8.1\n6.6\n7.2\nQ\n", 0, 1, 0, 1e6},
        {"no value", "Q\n", 1, 1, 49, 51},
    };
    setenv("SOURCE_DATE_EPOCH", "86400", 1);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        write_file("CASE.DAT", c.content);
        CliOptions opt{};
        opt.format = CLI_HTML;
        opt.with_lsl = c.with_lsl;
        opt.with_usl = c.with_usl;
        opt.lsl = c.lsl;
        opt.usl = c.usl;
        Shell s = shell_opt(opt);
        EXPECT_EQ(s.status, std::strcmp(c.content, "Q\n") == 0 ? 1 : 0) << s.err;
        EXPECT_EQ(s.out.rfind("<!DOCTYPE html>\n", 0), 0u);
        EXPECT_EQ(s.out.substr(s.out.size() - 8), "</html>\n");
        size_t pages = 0;
        for (size_t at = 0; (at = s.out.find("<section class=\"page\">", at)) != std::string::npos; at++)
            pages++;
        EXPECT_EQ(pages, 1u);
        EXPECT_NE(s.out.find("1970-01-02 00:00 UTC"), std::string::npos);
        EXPECT_EQ(s.out.find("<script"), std::string::npos);
        // Every coordinate of the pictures: a finite number on or near the page.
        static const char *const attrs[] = {" x=\"", " y=\"", " cx=\"", " cy=\"", " x1=\"", " y1=\"",
                                            " x2=\"", " y2=\"", " width=\"", " height=\""};
        int seen = 0;
        for (const char *a : attrs) {
            for (size_t at = 0; (at = s.out.find(a, at)) != std::string::npos; at++) {
                const char *v = s.out.c_str() + at + std::strlen(a);
                char *end;
                double x = std::strtod(v, &end);
                ASSERT_EQ(*end, '"') << a << std::string(v, 20);
                EXPECT_TRUE(std::isfinite(x) && std::fabs(x) <= 1e5) << a << x;
                seen++;
            }
        }
        if (std::strcmp(c.content, "Q\n") != 0) {
            EXPECT_GT(seen, 20);
            EXPECT_NE(s.out.find("class=\"bar\""), std::string::npos);
        }
        for (const char *bad : {"nan", "inf\"", "-nan"})
            EXPECT_EQ(s.out.find(std::string("=\"") + bad), std::string::npos) << bad;
    }
    unsetenv("SOURCE_DATE_EPOCH");
}

// Without memory for more values the shell reports those it holds and says the rest was
// not read. A sample of the program's size needs no allocation; beyond it the buffer
// doubles, so 3000 values grow it twice: refusing the first growth leaves 1100 values,
// the second 2200.
TEST_F(ShellReport, ValuesBeyondMemoryAreTold)
{
    std::string content;
    for (int i = 0; i < 3000; i++)
        content += std::to_string(50 + i % 7) + "\n";
    write_file("CASE.DAT", content + "Q\n");
    struct Case {
        long refuse; // the allocation of the reading refused
        int want_n;
        const char *want_err;
    };
    const Case cases[] = {
        {1, 1100, "zorvik: CASE.DAT: no memory for more than 1100 values: the rest is not read\n"},
        {2, 2200, "zorvik: CASE.DAT: no memory for more than 2200 values: the rest is not read\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.refuse);
        CliOptions opt{};
        opt.format = CLI_JSON;
        // The plat_open_file stream takes no allocation of ours: the first is the buffer's.
        refuse_nth(c.refuse);
        Shell s = shell_opt(opt);
        refuse_none();
        EXPECT_EQ(s.status, 0);
        EXPECT_EQ(s.err.substr(0, std::strlen(c.want_err)), c.want_err) << s.err;
        EXPECT_EQ(parse_one(s)["n"].get<int>(), c.want_n);
    }
}

// --details with one limit: the worksheet's figures are two-sided and left out, the
// sample's missing side is null in the JSON and said in the text, and the bound is gone.
TEST_F(ShellReport, DetailsWithOneLimit)
{
    write_file("CASE.DAT", read_file(ZORVIK_SOURCE_DIR "/docs/examples/SHIFT1.DAT"));
    CliOptions opt{};
    opt.with_lsl = 1;
    opt.lsl = 49;
    opt.details = 1;
    opt.with_alpha = 1;
    opt.alpha = 0.05;
    Shell text = shell_opt(opt);
    EXPECT_EQ(text.status, 0);
    EXPECT_EQ(text.out.find("Capability Indices and Bounds"), std::string::npos);
    EXPECT_EQ(text.out.find("Process mean ="), std::string::npos);
    EXPECT_NE(text.out.find("\nAbove USL = no upper limit\n"), std::string::npos) << text.out;
    EXPECT_NE(text.out.find("\nBelow LSL = observed 0 (0 ppm), normal "), std::string::npos);
    EXPECT_NE(text.out.find("\nPPL = 1.406\n"), std::string::npos); // mpmath: 1.4063204602
    EXPECT_EQ(text.err, "zorvik: CASE.DAT: only a lower limit: Cp, Pp and the worksheet's "
                        "two-sided figures (its indices, bound and the rest) are left out\n");

    opt.format = CLI_JSON;
    Shell js = shell_opt(opt);
    EXPECT_EQ(js.status, 0);
    Json j = parse_one(js);
    EXPECT_TRUE(j["bound"].is_null());
    EXPECT_TRUE(j["details"]["worksheet"].is_null());
    const Json &sample = j["details"]["sample"];
    EXPECT_EQ(sample["observed"]["below"].get<int>(), 0);
    EXPECT_TRUE(sample["observed"]["above"].is_null());
    EXPECT_TRUE(sample["normal_ppm"]["above"].is_null());
    EXPECT_EQ(sample["normal_ppm"]["total"], sample["normal_ppm"]["below"]);
    const Json want_last = "zorvik: CASE.DAT: details.sample.observed.above, "
                           "details.sample.observed.above_ppm, details.sample.normal_ppm.above: "
                           "no upper limit";
    ASSERT_FALSE(j["warnings"].empty());
    EXPECT_EQ(j["warnings"].back(), want_last);
}

// No memory for the chart's arrays: the file is not reported half, it is told (status 1),
// and a report that does not need the study is written as ever.
TEST_F(ShellReport, StudyWithoutMemory)
{
    write_file("CASE.DAT", "1\n2\n4\nQ\n");
    CliOptions opt{};
    opt.with_usl = 1;
    opt.usl = 5;
    mem_set_refuse_hook([](size_t) { return true; });
    Shell refused = shell_opt(opt);
    Shell plain = shell_opt(CliOptions{});
    mem_set_refuse_hook(nullptr);
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(refused.out, "");
    EXPECT_EQ(refused.err, "zorvik: CASE.DAT: no memory for the capability study\n");
    EXPECT_EQ(plain.status, 0);
    EXPECT_EQ(plain.out, shell(nullptr, 0).out);
}
