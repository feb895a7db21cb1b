// Any text in either mode, into a window of any size and place on the screen: nothing
// is written outside the window, the hardware cursor comes back, the text cursor stays
// within its one-past bounds, and destroying the window gives the old screen back.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "tests/fake_platform.h"
#include "tui/shadow.h"
#include "tui/win.h"

extern "C" int
LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 6) return 0;
    fake_reset();
    while (win_top != nullptr)
        win_destroy(win_top);
    for (int i = 0; i < PLAT_ROWS * PLAT_COLS; i++)
        plat_screen[i] = static_cast<uint16_t>(0x0700 | (i % 251));
    win_set_shadow(data[5] & 1, 8, 0, 0);

    int border = data[4] % 3;
    int e = border ? 2 : 0;
    int rows = 1 + data[0] % (25 - e);
    int cols = 1 + data[1] % (80 - e);
    int row = data[2] % (25 - rows - e + 1);
    int col = data[3] % (80 - cols - e + 1);
    int mode = data[5] & 2;

    static uint16_t before[PLAT_ROWS * PLAT_COLS];
    std::memcpy(before, plat_screen, sizeof before);
    Window *w = win_open(row, col, rows, cols, 1, 7, border, 1, 7, "T", 1, 7, "", 1, 7);
    if (w == nullptr) std::abort();
    static uint16_t opened[PLAT_ROWS * PLAT_COLS];
    std::memcpy(opened, plat_screen, sizeof opened);

    // The text: at most 449 characters per call, NUL ends it.
    char text[450];
    size_t n = size - 6 < 449 ? size - 6 : 449;
    std::memcpy(text, data + 6, n);
    text[n] = '\0';
    fake_cursor_row = 3;
    fake_cursor_col = 7;
    win_printf(w, mode, "%s", text);
    win_printf(w, mode, "%s", text);

    if (fake_cursor_row != 3 || fake_cursor_col != 7) std::abort();
    if (w->cur_row < 0 || w->cur_row > rows || w->cur_col < 0 || w->cur_col > cols) std::abort();
    int b = border ? 1 : 0;
    for (int r = 0; r < PLAT_ROWS; r++)
        for (int c = 0; c < PLAT_COLS; c++) {
            bool inside = r >= row + b && r < row + b + rows && c >= col + b && c < col + b + cols;
            if (!inside && plat_screen[r * PLAT_COLS + c] != opened[r * PLAT_COLS + c])
                std::abort();
        }
    win_destroy(w);
    if (std::memcmp(before, plat_screen, sizeof before) != 0) std::abort();
    return 0;
}
