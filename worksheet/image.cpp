// Placeholder until the picture lands.
#include "worksheet/image.h"

const uint16_t ws_image_data[] = {0};
const int ws_image_words = 1;

int
scr_unpack(Cell *dst, const uint16_t *src)
{
    return -1;
}
