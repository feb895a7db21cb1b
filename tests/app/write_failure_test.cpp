// Writes that fail part-way: the file-size limit of the process makes a write fail with
// EFBIG at a chosen byte (SIGXFSZ ignored, as the program has it), like a disk that
// fills. The recording and the report must then hold whole lines only, the box must say
// so, and a replay of the recording must read exactly the values it holds.
#include <csignal>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "app/analysis.h"
#include "app/program.h"
#include "base/fmt.h"
#include "report/report.h"
#include "tests/app/sample_dir.h"

namespace {
class WriteFailure : public SampleDirTest {
  protected:
    void SetUp() override
    {
        SampleDirTest::SetUp();
        ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved_limit), 0);
        saved_xfsz = std::signal(SIGXFSZ, SIG_IGN);
    }
    void TearDown() override
    {
        lift_limit();
        std::signal(SIGXFSZ, saved_xfsz);
        SampleDirTest::TearDown();
    }
    static void lift_limit()
    {
        setrlimit(RLIMIT_FSIZE, &saved_limit);
    }
    static void limit_to(long bytes)
    {
        rlimit r = saved_limit;
        r.rlim_cur = static_cast<rlim_t>(bytes);
        ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &r), 0);
    }
    static inline rlimit saved_limit;
    void (*saved_xfsz)(int);
};
} // namespace

// The longest start of text that is whole lines and has at most limit bytes.
static std::string
whole_lines_within(const std::string &text, long limit)
{
    std::string head = text.substr(0, static_cast<size_t>(limit));
    size_t end = head.rfind('\n');
    return end == std::string::npos ? "" : head.substr(0, end + 1);
}

// ==== A staged run that answers the failed-write box wherever it comes ====

static std::vector<std::string> answers; // typed at each wait that is not the box
static size_t next_answer;
static std::vector<std::string> boxes; // the box's three text rows, each time it came
static void (*on_entry_done)();        // once "Data Entry Complete." shows, or nullptr

static std::string
trimmed(const std::string &s)
{
    return s.substr(0, s.find_last_not_of(' ') + 1);
}

static void
answer_wait()
{
    std::string screen = screen_text();
    if (screen.find("Cannot write to ") != std::string::npos &&
        screen.find("Nothing more is written to it") != std::string::npos) {
        boxes.push_back(trimmed(fake_row_text(11, 8, 64)) + "|" +
                        trimmed(fake_row_text(12, 8, 64)) + "|" +
                        trimmed(fake_row_text(13, 8, 64)));
        type_keys(" ");
    } else {
        if (on_entry_done != nullptr && screen.find("Data Entry Complete.") != std::string::npos) {
            on_entry_done();
            on_entry_done = nullptr;
        }
        if (next_answer < answers.size()) type_keys(answers[next_answer++]);
    }
    fake_set_idle_hook(answer_wait);
}

static const char *const RECORDED[] = {"     12.5\n", "        3\n", "     1000\n", "Q\n"};

TEST_F(WriteFailure, TheRecordingHoldsWholeLinesAndReplaysThem)
{
    std::string full;
    for (const char *line : RECORDED)
        full += line;
    const long limits[] = {0, 5, 10, 19, 20, 29, 30, 31, 32};
    for (long limit : limits) {
        SCOPED_TRACE(testing::Message() << "file-size limit " << limit);
        close_all_files();
        std::system("rm -f ./* 2>/dev/null");
        fake_reset();
        run_state_defaults();

        // Typed under the limit, which is lifted before the report section is written.
        boxes.clear();
        answers = {" ", "\r", "12.5\r", "3\r", "1e3\r", "q\r", " ", " ", " "};
        next_answer = 0;
        on_entry_done = lift_limit;
        limit_to(limit);
        type_keys("krun1\r\r");
        fake_set_idle_hook(answer_wait);
        analyse_sample_data();
        lift_limit();

        const std::string kept = whole_lines_within(full, limit);
        EXPECT_EQ(read_file("run1.dat"), kept);
        if (limit < static_cast<long>(full.size())) {
            ASSERT_EQ(boxes.size(), 1u);
            EXPECT_EQ(boxes[0], "Cannot write to run1.dat: File too large.|"
                                "The file holds the values up to this point, in whole lines.|"
                                "Nothing more is written to it...Press a Key.");
        } else {
            EXPECT_TRUE(boxes.empty());
        }
        EXPECT_EQ(run.batch_save_file, nullptr);
        EXPECT_EQ(run.sample_size, 3); // the sample keeps every typed value

        // The replay reads the values the file holds, no more, no fewer.
        int want_n = 0;
        while (want_n < 3 && kept.size() >= 10u * (want_n + 1))
            want_n++;
        close_all_files();
        fake_reset();
        script("b\r \r ", {{"   ", nullptr}});
        analyse_sample_data();
        EXPECT_EQ(run.sample_size, want_n);
        const double typed[] = {12.5, 3.0, 1000.0};
        for (int i = 0; i < want_n; i++)
            EXPECT_EQ(run.obs_values[i], typed[i]);
    }
}

TEST_F(WriteFailure, TheReportEndsWithAWholeLine)
{
    const std::string first = "Sample Statistics...\nNumber Data Values  =    2.\n";
    const std::string section = "\n\nCapability Indices and Bounds for..."
                                "\nProcess Target Value =        50."
                                "\nProcess Mean Value   =        50.\n" +
                                std::string(70, '*') + "\n\n";
    // Limits inside the second section, at its lines' ends and just past them, and one
    // inside the first section, where a failed write is told at once.
    const long limits[] = {0, 20, 21, 49, 50, 51, 90, 130, 131, 200, 207, 100000};
    for (long limit : limits) {
        SCOPED_TRACE(testing::Message() << "file-size limit " << limit);
        close_all_files();
        fake_reset();
        FILE *f = plat_open_file("run1.out", 1);
        ASSERT_NE(f, nullptr);
        limit_to(limit);
        boxes.clear();
        answers.clear();
        fake_set_idle_hook(answer_wait);
        fmt_fprintf(f, "%s", first.c_str());
        int rc = file_check_written(&f, "run1.out");
        if (rc == 0) {
            fmt_fprintf(f, "%s", section.c_str());
            rc = file_check_written(&f, "run1.out");
        }
        lift_limit();
        const std::string all = first + section;
        EXPECT_EQ(rc, limit < static_cast<long>(all.size()) ? -1 : 0);
        EXPECT_EQ(boxes.size(), rc == -1 ? 1u : 0u);
        if (f != nullptr) std::fclose(f);
        EXPECT_EQ(read_file("run1.out"), whole_lines_within(all, limit));
    }
}

// A recording name that stands for a file its owner may write but not read: it is still
// taken (the program only falls back to a write-only open), and it holds what was typed.
TEST_F(WriteFailure, AWriteOnlyRecordingIsStillWritten)
{
    if (geteuid() == 0) GTEST_SKIP() << "root reads every file";
    write_file("run1.dat", "an older recording\n");
    ASSERT_EQ(chmod("run1.dat", 0200), 0);
    script("krun1\r\r", {{" \r12.5\rq\r", nullptr}, {" ", nullptr}, {" ", nullptr}});
    analyse_sample_data();
    ASSERT_EQ(chmod("run1.dat", 0600), 0);
    EXPECT_STREQ(run.batch_name, "run1.dat");
    EXPECT_EQ(read_file("run1.dat"), "     12.5\nQ\n");
}
