// The command line, read with getopt_long. Its messages name the program "zorvik"
// whatever argv[0] is, so that they read the same from every install.
#include "shell/cli.h"

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <getopt.h>
#include <strings.h>

#include "input/numparse.h"
#include "shell/cli_chart.h"
#include "input/dir.h"
#include "base/fmt.h"
#include "base/mem.h"
#include "base/name.h"

// Nothing ties this text to long_options or to the switch in cli_parse, so a new option has to be
// added in all three. It is written with fputs, so a percent sign would need no doubling.
static const char usage_text[] =
    "Usage: zorvik [NAME]\n"
    "       zorvik --report FILE.dat... [--output FILE] [--histogram] [--alpha A]\n"
    "                [--details] [--lsl X] [--usl Y] [--target T]\n"
    "                [--column N|NAME] [--label N|NAME] [--decimal-comma]\n"
    "                [--format F] [--lower-bound B] [--tests LIST]\n"
    "                [--mean M --sigma S]\n"
    "                [--subgroup N|NAME] [--within W] [--chart r|s] [--confidence C]\n"
    "Process-capability training tool: Cp, Cpk and Cpm, a lower confidence bound on Cpm\n"
    "and its Monte-Carlo check, and the analysis of a sample, on an 80x25 text screen.\n"
    "\n"
    "  NAME                after the title, replay the batch file NAME.dat of the\n"
    "                      current directory, then go on to the main menu\n"
    "  -r, --report FILE   write the sample statistics report of batch file FILE\n"
    "                      without the screen; more files may follow; - is\n"
    "                      standard input\n"
    "  -o, --output FILE   write the reports to FILE instead (-: standard output)\n"
    "      --histogram     put the listing, figures and histogram before each report\n"
    "      --alpha A       add the lower bound section for alpha level A (such as 0.05)\n"
    "      --details       add the further figures F2 shows, as name = value lines\n"
    "      --lsl X         lower specification limit X; only --lsl or only --usl:\n"
    "                      a one-sided specification (0 and 100 with neither)\n"
    "      --usl Y         upper specification limit Y\n"
    "      --target T      target value T (default: midway between the limits;\n"
    "                      none with one limit; 50 with neither); a limit or\n"
    "                      target adds the within and overall capability figures\n"
    "                      and the control chart's tests to each report, as do\n"
    "                      --tests, --mean/--sigma and --lower-bound (with the\n"
    "                      limits 0 and 100 when none is given)\n"
    "      --lower-bound B a natural boundary B (0 for flatness, roundness,\n"
    "                      runout): nothing is expected below it; without\n"
    "                      --lsl no PPL, Cpk = CPU, Ppk = PPU; not above --usl\n"
    "      --column N|NAME read column N (from 1), or the column headed NAME (any\n"
    "                      case), of a file of cells separated by commas,\n"
    "                      semicolons, tabs or blanks; a file of two or more\n"
    "                      columns is read only with it\n"
    "      --label N|NAME  name each observation by that column's cell (a part\n"
    "                      number, a date) in the lists of flagged points and\n"
    "                      under the chart; else by its row, from 1\n"
    "      --decimal-comma read every comma in a cell as the decimal point (found\n"
    "                      without it in files of semicolons, tabs or blanks)\n"
    "      --format F      text (the default: the report), json (the figures), csv\n"
    "                      (a row of figures per file) or html (a page per file)\n"
    "      --subgroup N|NAME  the values in subgroups: N (2 to 50) at a time in the\n"
    "                      order read, or a new one wherever the column headed NAME\n"
    "                      changes (with --column); an X-bar chart with R or S\n"
    "      --within W      the within sigma: pooled (the default with subgroups,\n"
    "                      Sp / c4), rbar (R-bar / d2), sbar (S-bar / c4); mr\n"
    "                      (MR-bar / 1.128, the only one for individual values)\n"
    "      --chart r|s     the subgroups' ranges or deviations under the X-bar chart\n"
    "                      (default: ranges up to a most common size of 8)\n"
    "      --confidence C  two-sided intervals at level C on every index, each with\n"
    "                      its degrees of freedom (default 0.95; 0 leaves them out)\n"
    "      --tests LIST    the control chart's tests that count: a comma list of\n"
    "                      1 to 8 and mr (the moving ranges' test), all for 1 to 8\n"
    "                      (default 1); the verdict weighs them by their price, how\n"
    "                      often a stable process of the same n fails them, and\n"
    "                      how far out its furthest point lies; the last --tests\n"
    "                      given counts\n"
    "      --mean M        the chart's centre M and within sigma S known from the\n"
    "      --sigma S       process's history (both): limits M +- 3 S, not the data's\n"
    "  -h, --help          show this help and exit\n"
    "  -V, --version       show the version and exit\n"
    "\n"
    "On the screen: F1 helps at every question and field; F2 shows more figures\n"
    "on the worksheet and the analysis screens (within and overall indices; PgDn:\n"
    "fits for data that are not normal); F3 shows the sample's control chart.\n"
    "\n"
    "Exit status: 0 when done, 1 when a batch file cannot be read or holds no value,\n"
    "2 for a usage error. See zorvik(1).\n";

