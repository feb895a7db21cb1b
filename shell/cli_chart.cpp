/*
 * Checks the chart options' texts, stores their values in a CliOptions and words the errors.
 * cli_chart_values reads the set through cli_tests_parse, then mean and sigma as a pair, and stops
 * at the first error. cli_bound_check compares fields of the options, so those must be filled
 * before it is called.
 */
#include "shell/cli_chart.h"

#include <cmath>
#include <cstring>
#include <strings.h>

#include "base/fmt.h"
#include "input/numparse.h"

const char *const cli_chart_names[3] = {"--tests", "--mean", "--sigma"};

int
cli_tests_parse(const char *text, uint16_t *tests_out)
{
    uint16_t tests = 0;
    const char *p = text;
    for (;;) {
        const char *stop = p + std::strcspn(p, ",");
        // Blanks around an item, as a user types "1, 2", are no part of it.
        const char *end = stop;
        while (p < end && *p == ' ')
            p++;
        while (end > p && end[-1] == ' ')
            end--;
        const size_t len = static_cast<size_t>(end - p);
        // Test k sets bit k - 1, so "1,2,5,6" gives 0x33; a repeated item changes nothing.
        if (len == 1 && p[0] >= '1' && p[0] <= '8')
            tests |= static_cast<uint16_t>(1u << (p[0] - '1'));
        else if (len == 2 && strncasecmp(p, "mr", 2) == 0)
            tests |= CHART_MR_BIT;
        else if (len == 3 && strncasecmp(p, "all", 3) == 0)
            tests |= CHART_SET_EIGHT;
        else
            return -1;
        // Tested after the item, so "1," goes round once more and fails on the empty item.
        if (*stop == '\0') break;
        p = stop + 1;
    }
    *tests_out = tests;
    return 0;
}

int
cli_chart_values(const char *const text[3], CliOptions *opt, char *why, size_t size)
{
    opt->with_tests = text[0] != nullptr;
    if (text[0] != nullptr && cli_tests_parse(text[0], &opt->tests) != 0) {
        fmt_snprintf(why, size,
                     "--tests '%.60s' is not a comma list of 1 to 8, mr and all (such as "
                     "1,2,5,6 or all,mr)",
                     text[0]);
        return -1;
    }
    // True when exactly one of the two is given.
    if ((text[1] == nullptr) != (text[2] == nullptr)) {
        fmt_snprintf(why, size, "--mean and --sigma go together: the chart needs both");
        return -1;
    }
    if (text[1] == nullptr) return 0;
    double v[2];
    for (int k = 0; k < 2; k++)
        if (num_parse_whole(text[k + 1], std::strlen(text[k + 1]), &v[k]) != NUM_OK) {
            fmt_snprintf(why, size, "%s '%.60s' is not a finite number", cli_chart_names[k + 1],
                         text[k + 1]);
            return -1;
        }
    // The negated comparison rejects a NaN too. The sum keeps mean ± 3 sigma finite: a sigma of
    // 1e308 parses, but three times it overflows.
    if (!(v[1] > 0.0) || !std::isfinite(3.0 * v[1] + std::fabs(v[0]))) {
        fmt_snprintf(why, size, "--sigma '%.60s' is not a positive number the limits can hold",
                     text[2]);
        return -1;
    }
    // Set only once both values have passed, so an error leaves the known fields untouched.
    opt->with_known = 1;
    opt->known_mean = v[0];
    opt->known_sigma = v[1];
    return 0;
}

int
cli_bound_check(const CliOptions *opt, char *why, size_t size)
{
    // A bound equal to the limit passes.
    if (!opt->with_lower_bound || !opt->with_usl || !(opt->lower_bound > opt->usl)) return 0;
    fmt_snprintf(why, size,
                 "--lower-bound %.6g lies above --usl %.6g: no value could meet both",
                 opt->lower_bound, opt->usl);
    return -1;
}
