/*
 * Pins the printf-like formatters: e and g conversions print an exponent of at least three digits,
 * while other conversions come out as the library prints them. A table drives the floating-point
 * cases; separate tests cover mixed arguments, truncation into a small buffer and output to a
 * stream.
 */
#include "base/fmt.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <gtest/gtest.h>

struct OneDouble {
    const char *fmt;
    double v;
    const char *want;
};
static const OneDouble double_cases[] = {
    {"%9.7g", 0.00001, "   1e-005"},         // recorded form of a small value
    {"%9.7g", 123456789.0, "1.234568e+008"}, // wider than its field
    {"%9.7g", 1234567.8, "  1234568"},
    {"%9.7g", 12.5, "     12.5"},
    {"%9.7g", 3.0, "        3"},
    {"%g", 1e100, "1e+100"}, // already three digits
    {"%G", 1e-10, "1E-010"},
    {"%e", 1.0, "1.000000e+000"},
    {"%-14.3e|", 1.5, "1.500e+000    |"},
    {"%012.3e", -1.5, "-01.500e+000"}, // zeros go after the sign
    {"%+.2e", 12345.0, "+1.23e+004"},
    {"%9.7g", INFINITY, "      inf"},
    {"%5.2lf", 1.6667, " 1.67"}, // f conversions are the library's own
    {"%6.3lf", 1.0461967, " 1.046"},
    {"%10.3lf", -50.0, "   -50.000"},
};

TEST(FmtSnprintf, DoubleConversions)
{
    for (const OneDouble &c : double_cases) {
        SCOPED_TRACE(testing::Message() << c.fmt << " " << c.v);
        char buf[64];
        int n = fmt_snprintf(buf, sizeof buf, c.fmt, c.v);
        EXPECT_STREQ(buf, c.want);
        // The length is checked apart from the text because the extra exponent digit changes it:
        // 1e-10 with %G counts 6 characters, not 5.
        EXPECT_EQ(n, static_cast<int>(std::strlen(c.want)));
    }
}

TEST(FmtSnprintf, OtherConversionsAsTheLibraryPrintsThem)
{
    char buf[128];
    fmt_snprintf(buf, sizeof buf, "%4d|%-5d|%05d|%ld|%zu|%lld|%x|%s|%8s|%-3s|%.2s|%c|%%", 10, 7,
                 -42, 123456789L, static_cast<size_t>(42), -5LL, 255u, "abc", "<<none>>", "a",
                 "xyz", 'Z');
    EXPECT_STREQ(buf, "  10|7    |-0042|123456789|42|-5|ff|abc|<<none>>|a  |xy|Z|%");
}

TEST(FmtSnprintf, TruncatesButCountsTheWholeText)
{
    char buf[5];
    // The count is 9 + 5 + 9 = 23, though the five-byte buffer keeps four characters and the
    // terminator.
    EXPECT_EQ(fmt_snprintf(buf, sizeof buf, "%s and %9.7g", "123456789", 1e-5), 23);
    EXPECT_STREQ(buf, "1234");
}

TEST(FmtFprintf, WritesLongTextWhole)
{
    FILE *f = std::tmpfile();
    ASSERT_NE(f, nullptr);
    std::string big(3000, 'x');
    // After the 3000 letters come the bar, nine characters of number and the newline: 11 more.
    EXPECT_EQ(fmt_fprintf(f, "%s|%9.7g\n", big.c_str(), 0.00001), 3000 + 11);
    std::rewind(f);
    char back[4000] = {};
    size_t n = std::fread(back, 1, sizeof back - 1, f);
    std::fclose(f);
    EXPECT_EQ(std::string(back, n), big + "|   1e-005\n");
}
