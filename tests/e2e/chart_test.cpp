// F3's control chart in the real program, on a colour and on a monochrome terminal: the
// chart drawn over the analysis's statistics, T stepping the chosen tests with their
// price, paged, its flagged points shown by their test's digit, and the statistics back
// cell for cell after Esc.
#include <cstdio>
#include <string>
#include <sys/wait.h>
#include <vector>

#include <gtest/gtest.h>

#include "tests/e2e/pty_harness.h"
#include "tests/stats/example_sample.h"

static constexpr const char *PTY_KEY_F3 = "\033OR";
static constexpr int I_TOP = 2, I_BOTTOM = 11, PLOT_LEFT = 16;

// The digits in the I chart's plot, as "observation:digit", from the page's first.
static std::string
digits_shown(Pty *p, int first)
{
    std::string got;
    for (int k = 0; k < 60; k++)
        for (int r = I_TOP; r <= I_BOTTOM; r++) {
            PtyCell c = pty_cell(p, r, PLOT_LEFT + k);
            if (c.ch >= '1' && c.ch <= '8')
                got += std::to_string(first + k) + ":" + static_cast<char>(c.ch) + " ";
        }
    return got;
}

// SHIFT1 twice and its first 10 again, observation 75 raised to 52, as the chart
// screen's in-process test has it: test 1 at 75, test 4 at 45 to 49 and 105 to 109.
static void
write_sample(Pty *p)
{
    std::vector<double> v = shift1;
    v.insert(v.end(), shift1.begin(), shift1.end());
    v.insert(v.end(), shift1.begin(), shift1.begin() + 10);
    v[75] = 52.0;
    std::string path = std::string(pty_dir(p)) + "/LONG.DAT";
    FILE *f = std::fopen(path.c_str(), "w");
    ASSERT_NE(f, nullptr);
    for (double x : v)
        std::fprintf(f, "%.2f\n", x);
    std::fputs("Q\n", f);
    std::fclose(f);
}

namespace {
struct DigitsWanted {
    int first;
    const char *digits;
};
} // namespace

// Waits until the page's digits are those wanted: a slow terminal draws the rows after
// the title a while later.
static bool
digits_drawn(Pty *p, const DigitsWanted *w)
{
    return pty_wait(
        p,
        [](Pty *q, void *arg) {
            const DigitsWanted *d = static_cast<const DigitsWanted *>(arg);
            return digits_shown(q, d->first) == d->digits;
        },
        const_cast<DigitsWanted *>(w), PTY_WAIT);
}

// Waits until every cell is as in want; false when they are not within the wait.
static bool
cells_back(Pty *p, const std::vector<std::string> *want)
{
    return pty_wait(
        p,
        [](Pty *q, void *arg) {
            return pty_cells(q) == *static_cast<std::vector<std::string> *>(arg);
        },
        const_cast<std::vector<std::string> *>(want), PTY_WAIT);
}

