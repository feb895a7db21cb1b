// Pictures of the program's screens for the documentation: runs the real program code on
// the headless platform with scripted keys, and writes the cell page at chosen moments as
// SVG (CP437 glyphs as Unicode text, the 16 PC colours, a monospace font).
//
//     zorvik_screens DIR          writes every picture into DIR
//     zorvik_screens --check DIR  exits 1 when a picture in DIR differs from what the
//                                 program draws now, or has a text whose blanks a
//                                 browser would collapse
//
// Each picture comes from a fresh process (fork), in a fresh temporary directory, so
// that one scenario's run state and files cannot leak into the next.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "app/program.h"
#include "base/fmt.h"
#include "base/keys.h"
#include "platform/cp437.h"
#include "platform/platform.h"
#include "tests/fake_platform.h"
#include "worksheet/compute.h"

static constexpr int CELL_W = 9, CELL_H = 16; // pixels of one character cell
static constexpr int FONT_PX = 15;
static constexpr int BASELINE = 12; // from the top of the cell

// The 16 PC text colours, as the VGA palette shows them.
static const char *const palette[16] = {
    "#000000", "#0000aa", "#00aa00", "#00aaaa", "#aa0000", "#aa00aa", "#aa5500", "#aaaaaa",
    "#555555", "#5555ff", "#55ff55", "#55ffff", "#ff5555", "#ff55ff", "#ffff55", "#ffffff",
};

namespace {
// One picture: keys typed a stage at a time, each when the program waits for a key (the
// worksheet drops type-ahead, so keys typed early would be lost); after the last stage
// the next wait is the moment pictured.
struct Scenario {
    const char *file;  // under the output directory
    const char *title; // the SVG's title
    std::vector<std::vector<uint16_t>> stages;
};
} // namespace

static std::vector<uint16_t>
keys(const char *text)
{
    std::vector<uint16_t> v;
    for (const char *p = text; *p; p++)
        v.push_back(key_code_for_char(static_cast<unsigned char>(*p)));
    return v;
}

static const std::vector<Scenario> &
scenarios()
{
    static const std::vector<Scenario> list = {
        {"title.svg", "ZORVIK: the title screen", {}},
        {"menu.svg", "ZORVIK: the main menu", {keys(" ")}},
        {"worksheet.svg",
         "ZORVIK: the worksheet with the defaults after a simulation of 10000 replications",
         {keys(" "),
          keys("c"),
          {KEY_CODE_DOWN},
          {KEY_CODE_DOWN},
          {KEY_CODE_DOWN},
          {KEY_CODE_ENTER}}},
        {"picker.svg", "ZORVIK: choosing a batch file", {keys(" "), keys("a"), keys("b")}},
        {"histogram.svg",
         "ZORVIK: the histogram of a replayed sample",
         {keys(" "), keys("a"), keys("b"), keys("\r"), keys(" "), keys("\r"), keys(" "), keys(" "),
          keys(" ")}},
        {"chart.svg",
         "ZORVIK: F3's control chart of the replayed sample",
         {keys(" "),
          keys("a"),
          keys("b"),
          keys("\r"),
          keys(" "),
          keys("\r"),
          keys(" "),
          keys(" "),
          {key_code_fn(3)}}},
    };
    return list;
}

static int16_t
fixed_seed()
{
    return 1993;
}

static void
xml_char(std::string *s, uint32_t u)
{
    if (u == '&') {
        *s += "&amp;";
    } else if (u == '<') {
        *s += "&lt;";
    } else if (u == '>') {
        *s += "&gt;";
    } else if (u < 0x80) {
        *s += static_cast<char>(u);
    } else if (u < 0x800) {
        *s += static_cast<char>(0xC0 | (u >> 6));
        *s += static_cast<char>(0x80 | (u & 0x3F));
    } else {
        *s += static_cast<char>(0xE0 | (u >> 12));
        *s += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
        *s += static_cast<char>(0x80 | (u & 0x3F));
    }
}

