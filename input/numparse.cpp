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
    *end_out = i;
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
