// Any key sequence in a pick-list of any size: the result is an index, -1 or -2, and the
// screen under the list comes back exactly.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "tests/fake_platform.h"
#include "base/keys.h"
#include "tui/menu.h"
#include "tui/shadow.h"
#include "tui/win.h"

static const uint16_t key_pool[] = {
    KEY_CODE_UP,   KEY_CODE_DOWN, KEY_CODE_PGUP, KEY_CODE_PGDN, KEY_CODE_HOME, KEY_CODE_END,
    KEY_CODE_LEFT, 0x3920,        0x1E61,        0x3062,        0x1372,        0x0000,
    0x3B00,        0x2D78,        0x0231,        0x28E1,
};

extern "C" int
LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 3) return 0;
    fake_reset();
    win_set_shadow(data[2] & 1, 8, 0, 0);
    // Neighbouring cells get different characters, so a strip put back one column off fails the
    // comparison at the end.
    for (int i = 0; i < PLAT_ROWS * PLAT_COLS; i++)
        plat_screen[i] = static_cast<uint16_t>(0x1700 | (i % 253));
    static uint16_t before[PLAT_ROWS * PLAT_COLS];
    std::memcpy(before, plat_screen, sizeof before);

    static const char *const names[] = {"RUN1", "RUN2", "ALPHA", "BETA", "r5", "SAMPLE", "x",
                                        "ZED",  "run9", "Q",     "MMMM", "b2", "RUN3",   "T1",
                                        "T2",   "T3",   "U",     "V",    "W",  "Y"};
    // n is 1 to 20, the size of names, and v is 1 to the smaller of n and 10: a first byte of 4
    // gives n = 5 and v up to 5, while 19 gives n = 20 and v up to 10.
    int n = 1 + data[0] % 20;
    int v = 1 + data[1] % (n < 10 ? n : 10);
    for (size_t i = 3; i < size && i < 200; i++)
        fake_type(key_pool[data[i] % (sizeof key_pool / sizeof key_pool[0])]);
    // Ends a list that the random keys left open; without it the script could run out and
    // plat_idle would abort. Keys left after an early choice are cleared by the next fake_reset.
    fake_type(KEY_CODE_ESC);
    int got = menu_pick(7, 8, names, n, v, 0, 7, -2, "FileNames", 0, nullptr);
    if (got < -2 || got >= n) std::abort();
    if (std::memcmp(before, plat_screen, sizeof before) != 0) std::abort();
    return 0;
}
