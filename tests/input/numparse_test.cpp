#include "input/numparse.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>

namespace {
struct ParseCase {
    const char *text;
    int want_rc;
    double want;
};
} // namespace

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
    ASSERT_EQ(num_parse(digits.c_str(), digits.size(), &v), NUM_OK);
    EXPECT_EQ(v, 1e299);
}

// A cell or an option's value: the same grammar, with nothing but white space around it.
TEST(NumParse, WholeText)
{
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

// Short texts are converted without strtod (an exact product or quotient of two exact
// doubles): each value must still be strtod's to the bit, at the edges of that path (2^53,
// 10^22, a sign on zero) and past them, where strtod takes over; and for many random texts.
TEST(NumParse, EveryValueIsStrtodsToTheBit)
{
    const char *const texts[] = {
        "9007199254740992",    "9007199254740993",     "90071992547409921", "0.9007199254740993",
        "1e22",                "1e23",                 "4.35e-22",          "4.35e-23",
        "123456789012345e-22", "1234567890123456e7",   "-0",                "-0.000",
        "0.1",                 "0.3",                  "50.02717",          "49.9",
        "1.7976931348623157e308", "2.2250738585072014e-308", "4.9e-324",   "000000000000000000001.5",
        "1.000000000000000000000000001", "99999999999999999999", "3.141592653589793238", "1e-5",
        "+12.5e+3",            "7.e1",                 ".5e-1",            "1E0",
    };
    auto same = [](const char *t) {
        double v = -1.0, w = std::strtod(t, nullptr);
        ASSERT_EQ(num_parse(t, std::strlen(t), &v), NUM_OK) << t;
        EXPECT_EQ(std::memcmp(&v, &w, sizeof v), 0) << t << ": " << v << " for " << w;
    };
    for (const char *t : texts)
        same(t);
    unsigned long long s = 88172645463325252ULL;
    char buf[64];
    for (int k = 0; k < 200000; k++) {
        s ^= s << 13, s ^= s >> 7, s ^= s << 17;
        // 1 to 19 digits (leading zeros too), a point somewhere or nowhere, an exponent.
        int digits = 1 + static_cast<int>(s % 19), point = static_cast<int>((s >> 8) % 21);
        int exp = static_cast<int>((s >> 16) % 61) - 30;
        unsigned long long m = s >> 20, room = 1;
        for (int d = 0; d < digits && d < 18; d++)
            room *= 10;
        int len = std::snprintf(buf, sizeof buf, "%s%0*llu", (s >> 60) & 1 ? "-" : "", digits,
                                digits < 19 ? m % room : m);
        if (point < len && buf[point] >= '0' && buf[point] <= '9') {
            std::memmove(buf + point + 1, buf + point, static_cast<size_t>(len - point + 1));
            buf[point] = '.';
        }
        if ((s >> 40) & 1) std::snprintf(buf + std::strlen(buf), 16, "e%d", exp);
        same(buf);
    }
}