// The numbers for options without a short letter start at 256, above any character, so they cannot
// be mistaken for 'h' or 'r' or for the 1 that getopt_long returns for an operand.
static constexpr int OPT_HISTOGRAM = 256;
static constexpr int OPT_ALPHA = 257;
// The limits and the target must stay consecutive and in this order: cli_parse uses c - OPT_LSL as
// the index into limit_text and limit_names.
static constexpr int OPT_LSL = 258;
static constexpr int OPT_USL = 259;
static constexpr int OPT_TARGET = 260;
static constexpr int OPT_COLUMN = 261;
static constexpr int OPT_FORMAT = 262;
static constexpr int OPT_DETAILS = 263;
// Consecutive with --mean and --sigma for the same reason: c - OPT_TESTS picks the place in
// chart_text and cli_chart_names.
static constexpr int OPT_TESTS = 264;
static constexpr int OPT_MEAN = 265;
static constexpr int OPT_SIGMA = 266;
static constexpr int OPT_LABEL = 267;
static constexpr int OPT_DECIMAL_COMMA = 268;
// These four must also keep their order, since c - OPT_SUBGROUP is the index into subgroup_text,
// which subgroup_values unpacks by position.
static constexpr int OPT_SUBGROUP = 290; // the subgroups' four, apart from the others' numbers
static constexpr int OPT_WITHIN = 291;
static constexpr int OPT_CHART = 292;
static constexpr int OPT_CONFIDENCE = 293;
static constexpr int OPT_LOWER_BOUND = 280;

// With a null flag pointer getopt_long returns the last member of the row. It also takes an
// unambiguous beginning of a name, such as --hist, so a new option can make a shortening that
// worked before ambiguous. The row of zeros ends the table.
static const struct option long_options[] = {
    {"help", no_argument, nullptr, 'h'},
    {"version", no_argument, nullptr, 'V'},
    {"report", required_argument, nullptr, 'r'},
    {"output", required_argument, nullptr, 'o'},
    {"histogram", no_argument, nullptr, OPT_HISTOGRAM},
    {"alpha", required_argument, nullptr, OPT_ALPHA},
    {"details", no_argument, nullptr, OPT_DETAILS},
    {"lsl", required_argument, nullptr, OPT_LSL},
    {"usl", required_argument, nullptr, OPT_USL},
    {"target", required_argument, nullptr, OPT_TARGET},
    {"column", required_argument, nullptr, OPT_COLUMN},
    {"label", required_argument, nullptr, OPT_LABEL},
    {"decimal-comma", no_argument, nullptr, OPT_DECIMAL_COMMA},
    {"format", required_argument, nullptr, OPT_FORMAT},
    {"tests", required_argument, nullptr, OPT_TESTS},
    {"mean", required_argument, nullptr, OPT_MEAN},
    {"sigma", required_argument, nullptr, OPT_SIGMA},
    {"subgroup", required_argument, nullptr, OPT_SUBGROUP},
    {"within", required_argument, nullptr, OPT_WITHIN},
    {"chart", required_argument, nullptr, OPT_CHART},
    {"confidence", required_argument, nullptr, OPT_CONFIDENCE},
    {"lower-bound", required_argument, nullptr, OPT_LOWER_BOUND},
    {nullptr, 0, nullptr, 0},
};

