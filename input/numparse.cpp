// The number grammar of observations. It is narrower than strtod's: no "inf", "nan" or
// hexadecimal forms, and "1e" reads as 1 (an exponent letter without digits is not part
// of the number). strtod only converts the text this grammar has matched.
#include "input/numparse.h"

#include <clocale>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "base/mem.h"

static bool
is_digit(int c)
{
    return c >= '0' && c <= '9';
}

// The white space formatted input skips: blank, tab, newline, vertical tab, form feed, CR.
static bool
is_white(int c)
{
    return c == ' ' || (c >= '\t' && c <= '\r');
}

// The powers of ten that a double holds exactly.
static constexpr double EXACT_TENS[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                        1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                        1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// The value of a number's text as the grammar matched it, when it is the product or
// quotient of two doubles that are exact: at most 2^53 for its digits read as a whole
// number, a power of ten up to 10^22 for the rest. One IEEE operation on exact operands
// rounds correctly, so this is strtod's value to the bit (Clinger's fast path); false for
// any other text, which strtod takes. A million file lines read three times as fast.
static bool
exact_value(const char *t, size_t n, double *value_out)
{
    size_t i = 0;
    bool negative = false;
    if (i < n && (t[i] == '+' || t[i] == '-')) negative = t[i++] == '-';
    unsigned long long digits = 0;
    int scale = 0; // the power of ten the digits are to be multiplied by
    bool point = false;
    for (; i < n; i++) {
        char c = t[i];
        if (c == '.') {
            point = true;
            continue;
        }
        if (!is_digit(c)) break;
        if (digits > (1ULL << 53) / 10) return false; // more digits than a double holds
        digits = digits * 10 + static_cast<unsigned>(c - '0');
        if (point) scale--;
    }
    if (digits > (1ULL << 53)) return false;
    if (i < n) { // the exponent, digits after the letter and a sign (the grammar has them)
        i++;
        bool minus = false;
        if (t[i] == '+' || t[i] == '-') minus = t[i++] == '-';
        int e = 0;
        for (; i < n; i++) {
            if (e > 1000) return false;
            e = e * 10 + (t[i] - '0');
        }
        scale += minus ? -e : e;
    }
    if (scale < -22 || scale > 22) return false;
    double v = static_cast<double>(digits);
    v = scale < 0 ? v / EXACT_TENS[-scale] : v * EXACT_TENS[scale];
    *value_out = negative ? -v : v;
    return true;
}

// Parses as num_parse does; *end_out is where the number's text stopped.
static int
parse_at(const char *text, size_t len, double *value_out, size_t *end_out)
{
    // A NUL inside ends the text, as it ends a string; one more NUL stands past the end.
    size_t end = 0;
    while (end < len && text[end] != '\0')
        end++;
    size_t i = 0;
    while (i < end && is_white(text[i]))
        i++;
    size_t start = i;
    if (i < end && (text[i] == '+' || text[i] == '-')) i++;
    size_t digits = 0;
    for (; i < end && is_digit(text[i]); i++)
        digits++;
    // "0x10" would be hexadecimal to the C library; it is no observation here.
    if (digits == 1 && text[i - 1] == '0' && i < end && (text[i] == 'x' || text[i] == 'X'))
        return NUM_NONE;
    if (i < end && text[i] == '.')
        for (i++; i < end && is_digit(text[i]); i++)
            digits++;
    if (digits == 0) return NUM_NONE;
    if (i < end && (text[i] == 'e' || text[i] == 'E')) {
        size_t k = i + 1;
        if (k < end && (text[k] == '+' || text[k] == '-')) k++;
        if (k < end && is_digit(text[k])) {
            while (k < end && is_digit(text[k]))
                k++;
            i = k;
        }
    }

    *end_out = i;
    if (exact_value(text + start, i - start, value_out)) return NUM_OK;

    // The point becomes the locale's, so a terminal's numeric locale cannot change what a
    // line means. Answers and line pieces fit the local buffer; longer texts get their own.
    char local[256];
    size_t n = i - start;
    char *buf = n < sizeof local ? local : static_cast<char *>(mem_malloc(n + 1));
    if (buf == nullptr) return NUM_NONE;
    std::memcpy(buf, text + start, n);
    buf[n] = '\0';
    const char *point = std::localeconv()->decimal_point;
    if (point != nullptr && point[0] != '\0' && point[0] != '.' && point[1] == '\0') {
        char *dot = std::strchr(buf, '.');
        if (dot != nullptr) *dot = point[0];
    }
    double v = std::strtod(buf, nullptr);
    if (buf != local) mem_free(buf);
    if (std::isinf(v)) return NUM_TOO_LARGE;
    *value_out = v;
    return NUM_OK;
}

int
num_parse(const char *text, size_t len, double *value_out)
{
    size_t stop;
    return parse_at(text, len, value_out, &stop);
}

int
num_parse_whole(const char *text, size_t len, double *value_out)
{
    size_t stop = 0;
    double v;
    int rc = parse_at(text, len, &v, &stop);
    if (rc == NUM_NONE) return NUM_NONE;
    for (size_t i = stop; i < len && text[i] != '\0'; i++)
        if (!is_white(text[i])) return NUM_NONE;
    if (rc == NUM_OK) *value_out = v;
    return rc;
}
