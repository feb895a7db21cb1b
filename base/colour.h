#pragma once
// The sixteen PC text colours, as a cell's attribute carries them: foreground in the low
// nibble, background in the high one.

constexpr int CLR_BLACK = 0;
constexpr int CLR_BLUE = 1;
constexpr int CLR_GREEN = 2;
constexpr int CLR_CYAN = 3;
constexpr int CLR_RED = 4;
constexpr int CLR_MAGENTA = 5;
constexpr int CLR_BROWN = 6;
constexpr int CLR_LIGHT_GREY = 7;
constexpr int CLR_DARK_GREY = 8;
constexpr int CLR_LIGHT_BLUE = 9;
constexpr int CLR_LIGHT_GREEN = 10;
constexpr int CLR_LIGHT_CYAN = 11;
constexpr int CLR_LIGHT_RED = 12;
constexpr int CLR_LIGHT_MAGENTA = 13;
constexpr int CLR_YELLOW = 14;
constexpr int CLR_WHITE = 15;