// Only records the error: it sets CLI_DONE and status 2 and returns, so the caller must free what
// it holds and stop. fmt takes a single %s for what; a message with more parts is first built in a
// buffer and passed with "%s".
static void
usage_error(CliOptions *opt, FILE *err, const char *fmt, const char *what)
{
    std::fputs("zorvik: ", err);
    fmt_fprintf(err, fmt, what);
    std::fputs("\nTry 'zorvik --help' for more information.\n", err);
    opt->action = CLI_DONE;
    opt->status = 2;
}

// The alpha field of the worksheet holds two integer digits and three decimals; a level
// is taken only in that form, so that the report is the one the worksheet would write.
static int
alpha_parse(const char *text, double *alpha_out)
{
    // after is -1 until a point is seen and counts decimals from then on, so a second point falls
    // through to the refusal. "0.05" ends with before 1 and after 2, "5" with before 1 and after
    // -1.
    int before = 0, after = -1;
    for (const char *p = text; *p; p++) {
        if (*p == '.' && after < 0) {
            after = 0;
        } else if (*p >= '0' && *p <= '9') {
            if (after < 0)
                before++;
            else
                after++;
        } else {
            return -1;
        }
    }
    // The sum refuses a text without digits, such as "" or ".". "0.0005" fails for its four
    // decimals and "100" for its three integer digits.
    if (before > 2 || after > 3 || before + (after > 0 ? after : 0) == 0) return -1;
    *alpha_out = std::strtod(text, nullptr);
    return 0;
}

// In the order of OPT_LSL, OPT_USL and OPT_TARGET, and of the arrays in report_values.
static const char *const limit_names[3] = {"--lsl", "--usl", "--target"};

// --column or --label (option) TEXT: a number from 1 into *number_out, or a heading into
// *name_out. Returns -1 after the usage error when it is neither; 0 for no TEXT.
static int
column_parse(CliOptions *opt, FILE *err, const char *option, const char *text, int *number_out,
             const char **name_out)
{
    if (text == nullptr) return 0;
    char why[160];
    // A text made of digits throughout is a number; one other character makes it a heading, so "2"
    // is the second column and "2a" a column headed 2a.
    size_t digits = std::strspn(text, "0123456789");
    if (text[0] != '\0' && text[digits] == '\0') {
        // Nine digits fit an int, so the cast below cannot overflow. A longer number becomes 0 and
        // is refused together with a real 0.
        long n = digits <= 9 ? std::strtol(text, nullptr, 10) : 0;
        if (n < 1) {
            fmt_snprintf(why, sizeof why, "%s '%.60s' is no column: columns count from 1", option,
                         text);
            usage_error(opt, err, "%s", why);
            return -1;
        }
        *number_out = static_cast<int>(n);
    } else if (text[0] == '\0') {
        fmt_snprintf(why, sizeof why, "%s needs a number or a heading", option);
        usage_error(opt, err, "%s", why);
        return -1;
    } else {
        *name_out = text;
    }
    return 0;
}

// The values of --lsl, --usl, --target, --column, --label and --format into *opt. Returns -1 after
// the usage error of the first that is wrong.
static int
report_values(CliOptions *opt, FILE *err, const char *const limit_text[3], const char *column_text,
              const char *label_text, const char *format_text)
{
    char why[160];
    // limits, given and limit_names run in parallel, so k means the same option in each.
    double *limits[3] = {&opt->lsl, &opt->usl, &opt->target};
    int *given[3] = {&opt->with_lsl, &opt->with_usl, &opt->with_target};
    for (int k = 0; k < 3; k++) {
        if (limit_text[k] == nullptr) continue;
        // The flag is set apart from the value because 0 is a valid limit and could not tell
        // "given" from "not given".
        if (num_parse_whole(limit_text[k], std::strlen(limit_text[k]), limits[k]) != NUM_OK) {
            fmt_snprintf(why, sizeof why, "%s '%.60s' is not a finite number", limit_names[k],
                         limit_text[k]);
            usage_error(opt, err, "%s", why);
            return -1;
        }
        *given[k] = 1;
    }
    // The || stops at the first failure, so one command line gives one usage error.
    if (column_parse(opt, err, "--column", column_text, &opt->column, &opt->column_name) != 0 ||
        column_parse(opt, err, "--label", label_text, &opt->label, &opt->label_name) != 0)
        return -1;
    // Text is the format *opt starts with, so the word "text" changes nothing and just has to get
    // past the last comparison.
    if (format_text != nullptr) {
        if (std::strcmp(format_text, "json") == 0) {
            opt->format = CLI_JSON;
        } else if (std::strcmp(format_text, "csv") == 0) {
            opt->format = CLI_CSV;
        } else if (std::strcmp(format_text, "html") == 0) {
            opt->format = CLI_HTML;
        } else if (std::strcmp(format_text, "text") != 0) {
            fmt_snprintf(why, sizeof why, "--format '%.60s' is not text, json, csv or html",
                         format_text);
            usage_error(opt, err, "%s", why);
            return -1;
        }
    }
    return 0;
}

