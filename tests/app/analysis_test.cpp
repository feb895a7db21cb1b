#include "app/analysis.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <gtest/gtest.h>

#include "base/keys.h"
#include "state/run_state.h"
#include "tests/app/sample_dir.h"
#include "tests/fake_platform.h"
#include "tui/win.h"

namespace {
class Analysis : public SampleDirTest {};
} // namespace

static const std::string STARS70(70, '*');

static bool
has(const std::string &screen, const std::string &text)
{
    return screen.find(text) != std::string::npos;
}

// ==== Answer line ====

struct LineCase {
    const char *name;
    std::vector<uint16_t> keys;
    int char_class;
    const char *accepted;
    int max_len;
    const char *want;
    int want_beeps;
};

static std::vector<uint16_t>
chars(const char *s)
{
    std::vector<uint16_t> v;
    for (const char *p = s; *p; p++)
        v.push_back(key_code_for_char(static_cast<unsigned char>(*p)));
    return v;
}

static std::vector<uint16_t>
cat(std::vector<uint16_t> a, const std::vector<uint16_t> &b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

TEST_F(Analysis, AnswerLineEditsAndFiltersKeys)
{
    const LineCase cases[] = {
        {"backspace", chars("ab\bc\r"), 1, nullptr, 9, "ac", 0},
        {"delete key", cat(chars("ab"), cat({KEY_CODE_DELETE}, chars("\r"))), 1, nullptr, 9, "a",
         0},
        {"backspace on empty", chars("\b\bx\r"), 1, nullptr, 9, "x", 0},
        {"ctrl-u and ctrl-x erase", chars("abc\x15z\x18y\r"), 1, nullptr, 9, "y", 0},
        {"escape keeps text", chars("run2\x1b"), 1, nullptr, 9, "run2", 0},
        {"full answer ends itself", chars("abcdefghi"), 1, nullptr, 9, "abcdefghi", 0},
        {"keys without a character", cat({KEY_CODE_UP, key_code_alt('k')}, chars("7\r")), 1,
         nullptr, 9, "7", 0},
        {"high bit dropped", {0x1EE1, KEY_CODE_ENTER}, 1, nullptr, 9, "a", 0},
        {"digits and signs", chars("+1.2-\r"), 2, nullptr, 9, "+12-", 1},
        {"digits, signs, point", chars("-1.5a\r"), 3, nullptr, 9, "-1.5", 1},
        {"letters", chars("a1B\r"), 4, nullptr, 9, "aB", 1},
        {"letters upper-cased", chars("aB c\r"), 5, nullptr, 9, "ABC", 1},
        {"listed characters", chars("xqy5Q"), 6, "qQ-+.0123456789eE", 3, "q5Q", 2},
        {"one-key answer", chars("zN"), 6, "yYnN", 1, "N", 1},
        {"enter gives empty", chars("\r"), 6, "yYnN", 1, "", 0},
        {"unknown class", chars("a\r"), 9, nullptr, 9, "", 1},
    };
    for (const LineCase &c : cases) {
        SCOPED_TRACE(c.name);
        fake_reset();
        for (uint16_t k : c.keys)
            fake_type(k);
        char buf[256];
        std::memset(buf, 'X', sizeof buf);
        win_get_line(run.screen_win, buf, c.char_class, c.accepted, c.max_len);
        EXPECT_STREQ(buf, c.want);
        EXPECT_EQ(fake_beeps, c.want_beeps);
        EXPECT_EQ(fake_keys_left(), 0);
    }
}

TEST_F(Analysis, AnswerLineEchoesAndEndsTheLine)
{
    win_clear(run.screen_win);
    type_keys("ab\bc\r");
    char buf[256];
    win_get_line(run.screen_win, buf, 1, nullptr, 9);
    EXPECT_EQ(fake_row_text(1, 1, 4), "ac  ");
    EXPECT_EQ(run.screen_win->cur_row, 1);
    EXPECT_EQ(run.screen_win->cur_col, 0);
}

// ==== Set-up: names, files, fallbacks ====

// The whole keyboard path of a fresh run: Enter at both name prompts takes the fallback
// names, the recording and the report hold exactly what the user typed and saw.
TEST_F(Analysis, KeyboardPathFreshRunFallsBackToZorvikNames)
{
    script("k\r\r", {{" \r12.5\r3\rq\r", nullptr}, {"  ", nullptr}, {" ", nullptr}});
    analyse_sample_data();
    ASSERT_EQ(shots.size(), 3u);

    const std::string &setup = shots[0];
    EXPECT_TRUE(has(setup, "Specify filename to save Keyboard Input [<<none>>] :"));
    EXPECT_TRUE(has(setup, "The filename for saving Keyboard input is to be : <<none>>.dat"));
    EXPECT_TRUE(has(setup, "Cannot write to Keyboard save file : <<none>>.dat"));
    EXPECT_TRUE(has(setup, "...using default Keyboard file name : zorvik.dat."));
    EXPECT_TRUE(has(setup, "Specify filename for Detailed Output [<<none>>.out] :"));
    EXPECT_TRUE(has(setup, "Cannot write to Output filename : <<none>>.out"));
    EXPECT_TRUE(has(setup, "...using default Outfile name : zorvik.out"));
    EXPECT_TRUE(has(setup, "Press Q to QUIT now...Other Key to Continue..."));

    EXPECT_STREQ(run.batch_name, "zorvik.dat");
    EXPECT_STREQ(run.report_name, "zorvik.out");
    EXPECT_EQ(run.batch_recorded, 1);
    EXPECT_EQ(run.batch_save_file, nullptr);
    EXPECT_NE(run.report_file, nullptr);
    EXPECT_EQ(dir_entries(), (std::vector<std::string>{"zorvik.dat", "zorvik.out"}));

    EXPECT_EQ(read_file("zorvik.dat"), "     12.5\n        3\nQ\n");
    std::fflush(run.report_file);
    EXPECT_EQ(read_file("zorvik.out"), "Sample Statistics..."
                                       "\nNumber Data Values  =    2."
                                       "\nSample Mean Value   =      7.75."
                                       "\nSample Std.Deviation=      4.75."
                                       "\nMaximum Data Value  =      12.5"
                                       "\nMinimum Data Value  =         3"
                                       "\n" +
                                           STARS70 + "\n\n");
    EXPECT_EQ(run.sample_size, 2);
    EXPECT_DOUBLE_EQ(run.proc_mean, 7.75);
    EXPECT_DOUBLE_EQ(run.proc_sigma, 4.75);
    EXPECT_EQ(win_top, run.screen_win);
    EXPECT_EQ(run.data_win, nullptr);
    EXPECT_EQ(fake_keys_left(), 0);
}

namespace {
struct NameCase {
    const char *rec_keys, *rep_keys; // answers at the two name prompts
    const char *want_rec_default;    // shown at the recording prompt
    const char *want_rep_default;    // shown at the report prompt
    const char *want_batch, *want_report;
};
} // namespace

// A second analysis after one that recorded run1.dat and reported into run1.out.
static const NameCase name_cases[] = {
    {"\r", "\r", "run1.dat", "run1.out", "run1.dat", "run1.out"},
    {"   \r", "  \r", "run1.dat", "run1.out", "run1.dat", "run1.out"},
    {"run2\r", "\r", "run1.dat", "run2.out", "run2.dat", "run2.out"},
    {"run2\x1b", "x y\r", "run1.dat", "run2.out", "run2.dat", "x.out"},
    {" two x\r", "\r", "run1.dat", "two.out", "two.dat", "two.out"},
    {"Sample.Da", "\r", "run1.dat", "Sample.out", "Sample.dat", "Sample.out"},
    // Typed in full, the answer ends itself after 9 characters and the rest of the name
    // lands at the report prompt.
    {"Sample.Data.Txt", "\r", "run1.dat", "Sample.out", "Sample.dat", "ta.out"},
    {"abcdefghi", "\r", "run1.dat", "abcdefgh.out", "abcdefgh.dat", "abcdefgh.out"},
    {"a/b\r", "\r", "run1.dat", "a/b.out", "zorvik.dat", "zorvik.out"},
    {"a\\b\r", "<a>\r", "run1.dat", "a\\b.out", "zorvik.dat", "zorvik.out"},
    // A lone point leaves no name: the recording falls back and the report keeps its
    // own, shown with a second extension that the rule cuts off again.
    {".\r", "\r", "run1.dat", "run1.out.out", "zorvik.dat", "run1.out"},
};

TEST_F(Analysis, NameRuleAtBothPrompts)
{
    for (const NameCase &c : name_cases) {
        SCOPED_TRACE(testing::Message() << "recording answer \"" << c.rec_keys << "\"");
        close_all_files();
        std::system("rm -f ./* 2>/dev/null");
        fake_reset();
        std::strcpy(run.batch_name, "run1.dat");
        std::strcpy(run.report_name, "run1.out");
        write_file("run1.out", "old report that is replaced");
        script(std::string("k") + c.rec_keys + c.rep_keys, {{" \rq\r", nullptr}, {" ", nullptr}});
        analyse_sample_data();
        ASSERT_EQ(shots.size(), 2u);
        std::string rec = std::string("to save Keyboard Input [") + c.want_rec_default + "] :";
        std::string rep = std::string("Detailed Output [") + c.want_rep_default + "] :";
        EXPECT_TRUE(has(shots[0], rec)) << shots[0];
        EXPECT_TRUE(has(shots[0], rep)) << shots[0];
        EXPECT_STREQ(run.batch_name, c.want_batch);
        EXPECT_STREQ(run.report_name, c.want_report);
        // Only the two files are written; the report is emptied, the recording holds Q.
        std::vector<std::string> want = {c.want_batch, c.want_report};
        if (std::strcmp(c.want_report, "run1.out") != 0) want.push_back("run1.out");
        std::sort(want.begin(), want.end());
        EXPECT_EQ(dir_entries(), want);
        EXPECT_EQ(read_file(c.want_batch), "Q\n");
        std::fflush(run.report_file);
        EXPECT_EQ(read_file(c.want_report), "");
        EXPECT_TRUE(has(shots[1], "Sorry No Data Entered...Press a Key."));
        EXPECT_EQ(run.sample_size, 0);
    }
}

TEST_F(Analysis, NoRecordingWhenNoNameCanBeWritten)
{
    // Directories stand where both recording names would go.
    ASSERT_EQ(mkdir("run1.dat", 0755), 0);
    ASSERT_EQ(mkdir("zorvik.dat", 0755), 0);
    std::strcpy(run.batch_name, "run1.dat");
    script("k\r\r", {{" \r4\rq\r", nullptr}, {"  ", nullptr}});
    analyse_sample_data();
    ASSERT_EQ(shots.size(), 2u);
    EXPECT_TRUE(has(shots[0], "Cannot write to Keyboard save file : run1.dat"));
    EXPECT_TRUE(has(shots[0], "Cannot open default Keyboard file : zorvik.dat."));
    EXPECT_STREQ(run.batch_name, "run1.dat");
    EXPECT_EQ(run.batch_recorded, 0);
    EXPECT_EQ(run.sample_size, 1);
}

TEST_F(Analysis, WrongKeyAtInputModeQuestionAsksAgain)
{
    script("x1", {{"K\r\r", nullptr}, {" \rq\r ", nullptr}});
    analyse_sample_data();
    ASSERT_EQ(shots.size(), 2u);
    EXPECT_TRUE(has(shots[0], "Press either K  or  B  ...Try Again -->"));
    EXPECT_FALSE(has(shots[0], "Press the   K   or   B   key now"));
    EXPECT_EQ(fake_beeps, 0);
    EXPECT_EQ(run.last_scan, SC_K);
}

TEST_F(Analysis, QuitPromptsEndTheProgramWithTheirStatuses)
{
    // No batch file: the red box takes a key pressed once it shows, then Q at the first
    // prompt.
    EXPECT_EXIT(
        {
            script("b", {{" q", nullptr}});
            analyse_sample_data();
        },
        testing::ExitedWithCode(1), "");
    EXPECT_EXIT(
        {
            type_keys("krun1\r\rQ");
            analyse_sample_data();
        },
        testing::ExitedWithCode(0), "");
    // The report was opened (and the recording) before the second Q.
    EXPECT_EQ(read_file("run1.out"), "");
    EXPECT_EQ(read_file("run1.dat"), "");
}

// ==== Entry ====

TEST_F(Analysis, TypedAnswersAreStoredRecordedOrRefused)
{
    script("k\r\r", {{" n-\r.\re5\r\r1e3\r5q\r1e999\r0.00001\r123456789\r1234567.8\r"
                      "-0\r7.\r.5\rq5\r",
                      nullptr},
                     {"   ", nullptr}});
    analyse_sample_data();
    EXPECT_EQ(read_file("zorvik.dat"), "     1000\n        5\n   1e-005\n1.234568e+008\n"
                                       "  1234568\n       -0\n        7\n      0.5\nQ\n");
    EXPECT_EQ(run.sample_size, 8);
    EXPECT_EQ(run.obs_values[0], 1000.0);
    EXPECT_EQ(run.obs_values[4], 1234567.8); // the sample keeps what was typed
}

TEST_F(Analysis, RefusedAnswersSayWhyAndAskAgain)
{
    script("k\r\r", {{" \r-\r", nullptr}, {"1e999\r", nullptr}, {"q\r ", nullptr}});
    analyse_sample_data();
    ASSERT_EQ(shots.size(), 3u);
    EXPECT_TRUE(has(shots[1], "Please enter actual values."));
    EXPECT_TRUE(has(shots[2], "That value is too large to use: please enter actual values."));
    // The same observation is asked for again; the specification limits were shown (default Y).
    EXPECT_TRUE(has(shots[2], "Observation 0 :"));
    EXPECT_FALSE(has(shots[2], "Observation 1 :"));
    EXPECT_TRUE(has(shots[1], "Upper Specification Limit =       100"));
    EXPECT_TRUE(has(shots[1], "Process Target Value      =        50"));
}

TEST_F(Analysis, PromptLayoutAndEcho)
{
    script("k\r\r", {{" n12.5\r", nullptr}, {"q\r  ", nullptr}});
    analyse_sample_data();
    ASSERT_EQ(shots.size(), 2u);
    // Find the first prompt row: "Observation 0 : 12.5", the echo below it, and the
    // marker at interior columns 37 and 38 of the next prompt.
    std::vector<std::string> rows;
    for (size_t p = 0, q; (q = shots[1].find('\n', p)) != std::string::npos; p = q + 1)
        rows.push_back(shots[1].substr(p, q - p));
    int r = -1;
    for (int k = 0; k < 25; k++)
        if (rows[k].find("Observation 0 : 12.5") != std::string::npos) r = k;
    ASSERT_GE(r, 0) << shots[1];
    EXPECT_EQ(rows[r].substr(9, 20), "Observation 0 : 12.5");
    EXPECT_EQ(rows[r + 1].substr(9, 23), "Input Value =      12.5");
    EXPECT_EQ(rows[r + 3].substr(9, 16), "Observation 1 : ");
    EXPECT_EQ(rows[r + 3].substr(38, 2), "<<");
}

TEST_F(Analysis, RecordingIsOnDiskAfterEveryValue)
{
    static std::string seen_after_first, report_at_last_key;
    script("krun1\r\r", {{" \r12.5\r", nullptr},
                         {"3\rq\r  ", [] { seen_after_first = read_file("run1.dat"); }},
                         {" ", [] { report_at_last_key = read_file("run1.out"); }}});
    analyse_sample_data();
    EXPECT_EQ(seen_after_first, "     12.5\n");
    EXPECT_EQ(report_at_last_key.rfind("Sample Statistics...", 0), 0u);
    EXPECT_EQ(report_at_last_key.substr(report_at_last_key.size() - 72), STARS70 + "\n\n");
}

// ==== Replay ====

// Runs a replay of the only batch file, RUN1.DAT, holding content, with keys after the
// two quit prompts and Enter at the report prompt.
static void
replay(const std::string &content, const std::string &after)
{
    write_file("RUN1.DAT", content);
    script("b\r \r ", {{after, nullptr}});
    analyse_sample_data();
}

TEST_F(Analysis, ReplayOfHandWrittenFile)
{
    replay("# weights of the morning run\n"
           "12.5 kg\n"
           " Q not the end\n"
           "\n"
           "   3\n"
           "-4.5e+000\n"
           "2.5E-01\r\n"
           "qed\n"
           "99\n",
           "   ");
    EXPECT_EQ(run.sample_size, 4);
    EXPECT_EQ(run.obs_values[0], 12.5);
    EXPECT_EQ(run.obs_values[1], 3.0);
    EXPECT_EQ(run.obs_values[2], -4.5);
    EXPECT_EQ(run.obs_values[3], 0.25);
    EXPECT_STREQ(run.batch_name, "RUN1.dat");
    EXPECT_STREQ(run.report_name, "RUN1.out");
    EXPECT_EQ(run.batch_recorded, 0);
    EXPECT_EQ(run.replay_file, nullptr);
    EXPECT_EQ(dir_entries(), (std::vector<std::string>{"RUN1.DAT", "RUN1.out"}));
    std::fflush(run.report_file);
    EXPECT_EQ(read_file("RUN1.out").rfind("Sample Statistics...\nNumber Data Values  =    4.", 0),
              0u);
}

TEST_F(Analysis, ReplayShowsNoPrompts)
{
    write_file("run2.Dat", "12.5\n3\nQ\n");
    script("b\r \r ", {{" ", nullptr}, {" ", nullptr}, {" ", nullptr}});
    analyse_sample_data();
    ASSERT_EQ(shots.size(), 3u);
    EXPECT_TRUE(has(shots[0], "Data Entry Complete."));
    EXPECT_FALSE(has(shots[0], "Show Default Specification Limits"));
    EXPECT_FALSE(has(shots[0], "Observation"));
    EXPECT_EQ(run.sample_size, 2);
    EXPECT_STREQ(run.batch_name, "run2.dat");
}

namespace {
struct BadFileCase {
    const char *name;
    std::string content;
    std::string keys; // after the report prompt's quit key
    int want_n;
    double want_first;
    const char *want_text; // on the screen when entry has ended, or nullptr
};
} // namespace

TEST_F(Analysis, ReplayWithstandsBadFiles)
{
    const BadFileCase cases[] = {
        {"binary and NUL bytes", std::string("\x01\x02\xff\xfe\n\0\0 7\n8\0junk\n\x80Q\nQ\n", 22),
         "  ", 1, 8.0, nullptr},
        {"long line in pieces of 254", std::string(600, '1') + "\n2\nQ\n", "   ", 4,
         1.1111111111111111e253, nullptr},
        {"no Q line", "1\n2\n", "   ", 2, 1.0, "The batch file ended without a Q line."},
        {"empty file", "", " ", 0, 0.0, "Sorry No Data Entered...Press a Key."},
        {"not numbers", "inf\nnan\n0x10\n-\n.\ne5\n+\n1e\nQ\n", "  ", 1, 1.0, nullptr},
        {"too large", "1e999\n-1e999\n5\n6\nQ\n", "   ", 2, 5.0,
         "Line 1: a value too large to use is skipped."},
        {"byte-order mark",
         "\xEF\xBB\xBF"
         "12.5\n3\nQ\n",
         "   ", 2, 12.5, nullptr},
        {"byte-order mark before Q", "\xEF\xBB\xBFQ\n7\n", " ", 0, 0.0,
         "Sorry No Data Entered...Press a Key."},
        {"only part of a mark",
         "\xEF\xBB"
         "7\n8\n9\nQ\n",
         "   ", 2, 8.0, nullptr},
    };
    for (const BadFileCase &c : cases) {
        SCOPED_TRACE(c.name);
        close_all_files();
        std::system("rm -f ./* 2>/dev/null");
        fake_reset();
        replay(c.content, c.keys);
        ASSERT_GE(shots.size(), 1u);
        EXPECT_EQ(run.sample_size, c.want_n);
        if (c.want_n > 0) {
            EXPECT_DOUBLE_EQ(run.obs_values[0], c.want_first);
        }
        if (c.want_text != nullptr) {
            EXPECT_TRUE(has(shots[0], c.want_text)) << shots[0];
        }
        EXPECT_EQ(fake_keys_left(), 0);
    }
}

TEST_F(Analysis, SampleHoldsAtMost1100Values)
{
    const int counts[] = {1100, 1101, 3000};
    for (int total : counts) {
        SCOPED_TRACE(testing::Message() << total << " values");
        close_all_files();
        fake_reset();
        std::string content;
        for (int i = 0; i < total; i++)
            content += std::to_string(i % 7) + "\n";
        content += "Q\n";
        replay(content, "   ");
        ASSERT_GE(shots.size(), 1u);
        // Entry has ended; the statistics of the 1100 values kept follow.
        EXPECT_EQ(has(shots[0], "The sample is full at 1100 values"), total > 1100);
        EXPECT_EQ(run.sample_size, 1100);
        EXPECT_EQ(run.obs_values[1099], 1099 % 7);
        EXPECT_EQ(fake_keys_left(), 0);
    }
}

// The 1101st typed value is refused and ends entry; the recording replays to 1100.
TEST_F(Analysis, TypedValueBeyondTheSampleEndsEntry)
{
    std::string values;
    for (int i = 0; i < 1101; i++)
        values += std::to_string(i) + "\r";
    script("kfull\r\r", {{" n" + values, nullptr}, {"   ", nullptr}});
    analyse_sample_data();
    EXPECT_EQ(run.sample_size, 1100);
    EXPECT_EQ(run.obs_values[1099], 1099.0);
    std::string rec = read_file("full.dat");
    EXPECT_EQ(rec.substr(rec.size() - 12), "     1099\nQ\n");
    EXPECT_EQ(std::count(rec.begin(), rec.end(), '\n'), 1101);
}

// Values typed on past the full sample must not answer the prompts after its message
// unseen: they are dropped there, and the screen waits with the message on show for a key
// pressed after it (as the failed-write box does).
TEST_F(Analysis, KeysTypedPastTheFullSampleWaitAtItsMessage)
{
    std::string values;
    for (int i = 0; i < 1101; i++)
        values += std::to_string(i) + "\r";
    script("kfull\r\r", {{" n" + values + "7\r8\r ", nullptr},
                          {" ", nullptr},
                          {" ", nullptr},
                          {" ", nullptr}});
    analyse_sample_data();
    ASSERT_GE(shots.size(), 4u);
    EXPECT_TRUE(has(shots[1], "The sample is full at 1100 values")) << shots[1];
    EXPECT_TRUE(has(shots[1], "Press a Key to Display a Data Listing...")) << shots[1];
    EXPECT_TRUE(has(shots[2], "Press a Key to Display a 20-Line Data Histogram...")) << shots[2];
    EXPECT_EQ(run.sample_size, 1100);
    EXPECT_EQ(fake_keys_left(), 0);
}

// ==== Statistics and histogram ====

namespace {
struct StatCase {
    const char *name;
    std::vector<double> values;
    const char *keys; // after the replay's set-up
    double want_mean, want_sigma;
    bool want_report;
};
} // namespace

TEST_F(Analysis, StatisticsTheirKeysAndTheReport)
{
    std::vector<double> many;
    for (int i = 0; i < 1100; i++)
        many.push_back(i % 2 == 0 ? 10.0 : 20.0);
    const StatCase cases[] = {
        {"1 to 5", {1, 2, 3, 4, 5}, "   ", 3.0, std::sqrt(2.0), true},
        {"0 and 10", {0, 10}, "   ", 5.0, 5.0, true},
        {"one value", {7.25}, "  ", 7.25, 0.0, false},
        {"equal values", {4, 4, 4}, "  ", 4.0, 0.0, false},
        {"1100 values", many, "   ", 15.0, 5.0, true},
    };
    for (const StatCase &c : cases) {
        SCOPED_TRACE(c.name);
        close_all_files();
        std::system("rm -f ./* 2>/dev/null");
        fake_reset();
        std::string content;
        for (double v : c.values) {
            char line[40];
            std::snprintf(line, sizeof line, "%.17g\n", v);
            content += line;
        }
        replay(content + "Q\n", c.keys);
        EXPECT_EQ(fake_keys_left(), 0);
        EXPECT_EQ(run.sample_size, static_cast<int>(c.values.size()));
        EXPECT_NEAR(run.proc_mean, c.want_mean, 1e-12);
        EXPECT_NEAR(run.proc_sigma, c.want_sigma, 1e-12);
        std::fflush(run.report_file);
        EXPECT_EQ(read_file("RUN1.out").empty(), !c.want_report);
    }
}

static std::string
trimmed(std::string s)
{
    return s.erase(s.find_last_not_of(' ') + 1);
}

// The listing, the figures and the 20 lines of the histogram of 1 to 5, as the user
// sees them at the last key; the report section of the same sample, byte for byte.
TEST_F(Analysis, HistogramScreenAndReportSection)
{
    write_file("RUN1.DAT", "1\n2\n3\n4\n5\nQ\n");
    script("b\r \r ", {{" ", nullptr}, {" ", nullptr}, {" ", nullptr}});
    analyse_sample_data();
    ASSERT_EQ(shots.size(), 3u);
    // Four values a line in 16-column slots, the fifth on the next line.
    EXPECT_TRUE(has(shots[1], "\xba                1               2               3"
                              "               4             \xba\n"
                              "\xba                5     "))
        << shots[1];
    EXPECT_TRUE(has(shots[1], "Number of Data Values   =    5"));
    EXPECT_TRUE(has(shots[1], "Maximum Data Value      =         5"));
    EXPECT_TRUE(has(shots[1], "Minimum Data Value      =         1"));
    EXPECT_TRUE(has(shots[1], "Data Mean Value         =         3"));
    EXPECT_TRUE(has(shots[1], "Data Standard Deviation =  1.414214"));
    EXPECT_TRUE(has(shots[1], "Press a Key to Display a 20-Line Data Histogram..."));

    // Interior rows 1 to 23: the heading has scrolled away under the border.
    const std::string rule = " -------- --- " + std::string(50, '-');
    const std::string bar(50, '*');
    std::vector<std::string> rows;
    for (int r = 0; r < 25; r++)
        rows.push_back(shots[2].substr(r * 81 + 9, 70));
    EXPECT_EQ(trimmed(rows[1]), rule);
    EXPECT_EQ(trimmed(rows[2]), "      4.8   1 " + bar);
    EXPECT_EQ(trimmed(rows[3]), "      4.6   0");
    EXPECT_EQ(trimmed(rows[6]), "        4   1 " + bar);
    EXPECT_EQ(trimmed(rows[11]), "        3   1 " + bar);
    EXPECT_EQ(trimmed(rows[16]), "        2   1 " + bar);
    EXPECT_EQ(trimmed(rows[21]), "        1   1 " + bar);
    EXPECT_EQ(trimmed(rows[22]), rule);
    EXPECT_EQ(trimmed(rows[23]), " LowLimit Freq       Press a Key...");

    std::fflush(run.report_file);
    EXPECT_EQ(read_file("RUN1.out"), "Sample Statistics..."
                                     "\nNumber Data Values  =    5."
                                     "\nSample Mean Value   =         3."
                                     "\nSample Std.Deviation=  1.414214."
                                     "\nMaximum Data Value  =         5"
                                     "\nMinimum Data Value  =         1"
                                     "\n" +
                                         STARS70 + "\n\n");
}

// Bars are floor(50 x count / largest): classes of fewer than largest/50 values get none.
TEST_F(Analysis, BarLengthsScaleToTheLargestClass)
{
    std::string content = "0\n100\n";
    for (int i = 0; i < 99; i++)
        content += "50\n";
    write_file("RUN1.DAT", content + "Q\n");
    script("b\r \r ", {{"  ", nullptr}, {" ", nullptr}});
    analyse_sample_data();
    ASSERT_EQ(shots.size(), 2u);
    const std::string &s = shots[1];
    EXPECT_TRUE(has(s, "       50  99 " + std::string(50, '*') + " ")) << s;
    EXPECT_TRUE(has(s, "       95   1  ")) << s;
    EXPECT_TRUE(has(s, "        0   1  ")) << s;
}

// ==== Batch set-up falling back to the keyboard ====

static void
remove_run1()
{
    std::remove("RUN1.DAT");
}

namespace {
struct FallbackCase {
    const char *name;
    const char *pick_keys;    // at the pick-list (or the red box)
    void (*at_pick)();        // done while the list is up, or nullptr
    const char *want_shown;   // the batch line after the pick
    const char *want_said;    // what the fallback says, or nullptr
    const char *want_default; // the recording prompt's default
};
} // namespace

TEST_F(Analysis, BatchSetUpFallsBackToKeyboard)
{
    const FallbackCase cases[] = {
        {"escape", "\x1b", nullptr, "Batch Input file is to be: ESCKEY .DAT", nullptr,
         "[keyboard]"},
        {"file gone before opening", "\r", remove_run1, "Batch Input file is to be: RUN1 .DAT",
         "Cannot read .DAT file: RUN1.dat", "[RUN1.dat]"},
    };
    for (const FallbackCase &c : cases) {
        SCOPED_TRACE(c.name);
        close_all_files();
        std::system("rm -f ./* 2>/dev/null");
        fake_reset();
        std::strcpy(run.batch_name, "<<none>>");
        write_file("RUN1.DAT", "1\nQ\n");
        script("b", {{c.pick_keys, c.at_pick}, {" ", nullptr}, {"\r\r \rq\r ", nullptr}});
        analyse_sample_data();
        ASSERT_EQ(shots.size(), 3u);
        EXPECT_TRUE(has(shots[1], c.want_shown)) << shots[1];
        if (c.want_said != nullptr) {
            EXPECT_TRUE(has(shots[1], c.want_said)) << shots[1];
        }
        EXPECT_TRUE(has(shots[2], "Keyboard Input of Parameters Selected..."));
        EXPECT_TRUE(has(shots[2], std::string("to save Keyboard Input ") + c.want_default));
        EXPECT_EQ(run.batch_recorded, 1);
        EXPECT_EQ(fake_keys_left(), 0);
    }
}

// A listed name of more than 8 bytes whose 8th and 9th bytes lie inside one character:
// the report's default name is cut before that character, so it stays valid UTF-8.
TEST_F(Analysis, ReportNameFromAWideCharacterNameStaysWhole)
{
    // "データ" is three characters of three bytes each.
    write_file("\xE3\x83\x87\xE3\x83\xBC\xE3\x82\xBF.dat", "4\n6\nQ\n");
    script("b\r \r ", {{"   ", nullptr}});
    analyse_sample_data();
    EXPECT_EQ(run.sample_size, 2);
    EXPECT_STREQ(run.report_name, "\xE3\x83\x87\xE3\x83\xBC.out");
    EXPECT_EQ(read_file("\xE3\x83\x87\xE3\x83\xBC.out").rfind("Sample Statistics...", 0), 0u);
}
