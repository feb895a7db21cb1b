#include "worksheet/image.h"

// Control words of a coded image; every other word is a cell as it stands.
static constexpr uint16_t IMAGE_MARKER = 0x1BFF; // first and last word
static constexpr uint16_t IMAGE_RUN = 0x001B;    // followed by a cell and a signed count
static constexpr uint16_t IMAGE_ESC = 0xFFFF;    // stands for the cell 0x001B

int
scr_unpack(Cell *dst, const uint16_t *src)
{
    if (*src++ != IMAGE_MARKER) return -1;
    for (;;) {
        uint16_t w = *src++;
        if (w == IMAGE_RUN) {
            Cell c = *src++;
            int count = static_cast<int16_t>(*src++);
            for (int i = 0; i < count; i++)
                *dst++ = c;
        } else if (w == IMAGE_MARKER) {
            return 0;
        } else if (w == IMAGE_ESC) {
            *dst++ = IMAGE_RUN;
        } else {
            *dst++ = w;
        }
    }
}
