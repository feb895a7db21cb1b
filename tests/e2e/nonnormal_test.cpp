// F2's second page, "Not normal?", in the real program: PgDn opens it over the analysis's
// statistics, PgUp goes back to the first page, any other key closes the box and gives the
// screen back cell for cell; the page's box stands whole on the screen.
#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/e2e/pty_harness.h"

static constexpr const char *PTY_KEY_F2 = "\033OQ";
// The second page's title in its frame (CP437 0xCD, the double line): the first page's
// note names it too.
static constexpr const char *SECOND_TITLE = "\xCD Not normal? \xCD";

// A skewed sample (flatness in mm): the page has all three fits and a Box-Cox suggestion.
static void
write_sample(Pty *p)
{
    const double v[] = {0.012, 0.031, 0.008, 0.019, 0.044, 0.015, 0.022, 0.009, 0.027, 0.061,
                        0.017, 0.013, 0.035, 0.021, 0.010, 0.025, 0.018, 0.052, 0.014, 0.029};
    std::string path = std::string(pty_dir(p)) + "/FLAT.DAT";
    FILE *f = std::fopen(path.c_str(), "w");
    ASSERT_NE(f, nullptr);
    for (double x : v)
        std::fprintf(f, "%.3f\n", x);
    std::fputs("Q\n", f);
    std::fclose(f);
}

// The double-line frame around the text: corners on the title's and the note's rows, the
// sides straight between them, all inside the 80 x 25 screen. "" when it is whole.
static std::string
frame_problems(Pty *p, const char *title, const char *note)
{
    int top, tc, bottom, nc;
    if (!pty_find(p, title, &top, &tc)) return "no title";
    if (!pty_find(p, note, &bottom, &nc)) return "no note";
    std::string row = pty_row(p, top);
    const size_t left = row.find('\xC9'), right = row.rfind('\xBB');
    if (left == std::string::npos || right == std::string::npos) return "no top corners";
    std::string problems;
    if (pty_row(p, bottom)[left] != '\xC8' || pty_row(p, bottom)[right] != '\xBC')
        problems += "bottom corners out of line\n";
    for (int r = top + 1; r < bottom; r++) {
        std::string line = pty_row(p, r);
        if (line[left] != '\xBA' || line[right] != '\xBA')
            problems += "side broken on row " + std::to_string(r) + "\n";
    }
    if (right > 79 || bottom > 24) problems += "off the screen\n";
    return problems;
}

TEST(NonnormalE2e, SecondPageOpensTurnsBackClosesAndRestores)
{
    Pty *p = pty_start_at_menu(nullptr);
    ASSERT_NE(p, nullptr);
    ASSERT_NO_FATAL_FAILURE(write_sample(p));
    ASSERT_NO_FATAL_FAILURE(pty_walk_to_statistics(p, "FLAT"));
    pty_pump(p, 100);
    const std::vector<std::string> before = pty_cells(p);

    // The first page says what PgDn shows; PgDn turns to the second.
    ASSERT_EQ(pty_send(p, PTY_KEY_F2), 0);
    ASSERT_TRUE(pty_wait_text(p, " PgDn: Not normal?  Any other key goes back ", PTY_WAIT));
    ASSERT_EQ(pty_send(p, PTY_KEY_PGDN), 0);
    ASSERT_TRUE(pty_wait_text(p, SECOND_TITLE, PTY_WAIT));
    pty_pump(p, 100);
    int row, col;
    EXPECT_TRUE(pty_find(p, "Lognormal         Weibull           Box-Cox", &row, &col));
    EXPECT_TRUE(pty_find(p, "Suggestion: the Box-Cox fit describes these data best", &row, &col));
    EXPECT_EQ(frame_problems(p, SECOND_TITLE, " PgUp: first page "), "");

    // PgUp: the first page again, drawn as it was; PgUp there keeps it.
    ASSERT_EQ(pty_send(p, PTY_KEY_PGUP), 0);
    ASSERT_TRUE(pty_wait_text(p, " More figures ", PTY_WAIT));
    ASSERT_EQ(pty_send(p, PTY_KEY_PGUP), 0);
    pty_pump(p, 200);
    EXPECT_TRUE(pty_find(p, " PgDn: Not normal? ", &row, &col));

    // F1 on the second page: its help over it, then the page again.
    ASSERT_EQ(pty_send(p, PTY_KEY_PGDN), 0);
    ASSERT_TRUE(pty_wait_text(p, SECOND_TITLE, PTY_WAIT));
    ASSERT_EQ(pty_send(p, PTY_KEY_F1), 0);
    ASSERT_TRUE(pty_wait_text(p, " Fits for data that are not normal ", PTY_WAIT));
    EXPECT_TRUE(pty_find(p, "Percentile method", &row, &col));
    ASSERT_EQ(pty_send(p, "z"), 0);
    ASSERT_TRUE(pty_wait_text(p, " PgUp: first page ", PTY_WAIT));

    // Any other key closes the box, from either page, and the screen comes back whole.
    ASSERT_EQ(pty_send(p, "z"), 0);
    ASSERT_TRUE(pty_wait_text_gone(p, "goes back ", PTY_WAIT));
    pty_pump(p, 100);
    EXPECT_EQ(pty_cells(p), before);
    ASSERT_EQ(pty_send(p, PTY_KEY_F2), 0);
    ASSERT_TRUE(pty_wait_text(p, " PgDn: Not normal? ", PTY_WAIT));
    ASSERT_EQ(pty_send(p, PTY_KEY_ENTER), 0);
    ASSERT_TRUE(pty_wait_text_gone(p, "goes back ", PTY_WAIT));
    pty_pump(p, 100);
    EXPECT_EQ(pty_cells(p), before);

    // The closing keys went nowhere: the analysis goes on as without F2.
    ASSERT_NO_FATAL_FAILURE(pty_at(p, "Press a Key to Display a 20-Line Data Histogram...", " "));
    ASSERT_TRUE(pty_wait_text(p, "LowLimit Freq", PTY_WAIT));
    pty_free(p);
}
