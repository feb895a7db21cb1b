#include "worksheet/sheet.h"

#include <algorithm>

#include <gtest/gtest.h>

#include "state/run_state.h"
#include "tests/fake_platform.h"
#include "tui/scr.h"
#include "worksheet/image.h"

// The picture paints every field's cells bright white on black and nothing else so: each
// place in the table must cover exactly one such run, and together they cover them all.
TEST(Sheet, FieldPlacesAreThePicturesFieldCells)
{
    static Cell picture[SCREEN_CELLS];
    ASSERT_EQ(scr_unpack(picture, ws_image_data), 0);
    constexpr int FIELD_ATTR = 0x0F;
    bool in_table[SCREEN_CELLS] = {};
    for (int i = 0; i < WS_FIELD_COUNT; i++) {
        SCOPED_TRACE(testing::Message() << "field " << i);
        const FieldPlace &f = ws_fields[i];
        const int first = f.row * 80 + f.col;
        for (int k = 0; k < f.width; k++) {
            EXPECT_EQ(picture[first + k] >> 8, FIELD_ATTR) << "cell " << k;
            in_table[first + k] = true;
        }
        EXPECT_NE(picture[first - 1] >> 8, FIELD_ATTR) << "the field starts earlier";
        EXPECT_NE(picture[first + f.width] >> 8, FIELD_ATTR) << "the field goes on";
    }
    for (int c = 0; c < SCREEN_CELLS; c++) {
        if (picture[c] >> 8 == FIELD_ATTR) {
            EXPECT_TRUE(in_table[c]) << "row " << c / 80 << ", column " << c % 80;
        }
    }
}

// Blanking a field touches its cells only, keeps their attribute and leaves the cursor on
// its first cell.
TEST(Sheet, ClearFieldBlanksItsCellsOnly)
{
    fake_reset();
    for (int c = 0; c < SCREEN_CELLS; c++)
        plat_screen[c] = static_cast<Cell>(0x1700 | ('a' + c % 26));
    static Cell before[SCREEN_CELLS];
    std::copy(plat_screen, plat_screen + SCREEN_CELLS, before);
    ws_clear_field(WS_SIM_BOUND);
    const FieldPlace &f = ws_fields[WS_SIM_BOUND];
    const int first = f.row * 80 + f.col;
    for (int c = 0; c < SCREEN_CELLS; c++) {
        bool inside = c >= first && c < first + f.width;
        ASSERT_EQ(plat_screen[c], inside ? 0x1700 | ' ' : before[c]) << "cell " << c;
    }
    int row, col;
    cursor_get(&row, &col);
    EXPECT_EQ(row, f.row);
    EXPECT_EQ(col, f.col);
}
