/*
 * Checks the number grammar through two entry points: num_parse, which takes a number from the
 * front of a text and ignores what follows, and num_parse_whole, which refuses anything but white
 * space around it. Both tables use the same case type and check the return code first, then the
 * output value.
 */
#include "input/numparse.h"

#include <cstring>
#include <gtest/gtest.h>

namespace {
// The want field counts only with NUM_OK; for the other codes the test expects the output to keep
// its old value.
struct ParseCase {
    const char *text;
    int want_rc;
    double want;
};
} // namespace

// The two ends of the range differ: 1e-400 is accepted as zero, while 1e999 is refused as too
// large. Hexadecimal is refused outright, not read as the 0 before the x.
static const ParseCase parse_cases[] = {
    {"12.5", NUM_OK, 12.5},
    {"  \t12.5 kg", NUM_OK, 12.5},
    {"5q", NUM_OK, 5.0},
    {"1e3", NUM_OK, 1000.0},
    {"1E+3x", NUM_OK, 1000.0},
    {"   1e-005\n", NUM_OK, 1e-5}, // the program's own three-digit exponent
    {"1.234568e+008\n", NUM_OK, 123456800.0},
    {"2.5E-01\r\n", NUM_OK, 0.25},
    {"-.5", NUM_OK, -0.5},
    {"+7.", NUM_OK, 7.0},
    {"1e", NUM_OK, 1.0}, // the letter without digits ends the number
    {"1e+", NUM_OK, 1.0},
    {"1.5.5", NUM_OK, 1.5},
    {"1e-400", NUM_OK, 0.0}, // below the smallest double: zero
    {"-", NUM_NONE, 0},
    {".", NUM_NONE, 0},
    {"+.", NUM_NONE, 0},
    {"e5", NUM_NONE, 0},
    {"", NUM_NONE, 0},
    {"   ", NUM_NONE, 0},
    {"q5", NUM_NONE, 0},
    {"- 5", NUM_NONE, 0},
    {"inf", NUM_NONE, 0},
    {"-infinity", NUM_NONE, 0},
    {"nan", NUM_NONE, 0},
    {"0x10", NUM_NONE, 0},
    {"0X1p3", NUM_NONE, 0},
    {"1e999", NUM_TOO_LARGE, 0},
    {"-1e999", NUM_TOO_LARGE, 0},
};

TEST(NumParse, Grammar)
{
    for (const ParseCase &c : parse_cases) {
        SCOPED_TRACE(c.text);
        // A mark that no case yields, so a write to the output on a refused text shows up.
        double v = -99.0;
        ASSERT_EQ(num_parse(c.text, std::strlen(c.text), &v), c.want_rc);
        EXPECT_EQ(v, c.want_rc == NUM_OK ? c.want : -99.0);
    }
}

TEST(NumParse, StopsAtLengthAndNul)
{
    double v = 0;
    ASSERT_EQ(num_parse("123456", 3, &v), NUM_OK);
    EXPECT_EQ(v, 123.0);
    // The literal is split because "\034" in one piece would be a single octal escape; here the
    // NUL at index 2 ends the number although the length given is 5.
    ASSERT_EQ(num_parse("12\0"
                        "34",
                        5, &v),
              NUM_OK);
    EXPECT_EQ(v, 12.0);
    ASSERT_EQ(num_parse("\0"
                        "5",
                        2, &v),
              NUM_NONE);
    // More digits than the local buffer holds still convert whole.
    std::string digits = "1" + std::string(299, '0');
    // A 1 and 299 zeros, 300 characters in all, make exactly 1e299.
    ASSERT_EQ(num_parse(digits.c_str(), digits.size(), &v), NUM_OK);
    EXPECT_EQ(v, 1e299);
}

// A cell or an option's value: the same grammar, with nothing but white space around it.
TEST(NumParse, WholeText)
{
    // "1e" gives 1 in num_parse but is refused here, since the e is left over. "1e999 x" is
    // NUM_NONE and not NUM_TOO_LARGE: the trailing text decides before the size does.
    const ParseCase cases[] = {
        {"12.5", NUM_OK, 12.5},   {" -3e2\t", NUM_OK, -300.0}, {"7.\r\n", NUM_OK, 7.0},
        {"12.5 kg", NUM_NONE, 0}, {"5q", NUM_NONE, 0},         {"1e", NUM_NONE, 0},
        {"1.5.5", NUM_NONE, 0},   {"1,5", NUM_NONE, 0},        {"", NUM_NONE, 0},
        {"inf", NUM_NONE, 0},     {"0x10", NUM_NONE, 0},       {"1e999", NUM_TOO_LARGE, 0},
        {"1e999 x", NUM_NONE, 0},
    };
    for (const ParseCase &c : cases) {
        SCOPED_TRACE(c.text);
        double v = -99.0;
        ASSERT_EQ(num_parse_whole(c.text, std::strlen(c.text), &v), c.want_rc);
        EXPECT_EQ(v, c.want_rc == NUM_OK ? c.want : -99.0);
    }
}