// The values of --subgroup, --within, --chart and --confidence (text[0..3], nullptr where
// not given) into *opt. Returns -1 after the usage error of the first that is wrong.
static int
subgroup_values(CliOptions *opt, FILE *err, const char *const text[4])
{
    char why[200];
    const char *group = text[0], *within = text[1], *chart = text[2], *level = text[3];
    if (group != nullptr) {
        // Anything that reads as a number is a size (2.5 and -3 are mistyped sizes, not
        // headings); only a whole one from 1 to the most is taken.
        char *end = nullptr;
        // strtod leaves end at the terminator only when the whole text is a number. "5" is a size,
        // "Lot" leaves end at its start and is a heading, and so is "nan", which is not finite.
        const double size = std::strtod(group, &end);
        if (group[0] != '\0' && *end == '\0' && std::isfinite(size)) {
            // The check against 1e9 comes before the cast, since converting a double too large for
            // long is undefined. 2.5 differs from its floor and becomes 0, which the next line
            // refuses.
            long n = size == std::floor(size) && std::fabs(size) < 1e9 ? static_cast<long>(size) : 0;
            if (n < 1 || n > CLI_SUBGROUP_MAX) {
                fmt_snprintf(why, sizeof why,
                             "--subgroup '%.60s' is no subgroup size: sizes go from 2 to %d "
                             "(1: individual values)",
                             group, CLI_SUBGROUP_MAX);
                usage_error(opt, err, "%s", why);
                return -1;
            }
            // A size of 1 means individual values and is stored as 0, so grouped below is false
            // and the rules for data without subgroups apply.
            opt->subgroup = n == 1 ? 0 : static_cast<int>(n);
        } else if (group[0] == '\0') {
            usage_error(opt, err, "%s", "--subgroup needs a size or a column heading");
            return -1;
        } else if (opt->column == 0 && opt->column_name == nullptr) {
            // Reads the column settings that report_values stores, so that function must have run
            // first.
            fmt_snprintf(why, sizeof why,
                         "--subgroup '%.60s' names a column: it goes with --column (a file "
                         "of cells)",
                         group);
            usage_error(opt, err, "%s", why);
            return -1;
        } else {
            opt->subgroup_column = group;
        }
    }
    // Worked out after --subgroup is settled, since --within and --chart are judged by it wherever
    // they stood on the command line.
    const bool grouped = opt->subgroup > 0 || opt->subgroup_column != nullptr;
    if (within != nullptr) {
        static const char *const names[4] = {"pooled", "rbar", "sbar", "mr"};
        // Relies on the CLI_WITHIN_ values being consecutive from CLI_WITHIN_POOLED in the order
        // of names, and on none of them being 0, which marks a word that matched nothing.
        for (int k = 0; k < 4; k++)
            if (strcasecmp(within, names[k]) == 0) opt->within = CLI_WITHIN_POOLED + k;
        if (opt->within == 0) {
            fmt_snprintf(why, sizeof why, "--within '%.60s' is not pooled, rbar, sbar or mr",
                         within);
            usage_error(opt, err, "%s", why);
            return -1;
        }
        // Subgroups need an estimate other than mr, and individual values need mr; the comparison
        // is true for both wrong pairings. Subgroups with rbar give true != true and pass, while
        // subgroups with mr give true != false and are refused.
        if (grouped != (opt->within != CLI_WITHIN_MR)) {
            usage_error(opt, err, "%s",
                        grouped ? "--within mr is for individual values: subgroups take "
                                  "pooled, rbar or sbar"
                                : "--within pooled, rbar and sbar go with --subgroup");
            return -1;
        }
    }
    if (chart != nullptr) {
        if (strcasecmp(chart, "r") != 0 && strcasecmp(chart, "s") != 0) {
            fmt_snprintf(why, sizeof why, "--chart '%.60s' is not r or s", chart);
            usage_error(opt, err, "%s", why);
            return -1;
        }
        if (!grouped) {
            usage_error(opt, err, "%s", "--chart goes with --subgroup");
            return -1;
        }
        // The comparisons above leave a single letter in either case, stored in lower case. The
        // cast matters because tolower is undefined for a negative char.
        opt->chart = static_cast<char>(std::tolower(static_cast<unsigned char>(chart[0])));
    }
    if (level != nullptr) {
        double c = 0.0;
        // The range is written as a negation so that a NaN, for which both comparisons are false,
        // would be refused too. 0 is taken and means no intervals; 1 is refused.
        if (num_parse_whole(level, std::strlen(level), &c) != NUM_OK || !(c >= 0.0 && c < 1.0)) {
            fmt_snprintf(why, sizeof why,
                         "--confidence '%.60s' is not a level from 0 up to 1, such as 0.95 "
                         "(0: no intervals)",
                         level);
            usage_error(opt, err, "%s", why);
            return -1;
        }
        opt->confidence = c;
    }
    return 0;
}