static void
append_rect(std::string *s, int x, int y, int w, int h, const char *colour)
{
    char buf[200];
    fmt_snprintf(buf, sizeof buf,
                 "<rect x=\"%d\" y=\"%d\" width=\"%d\" height=\"%d\" fill=\"%s\"/>\n", x, y, w, h,
                 colour);
    *s += buf;
}

// The page as SVG: background runs as rectangles, foreground runs as text stretched to
// their cells (so that any monospace font lines up), and the cursor when it shows.
static std::string
page_svg(const uint16_t *cells, const char *title)
{
    const int width = PLAT_COLS * CELL_W, height = PLAT_ROWS * CELL_H;
    std::string s;
    char head[600];
    fmt_snprintf(head, sizeof head,
                 "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%d\" height=\"%d\" "
                 "viewBox=\"0 0 %d %d\" font-family=\"DejaVu Sans Mono, Menlo, Consolas, "
                 "monospace\" font-size=\"%d\">\n<title>%s</title>\n",
                 width, height, width, height, FONT_PX, title);
    s += head;
    s += "<g shape-rendering=\"crispEdges\">\n";
    for (int r = 0; r < PLAT_ROWS; r++) {
        for (int c = 0; c < PLAT_COLS;) {
            int bg = (cells[r * PLAT_COLS + c] >> 12) & 7;
            int end = c;
            while (end < PLAT_COLS && ((cells[r * PLAT_COLS + end] >> 12) & 7) == bg)
                end++;
            append_rect(&s, c * CELL_W, r * CELL_H, (end - c) * CELL_W, CELL_H, palette[bg]);
            c = end;
        }
    }
    s += "</g>\n<g>\n";
    for (int r = 0; r < PLAT_ROWS; r++) {
        for (int c = 0; c < PLAT_COLS;) {
            const uint16_t *row = cells + r * PLAT_COLS;
            int fg = (row[c] >> 8) & 15;
            int end = c;
            while (end < PLAT_COLS && ((row[end] >> 8) & 15) == fg)
                end++;
            int last = end; // blanks at the end of a run draw nothing
            while (last > c && cp437_to_unicode[row[last - 1] & 0xFF] == ' ')
                last--;
            if (last > c) {
                // Each text keeps its own blanks: Chromium does not take xml:space from
                // an enclosing group, and collapsed blanks squeeze the run out of line.
                char buf[200];
                fmt_snprintf(buf, sizeof buf,
                             "<text xml:space=\"preserve\" x=\"%d\" y=\"%d\" textLength=\"%d\" "
                             "lengthAdjust=\"spacingAndGlyphs\" fill=\"%s\">",
                             c * CELL_W, r * CELL_H + BASELINE, (last - c) * CELL_W, palette[fg]);
                s += buf;
                for (int k = c; k < last; k++)
                    xml_char(&s, cp437_to_unicode[row[k] & 0xFF]);
                s += "</text>\n";
            }
            c = end;
        }
    }
    s += "</g>\n";
    if (fake_cursor_start <= fake_cursor_end && fake_cursor_end < 16 && fake_cursor_row >= 0 &&
        fake_cursor_row < PLAT_ROWS && fake_cursor_col >= 0 && fake_cursor_col < PLAT_COLS) {
        int fg = (cells[fake_cursor_row * PLAT_COLS + fake_cursor_col] >> 8) & 15;
        append_rect(&s, fake_cursor_col * CELL_W, fake_cursor_row * CELL_H + CELL_H - 3, CELL_W, 2,
                    palette[fg]);
    }
    s += "</svg>\n";
    return s;
}

// ==== One scenario in its own process ====

static const Scenario *current; // the scenario this child runs
static size_t next_stage;       // index of the stage typed at the next wait
static int result_fd;           // where the child sends its picture

static void
on_wait()
{
    if (next_stage < current->stages.size()) {
        for (uint16_t k : current->stages[next_stage])
            fake_type(k);
        next_stage++;
        fake_set_idle_hook(on_wait);
        return;
    }
    std::string svg = page_svg(plat_screen, current->title);
    const char *p = svg.data();
    size_t left = svg.size();
    while (left > 0) {
        ssize_t n = write(result_fd, p, left);
        if (n <= 0) _exit(3);
        p += n;
        left -= static_cast<size_t>(n);
    }
    _exit(0);
}