TEST(ChartE2e, DrawnPagedFlaggedAndRestoredInColourAndInMono)
{
    for (const char *term : {"tmux-256color", "vt100"}) {
        SCOPED_TRACE(term);
        PtyOptions opt = {term, nullptr, nullptr, 0, 0};
        Pty *p = pty_start_at_menu(&opt);
        ASSERT_NE(p, nullptr);
        ASSERT_NO_FATAL_FAILURE(write_sample(p));
        ASSERT_NO_FATAL_FAILURE(pty_walk_to_statistics(p, "LONG"));
        pty_pump(p, 100);
        const std::vector<std::string> before = pty_cells(p);
        const int bells = pty_bells(p);

        pty_send(p, PTY_KEY_F3);
        ASSERT_TRUE(pty_wait_text(p, "observations 0 to 59, page 1 of 3", PTY_WAIT));
        // Test 1 alone at first: the first page has no flagged point; its price fills in.
        ASSERT_TRUE(pty_wait_text(p, " Chosen (T): test 1   false alarm ", PTY_WAIT));
        // One point, but 5.5 sigma out: further than stable samples of 130 put one.
        ASSERT_TRUE(pty_wait_text(p, "1 point fails test 1, 5.5 sigma from the centre line; a "
                                     "stable process of 130",
                                  PTY_WAIT));
        int row, col;
        EXPECT_TRUE(pty_find(p, "Test 1: 75", &row, &col));
        EXPECT_FALSE(pty_find(p, "Test 4", &row, &col));
        EXPECT_EQ(digits_shown(p, 0), "");
        // T twice: tests 1 to 8, with test 4's digits; T again adds the MR test.
        pty_send(p, "t");
        ASSERT_TRUE(pty_wait_text(p, " Chosen (T): tests 1, 2, 5 and 6   ", PTY_WAIT));
        pty_send(p, "T");
        ASSERT_TRUE(pty_wait_text(p, " Chosen (T): tests 1 to 8   false alarm ", PTY_WAIT));
        const DigitsWanted page1 = {0, "45:4 46:4 47:4 48:4 49:4 "};
        EXPECT_TRUE(digits_drawn(p, &page1)) << digits_shown(p, 0);
        EXPECT_TRUE(pty_find(p, "Test 1: 75; Test 4: 45 46 47 48 49 105", &row, &col));
        EXPECT_FALSE(pty_find(p, "MR test", &row, &col));
        pty_send(p, "t");
        ASSERT_TRUE(pty_wait_text(p, " Chosen (T): tests 1 to 8 and MR   false alarm ", PTY_WAIT));
        ASSERT_TRUE(pty_wait_text(p, "MR test 1: 75 76", PTY_WAIT));
        ASSERT_TRUE(pty_wait_text(p, " PgDn PgUp Home End: page", PTY_WAIT));
        EXPECT_TRUE(pty_find(p, "observation     0         10        20", &row, &col));
        // Observation 45 is flagged, 44 is not: its point is neither blank nor a line.
        PtyCell flagged = pty_cell(p, 0, 0), plain = flagged;
        bool plain_found = false;
        for (int r = I_TOP; r <= I_BOTTOM; r++) {
            if (pty_cell(p, r, PLOT_LEFT + 45).ch == '4') flagged = pty_cell(p, r, PLOT_LEFT + 45);
            PtyCell c = pty_cell(p, r, PLOT_LEFT + 44);
            if (c.ch != ' ' && c.cp437 != 0xC4 && c.cp437 != 0xCD) {
                plain = c;
                plain_found = true;
            }
        }
        EXPECT_TRUE(plain_found);
        EXPECT_EQ(flagged.ch, static_cast<uint32_t>('4'));
        EXPECT_NE(plain.ch, static_cast<uint32_t>('4'));
        if (std::string(term) != "vt100") {
            EXPECT_EQ(flagged.fg, 14); // yellow: a colour of its own
            EXPECT_NE(plain.fg, flagged.fg);
        }

        pty_send(p, PTY_KEY_PGDN);
        ASSERT_TRUE(pty_wait_text(p, "observations 60 to 119, page 2 of 3", PTY_WAIT));
        const DigitsWanted page2 = {60, "75:1 105:4 106:4 107:4 108:4 109:4 "};
        EXPECT_TRUE(digits_drawn(p, &page2)) << digits_shown(p, 60);
        EXPECT_TRUE(pty_find(p, "observation     60        70", &row, &col));
        pty_send(p, PTY_KEY_END);
        ASSERT_TRUE(pty_wait_text(p, "observations 120 to 129, page 3 of 3", PTY_WAIT));
        pty_send(p, PTY_KEY_HOME);
        ASSERT_TRUE(pty_wait_text(p, "observations 0 to 59, page 1 of 3", PTY_WAIT));
        pty_send(p, PTY_KEY_ESC);
        ASSERT_TRUE(pty_wait_text_gone(p, "Control chart of the sample", PTY_WAIT));
        EXPECT_TRUE(cells_back(p, &before));
        EXPECT_EQ(pty_bells(p), bells);

        // F2 there: the within and overall table and the verdict of the set chosen on F3:
        // 12 points, 45 to 49, 105 to 109, 75 and 76 (the range back from the outlier).
        pty_send(p, "\033OQ");
        ASSERT_TRUE(pty_wait_text(p, "Control chart (F3): 12 points fail", PTY_WAIT));
        EXPECT_TRUE(pty_find(p, " More figures ", &row, &col));
        EXPECT_TRUE(pty_find(p, "Capability against LSL = 0 and USL = 100:", &row, &col));
        EXPECT_TRUE(pty_find(p, "within   0.3576337", &row, &col));
        EXPECT_TRUE(pty_find(p, "overall  0.2967479", &row, &col));
        EXPECT_TRUE(
            pty_find(p, "Control chart (F3): 12 points fail tests 1 to 8 and MR; a", &row, &col));
        pty_send(p, "z");
        ASSERT_TRUE(pty_wait_text_gone(p, " More figures ", PTY_WAIT));
        EXPECT_TRUE(cells_back(p, &before));

        // The analysis goes on as without F3.
        ASSERT_NO_FATAL_FAILURE(
            pty_at(p, "Press a Key to Display a 20-Line Data Histogram...", " "));
        ASSERT_NO_FATAL_FAILURE(pty_at(p, "LowLimit Freq       Press a Key...", " "));
        ASSERT_TRUE(pty_wait(p, pty_menu_shown, nullptr, PTY_WAIT));
        pty_send(p, "x");
        int status;
        ASSERT_TRUE(pty_wait_exit(p, PTY_WAIT, &status));
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
        pty_free(p);
    }
}