// Copies the name without its extension into base_out, which needs room for the base and a
// terminator. The copy comes after the last check, so a refused name leaves base_out untouched.
int
cli_batch_base(const char *name, char *base_out)
{
    size_t n = base_name_len(name);
    for (size_t i = 0; i < n; i++) {
        unsigned char c = static_cast<unsigned char>(name[i]);
        // Refuses control characters, DEL, separators and wildcards. Bytes from 128 up pass, so
        // names with accented letters can be used.
        if (c < 32 || c == 127 || std::strchr("/\\:<>|*?\"", c) != nullptr) return -1;
    }
    // A separator after the cut still makes NAME a path: "dir/run1" is not "dir".
    if (std::strpbrk(name, "/\\") != nullptr || n == 0) return -1;
    // Another extension names another file: "run1.out" would replay run1.dat and then
    // offer to overwrite the very report the user meant to read.
    const char *dot = std::strchr(name, '.');
    // The first dot counts, not the last: "run1" and "run1.DAT" pass, but "a.b.dat" is refused
    // because its tail is ".b.dat".
    if (dot != nullptr && strcasecmp(dot, ".dat") != 0) return -1;
    std::memcpy(base_out, name, n);
    base_out[n] = '\0';
    return 0;
}

// Works in two stages: the loop stores the options' texts, then the values are checked in a fixed
// order, so --subgroup may stand before the --column it needs. On return opt->action is CLI_RUN
// for the screen, CLI_REPORT for reports or CLI_DONE when there is nothing left to do, with the
// exit status in opt->status.
void
cli_parse(int argc, char **argv, CliOptions *opt, FILE *out, FILE *err)
{
    *opt = CliOptions{};
    // The defaults go in before the options are read, so an option that is not given leaves its
    // default in force.
    opt->action = CLI_RUN;
    opt->confidence = CLI_CONFIDENCE;
    opt->tests = CHART_SET_DEFAULT;
    // Files and NAME in the order given, options and operands mixed.
    const char **items = static_cast<const char **>(mem_calloc(argc + 1, sizeof *items));
    // The array has argc + 1 places, which is enough because a file or operand uses up at least
    // one argument.
    if (items == nullptr) {
        usage_error(opt, err, "%s", "out of memory");
        return;
    }
    int n_items = 0, n_operands = 0;
    bool report = false, output_given = false, help = false, version = false;
    const char *alpha_text = nullptr;
    const char *limit_text[3] = {nullptr, nullptr, nullptr}; // --lsl, --usl, --target
    const char *column_text = nullptr, *format_text = nullptr, *label_text = nullptr;
    const char *subgroup_text[4] = {}; // --subgroup, --within, --chart, --confidence
    const char *chart_text[3] = {nullptr, nullptr, nullptr}; // --tests, --mean, --sigma
    const char *bound_text = nullptr; // --lower-bound
    const char *report_only = nullptr; // the first of the options above, for its message
    const char *first_operand = nullptr, *second_operand = nullptr;
    // Holds a short option for the messages; the question mark is overwritten with its letter.
    char shortopt[3] = "-?";

    // Silences getopt's own messages, which would begin with argv[0] instead of the fixed program
    // name.
    opterr = 0;
    optind = 0; // a full restart of getopt, so that the parse can run more than once
    int c;
    // The leading "-" makes getopt_long return operands as 1 in their place instead of moving them
    // to the end; the ":" makes it report a missing argument as ':' and not as '?'.
    while ((c = getopt_long(argc, argv, "-:hVr:o:", long_options, nullptr)) != -1) {
        switch (c) {
        // An operand goes into items as well, because in "--report a.dat b.dat" the second file
        // arrives as an operand. The first two are also kept apart for the use without --report.
        case 1: // an operand, in its place among the options
            items[n_items++] = optarg;
            if (n_operands == 0) first_operand = optarg;
            if (n_operands == 1) second_operand = optarg;
            n_operands++;
            break;
        case 'h':
            help = true;
            break;
        case 'V':
            version = true;
            break;
        case 'r':
            report = true;
            items[n_items++] = optarg;
            break;
        case 'o':
            output_given = true;
            // "-" is stored as nullptr, the same as no --output at all, so output_given is what
            // remembers that the option was there.
            opt->output = std::strcmp(optarg, "-") == 0 ? nullptr : optarg;
            break;
        case OPT_HISTOGRAM:
            opt->histogram = 1;
            break;
        case OPT_ALPHA:
            alpha_text = optarg;
            break;
        case OPT_DETAILS:
            opt->details = 1;
            break;
        case OPT_LSL:
        case OPT_USL:
        case OPT_TARGET:
            // A repeated option overwrites the earlier text, so the last one counts, while
            // report_only keeps the first option seen for its message.
            limit_text[c - OPT_LSL] = optarg;
            if (report_only == nullptr) report_only = limit_names[c - OPT_LSL];
            break;
        case OPT_COLUMN:
            column_text = optarg;
            if (report_only == nullptr) report_only = "--column";
            break;
        case OPT_LABEL:
            label_text = optarg;
            if (report_only == nullptr) report_only = "--label";
            break;
        case OPT_DECIMAL_COMMA:
            opt->decimal_comma = 1;
            if (report_only == nullptr) report_only = "--decimal-comma";
            break;
        case OPT_FORMAT:
            format_text = optarg;
            if (report_only == nullptr) report_only = "--format";
            break;
        case OPT_TESTS:
        case OPT_MEAN:
        case OPT_SIGMA:
            chart_text[c - OPT_TESTS] = optarg;
            if (report_only == nullptr) report_only = cli_chart_names[c - OPT_TESTS];
            break;
        case OPT_SUBGROUP:
        case OPT_WITHIN:
        case OPT_CHART:
        case OPT_CONFIDENCE: {
            static const char *const names[4] = {"--subgroup", "--within", "--chart",
                                                 "--confidence"};
            subgroup_text[c - OPT_SUBGROUP] = optarg;
            if (report_only == nullptr) report_only = names[c - OPT_SUBGROUP];
            break;
        }
        case OPT_LOWER_BOUND:
            bound_text = optarg;
            if (report_only == nullptr) report_only = "--lower-bound";
            break;
        case ':':
        case '?':
        default: {
            // For a long option this is the text as typed. A short one is rebuilt from optopt
            // below, since it may stand inside a cluster such as -xh.
            const char *arg = argv[optind - 1];
            bool is_long = arg[0] == '-' && arg[1] == '-';
            // "--help=1" sets optopt to 'h', so is_long is needed to keep the long name in the
            // message.
            if (optopt > 0 && optopt < 128 && !is_long) {
                shortopt[1] = static_cast<char>(optopt);
                arg = shortopt;
            }
            // A known long option that was given "=value" it does not take.
            char name[64];
            // Cut at the equals sign, so that "--details=yes" is reported as '--details'.
            fmt_snprintf(name, sizeof name, "%.*s", static_cast<int>(std::strcspn(arg, "=")), arg);
            // Freeing items here leaves arg valid, as it points into argv or shortopt. The other
            // early exits below free the array too; only a successful report keeps it.
            mem_free(items);
            if (c == ':')
                usage_error(opt, err, "option '%s' needs an argument", arg);
            else if (optopt != 0 && is_long)
                usage_error(opt, err, "option '%s' takes no argument", name);
            else
                usage_error(opt, err, "unknown option '%s'", arg);
            return;
        }
        }
    }
    // What follows "--" is an operand even when it begins with a dash, so a file named "-x.dat"
    // can be given this way.
    for (; optind < argc; optind++) { // after "--"
        items[n_items++] = argv[optind];
        if (n_operands == 0) first_operand = argv[optind];
        if (n_operands == 1) second_operand = argv[optind];
        n_operands++;
    }

    // Comes before the values are checked, so --help works beside a malformed --lsl. An unknown
    // option met in the loop has already ended the parse, and help goes before version when both
    // are given.
    if (help || version) {
        mem_free(items);
        if (help)
            std::fputs(usage_text, out);
        else
            std::fprintf(out, "zorvik %s\n", CLI_VERSION);
        opt->action = CLI_DONE;
        // A help text that never reached its reader (a full disk, a closed pipe) is a
        // failure the shell must see, as with the reports.
        if (std::fflush(out) != 0 || std::ferror(out)) {
            fmt_fprintf(err, "zorvik: standard output: cannot write: %s\n", std::strerror(errno));
            opt->status = 1;
        }
        return;
    }
    if (!report) {
        // The operands' pointers lead into argv, so they remain usable in the checks below.
        mem_free(items);
        if (output_given || opt->histogram || alpha_text != nullptr) {
            usage_error(opt, err, "%s", "--output, --histogram and --alpha go with --report");
        } else if (opt->details) {
            usage_error(opt, err, "%s", "--details goes with --report");
        } else if (report_only != nullptr) {
            usage_error(opt, err, "option '%s' goes with --report", report_only);
        } else if (n_operands > 1) {
            // Names the second operand, since the first is taken as NAME and a screen run has room
            // for one.
            usage_error(opt, err, "unexpected argument '%s'", second_operand);
        } else if (first_operand != nullptr && cli_batch_base(first_operand, opt->batch_base)) {
            // When the name is accepted, batch_base is filled and the action stays CLI_RUN; with
            // no operand at all batch_base keeps its initial value.
            usage_error(opt, err, "'%s' does not name a batch file of the current directory",
                        first_operand);
        }
        return;
    }
    if (alpha_text != nullptr) {
        if (alpha_parse(alpha_text, &opt->alpha) != 0) {
            mem_free(items);
            usage_error(opt, err,
                        "alpha '%s' is not a level such as 0.05 (up to 2 digits, a point "
                        "and 3 decimals)",
                        alpha_text);
            return;
        }
        opt->with_alpha = 1;
    }
    // report_values must come first: subgroup_values looks at the column it stores when --subgroup
    // is a heading.
    if (report_values(opt, err, limit_text, column_text, label_text, format_text) != 0 ||
        subgroup_values(opt, err, subgroup_text) != 0) {
        mem_free(items);
        return;
    }
    if (bound_text != nullptr) {
        if (num_parse_whole(bound_text, std::strlen(bound_text), &opt->lower_bound) != NUM_OK) {
            mem_free(items);
            usage_error(opt, err, "--lower-bound '%.60s' is not a finite number", bound_text);
            return;
        }
        // A boundary of 0 is an ordinary value, so this flag and not the number tells whether one
        // was given.
        opt->with_lower_bound = 1;
    }
    char why[200];
    // Runs last because the limits, the subgroups and the bound are in *opt by now. Both functions
    // leave their message in why, and the || keeps the first one from being overwritten.
    if (cli_chart_values(chart_text, opt, why, sizeof why) != 0 ||
        cli_bound_check(opt, why, sizeof why) != 0) {
        mem_free(items);
        usage_error(opt, err, "%s", why);
        return;
    }
    int from_stdin = 0;
    // Adds 1 for each "-", whether it came from -r or as an operand: "-r - -" counts 2 and is
    // refused, because the first report would use up the input and leave nothing for the second.
    for (int i = 0; i < n_items; i++)
        from_stdin += std::strcmp(items[i], "-") == 0;
    if (from_stdin > 1) {
        mem_free(items);
        usage_error(opt, err, "%s", "standard input (-) can be reported once only");
        return;
    }
    // Ownership of the array passes to opt->report_files, so it is not freed here. Its strings
    // still belong to argv, as do the output name and the headings in *opt, so argv must outlive
    // them. The count is at least 1, since --report requires an argument.
    opt->action = CLI_REPORT;
    opt->report_files = items;
    opt->report_count = n_items;
}
