// The terminal build through a walk that the page's tests type too: each line of standard
// input is the text to wait for (after "@ROW,COL " at that place; "#ROW,COL" waits for
// the cursor there instead), a tab, and the keys to
// send once it shows (\r, \t, \e, \x7f-style escapes, \\). The program runs in DIR, with
// this tool's environment (ZORVIK_SEED, ZORVIK_THREADS), and its files stay there.
// Exits 0 when every text came and the program ended, 1 otherwise.
// Usage: zorvik_session DIR < STEPS
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>

#include "tests/e2e/pty_harness.h"

static constexpr int WAIT_MS = 60000; // a simulation of 32760 replications on one core

static std::string
unescape(const std::string &s)
{
    std::string out;
    for (size_t i = 0; i < s.size(); i++) {
        if (s[i] != '\\' || i + 1 == s.size()) {
            out += s[i];
            continue;
        }
        char c = s[++i];
        if (c == 'r') out += '\r';
        else if (c == 't') out += '\t';
        else if (c == 'e') out += '\033';
        else if (c == 'x' && i + 2 < s.size()) {
            out += static_cast<char>(std::strtol(s.substr(i + 1, 2).c_str(), nullptr, 16));
            i += 2;
        } else out += c;
    }
    return out;
}

// The cursor at the row and column that arg points to.
static bool
cursor_at(Pty *p, void *arg)
{
    const int *want = static_cast<const int *>(arg);
    int row, col;
    pty_cursor(p, &row, &col);
    return row == want[0] && col == want[1] && pty_cursor_visible(p);
}

int
main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: zorvik_session DIR < STEPS\n");
        return 2;
    }
    PtyOptions opt = {};
    opt.dir = argv[1];
    Pty *p = pty_start(&opt);
    if (p == nullptr) return 1;
    std::string line;
    while (std::getline(std::cin, line)) {
        size_t tab = line.find('\t');
        std::string text = line.substr(0, tab);
        std::string keys = tab == std::string::npos ? "" : unescape(line.substr(tab + 1));
        int at[2] = {-1, -1};
        int &row = at[0], &col = at[1];
        size_t space = text.find(' ');
        if (text[0] == '@' && space != std::string::npos &&
            std::sscanf(text.c_str(), "@%d,%d", &row, &col) == 2)
            text = text.substr(space + 1);
        bool shown;
        if (text[0] == '#' && std::sscanf(text.c_str(), "#%d,%d", &row, &col) == 2)
            shown = pty_wait(p, cursor_at, at, WAIT_MS);
        else
            shown = row < 0 ? pty_wait_text(p, text.c_str(), WAIT_MS)
                            : pty_wait_text_at(p, row, col, text.c_str(), WAIT_MS);
        if (!shown) {
            int r, c;
            pty_cursor(p, &r, &c);
            std::fprintf(stderr, "zorvik_session: no \"%s\"; the cursor at %d,%d; the screen:\n",
                         text.c_str(), r, c);
            for (int k = 0; k < 25; k++)
                std::fprintf(stderr, "%s\n", pty_row(p, k).c_str());
            pty_free(p);
            return 1;
        }
        if (!keys.empty()) pty_send(p, keys.c_str());
    }
    int status = 0;
    bool ended = pty_wait_exit(p, WAIT_MS, &status);
    pty_free(p);
    return ended ? 0 : 1;
}
