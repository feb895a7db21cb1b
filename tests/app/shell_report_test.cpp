#include "app/shell_report.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "app/analysis.h"
#include "state/run_state.h"
#include "tests/app/sample_dir.h"
#include "tests/fake_platform.h"
#include "worksheet/nav.h"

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

// The ".out" of the interactive path: the file picked and replayed with Enter at every
// question, then, with an alpha, the worksheet: down to the alpha field, alpha typed, down
// out of it (the bound is written) and Escape.
static std::string
interactive_out(const FileCase &c, const char *alpha)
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
    write_file("CASE.DAT", c.content);

    dialogue.clear();
    script_keys.clear();
    fake_type_text("b");
    fake_set_idle_hook(one_key_per_wait);
    analyse_sample_data();
    if (alpha != nullptr) {
        script_keys = {KEY_CODE_DOWN, KEY_CODE_DOWN};
        for (const char *p = alpha; *p; p++)
            script_keys.push_back(key_code_for_char(*p));
        script_keys.push_back(KEY_CODE_DOWN);
        script_keys.push_back(KEY_CODE_ESC);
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

static Shell
shell(const char *alpha, int histogram)
{
    CliOptions opt{};
    opt.histogram = histogram;
    if (alpha != nullptr) {
        opt.with_alpha = 1;
        opt.alpha = std::strtod(alpha, nullptr);
    }
    FILE *out = std::tmpfile(), *err = std::tmpfile();
    Shell s;
    s.status = shell_report_file("CASE.DAT", &opt, out, err);
    s.out = fake_read_stream(out);
    s.err = fake_read_stream(err);
    std::fclose(out);
    std::fclose(err);
    return s;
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
            std::string want = interactive_out(c, alpha);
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
    EXPECT_EQ(want.find("Sample Statistics...\nNumber Data Values  =    2."), 0u);
    EXPECT_NE(want.find("Sample Statistics...\nNumber Data Values  =    3."), std::string::npos);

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