// The example batch file of the documentation, copied into the scenario's directory.
static void
copy_sample(const char *name)
{
    FILE *in = std::fopen(ZORVIK_SOURCE_DIR "/docs/examples/SHIFT1.DAT", "rb");
    FILE *out = std::fopen(name, "wb");
    if (in == nullptr || out == nullptr) _exit(4);
    int c;
    while ((c = std::getc(in)) != EOF)
        std::putc(c, out);
    std::fclose(in);
    if (std::fclose(out) != 0) _exit(4);
}

// Runs one scenario in a child and hands back its picture; -1 when it failed.
static int
capture(const Scenario *sc, std::string *svg_out)
{
    int fds[2];
    char dir[] = "/tmp/zorvik_screens_XXXXXX";
    if (mkdtemp(dir) == nullptr) return -1;
    if (pipe(fds) != 0) return -1;
    std::fflush(nullptr);
    pid_t pid = fork();
    if (pid < 0) return -1;
    if (pid == 0) {
        close(fds[0]);
        if (chdir(dir) != 0) _exit(5);
        copy_sample("SHIFT1.DAT");
        current = sc;
        next_stage = 0;
        result_fd = fds[1];
        fake_reset();
        simulate_set_seed_source(fixed_seed);
        fake_set_idle_hook(on_wait);
        program_main();
    }
    close(fds[1]);
    svg_out->clear();
    char buf[4096];
    ssize_t n;
    while ((n = read(fds[0], buf, sizeof buf)) > 0)
        svg_out->append(buf, static_cast<size_t>(n));
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    // The child's directory holds the sample and whatever the program wrote.
    std::string rm = std::string("rm -rf '") + dir + "'";
    if (std::system(rm.c_str()) != 0) return -1;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 && !svg_out->empty() ? 0 : -1;
}

// 0 when every <text> element of svg carries xml:space="preserve", so that a browser
// shows its runs of blanks; -1 otherwise.
static int
texts_keep_blanks(const std::string &svg)
{
    for (size_t at = svg.find("<text"); at != std::string::npos; at = svg.find("<text", at + 1)) {
        size_t end = svg.find('>', at);
        if (end == std::string::npos) return -1;
        if (svg.substr(at, end - at).find(" xml:space=\"preserve\"") == std::string::npos)
            return -1;
    }
    return 0;
}

static std::string
read_all(const char *path)
{
    std::string s;
    FILE *f = std::fopen(path, "rb");
    if (f == nullptr) return s;
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0)
        s.append(buf, n);
    std::fclose(f);
    return s;
}

int
main(int argc, char **argv)
{
    bool check = argc == 3 && std::strcmp(argv[1], "--check") == 0;
    if (!(argc == 2 || check)) {
        std::fprintf(stderr, "usage: zorvik_screens [--check] DIR\n");
        return 2;
    }
    const char *dir = argv[argc - 1];
    int status = 0;
    for (const Scenario &sc : scenarios()) {
        std::string svg;
        if (capture(&sc, &svg) != 0) {
            std::fprintf(stderr, "%s: the scripted run did not reach its picture\n", sc.file);
            status = 1;
            continue;
        }
        std::string path = std::string(dir) + "/" + sc.file;
        if (check) {
            std::string have = read_all(path.c_str());
            if (texts_keep_blanks(have) != 0) {
                std::fprintf(stderr, "%s: a text without xml:space=\"preserve\" loses its blanks\n",
                             path.c_str());
                status = 1;
            }
            if (have != svg) {
                std::fprintf(stderr,
                             "%s differs from what the program draws now: run make screens\n",
                             path.c_str());
                status = 1;
            }
            continue;
        }
        FILE *f = std::fopen(path.c_str(), "wb");
        if (f == nullptr || std::fwrite(svg.data(), 1, svg.size(), f) != svg.size()) {
            std::fprintf(stderr, "%s: cannot write\n", path.c_str());
            status = 1;
        }
        if (f != nullptr) std::fclose(f);
    }
    return status;
}
