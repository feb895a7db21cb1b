/*
 * Holds the help texts and puts together the one that F1 shows for the prompt now reading keys.
 * The screens name themselves through help_at(), which sets the one shared variable, help_screen;
 * the worksheet is further divided by its current field, ws.field. When F1 is pressed, the hook
 * set by help_install() asks help_text_now() for a text, which finds the table entry and joins its
 * own lines with the shared pieces its parts call for. The result goes to the help box, or the key
 * goes on to the prompt when there is no text or no box. help_install() has to run once before F1
 * does anything here, while help_at() may be called at any time.
 */
#include "app/help.h"

#include <cstdint>
#include <cstring>

#include "app/box_text.h"
#include "app/chart_screen.h"
#include "base/fmt.h"
#include "state/run_state.h"
#include "stats/cpm_tail.h"
#include "stats/indices.h"
#include "tui/help_box.h"
#include "tui/kbd.h"
#include "worksheet/field.h"
#include "worksheet/sheet.h"

// HELP_NONE has no entry in help_texts, so until the first help_at() F1 reaches the prompt as an
// ordinary key.
static int help_screen = HELP_NONE; // the screen whose prompt reads keys now

// ==== The texts ====

// Shared pieces a text is followed by, in this order: the three indices' formulas, the
// entry's own tail, what leaving the field recomputes, the exact chance beside the
// simulation, on the worksheet what F2 shows, the editor's keys.
static constexpr int PART_INDICES = 1;
// Set on the worksheet fields above alpha, whose values feed the indices or the lower bound. Alpha
// and the bound under test do without it, as their own texts tell what leaving them does.
static constexpr int PART_RECOMPUTES = 2;
// Unlike the other parts this is no fixed text: append_exact() works the line out anew at each F1,
// so it follows the figures now on the worksheet.
static constexpr int PART_EXACT = 4;
// The three key bits exclude each other: an entry sets at most one, since a field has one editor.
// Should two be set, help_text_now() still adds one text, integer keys before bound keys before
// real keys.
static constexpr int PART_REAL_KEYS = 8;
// Each part is a single bit, so that an entry can add them up with |: the sample size has
// PART_RECOMPUTES | PART_INT_KEYS = 2 + 16 = 18. A new part would take the next free bit, 64,
// which still fits the int16_t field.
static constexpr int PART_INT_KEYS = 16;
// Kept apart from PART_REAL_KEYS because Enter, Left and Down start the simulation in that field,
// where elsewhere they only store the value or move on.
static constexpr int PART_BOUND_KEYS = 32;

namespace {
// One entry of the table below: the key it is found by (screen and field), and what
// help_text_now() needs to build the text. It holds only pointers to constant strings, so nothing
// in it is ever freed.
struct HelpText {
    // A HELP_* value. The worksheet has several entries with the same screen, and field tells them
    // apart.
    int16_t screen;
    // find_text() compares it only when the screen is HELP_WORKSHEET; elsewhere the -1 is never
    // looked at, so ws.field may hold anything there.
    int16_t field; // worksheet field number, or -1 off the worksheet
    // Handed to the caller as it is, not copied into the text buffer, so it stays valid after the
    // next call, unlike the text.
    const char *title;
    // Must not be nullptr: it is appended without a test, where tail is tested. The missing line
    // end matters, because each piece that follows brings its own "\n" first; one here as well
    // would leave an empty line.
    const char *head; // lines split at '\n', no line end after the last
    // Exists so that a sentence can stand below the formulas: the LSL's head ends in "measure the
    // process by:", which the formulas must follow at once, and the remark on raising the USL
    // comes after them. Without PART_INDICES it would follow the head directly.
    const char *tail; // after the formulas, or nullptr
    // Screen-wide additions have no bit here: the F2 note, the chart's price and the chart keys
    // are chosen by the screen in help_text_now().
    int16_t parts;    // PART_* added
};
} // namespace

// A set of figures to check the three formulas by: LSL 10, USL 20, T 15, mean 16 and sigma 1 give
// Cp = 10 / 6 = 1.67, Cpk = min(6, 4) / 3 = 1.33 and Cpm = 10 / (6 sqrt(1 + 1)) = 1.18. The mean
// off centre lowers Cpk, its distance from T lowers Cpm, and Cp notices neither.
static const char INDEX_FORMULAS[] =
    "Cp  = (USL - LSL) / (6 sigma): the spread allowed against the spread\n"
    "      the process has.\n"
    "Cpk = min(mean - LSL, USL - mean) / (3 sigma): counts the centring\n"
    "      too; 0 when the mean is on or outside a limit.\n"
    "Cpm = (USL - LSL) / (6 sqrt((mean - T)^2 + sigma^2)): Taguchi's\n"
    "      index; the distance of the mean from the target T counts as\n"
    "      spread.";

// The sample size gets this text too, though no index uses n: the lower bound depends on n, so the
// part about the bound going away matters there.
static const char RECOMPUTES[] =
    "Leaving the field (with any key) recomputes Cp, Cpk and Cpm and takes\n"
    "the lower bound away until the alpha field is left again.";

// Added to each worksheet entry by its screen, so a new field's entry gets it without setting
// anything in parts.
static const char MORE_FIGURES[] =
    "F2 shows more figures: the parts per million outside the limits, lower\n"
    "bounds on Cp, Cpk and Cpm, and how often the bound really holds.";

// The key texts describe the field editor by hand; nothing ties them to its code, so a change of a
// key there has to be made here too, and in the other two texts where it applies to them.
static const char REAL_KEYS[] =
    "Keys: a digit enters at the right of the whole part and pushes the\n"
    "others left, as on a calculator; Backspace or Del removes the last\n"
    "digit; \"-\" flips the sign; \".\" goes to the decimals, which are\n"
    "typed over from the first. Enter keeps the value and stays here; an\n"
    "arrow keeps it and moves on; Esc keeps it and leaves the worksheet,\n"
    "except among the decimals.";

// Esc has no exception here, as it has in the real keys: an integer field refuses ".", so the
// cursor can never be among decimals.
static const char INT_KEYS[] =
    "Keys: a digit enters at the right and pushes the others left, as on a\n"
    "calculator; Backspace or Del removes the last digit; \"-\" flips the\n"
    "sign; \".\" is refused. Enter keeps the value and stays here; an\n"
    "arrow keeps it and moves on; Esc keeps it and leaves the worksheet.";

// The bound under test runs the simulation where the other fields stay or move on.
static const char BOUND_KEYS[] =
    "Keys: a digit enters at the right of the whole part and pushes the\n"
    "others left, as on a calculator; Backspace or Del removes the last\n"
    "digit; \"-\" flips the sign; \".\" goes to the decimals, which are\n"
    "typed over from the first. Enter, Left, Down or the third decimal keep\n"
    "the value and run the simulation here; Up and Right keep it and move\n"
    "on; Esc keeps it and leaves the worksheet, except among the decimals.";

// ==== The control chart (F3) ====

// Told on the statistics and histogram screens, after their own text: the two sigmas
// of F2's table, and F3.
static const char CHART_KEY[] =
    "F2's table gives Cp, CPL, CPU and Cpk from the within sigma MR-bar / 1.128\n"
    "(the mean moving range over d2 = 1.128), Pp, PPL, PPU and Ppk from the\n"
    "overall sigma with divisor n - 1. F3 shows the control chart of the\n"
    "values in the order entered.";

// The chart, what each test detects, the chosen tests and the keys; the price of the set
// for the sample's n follows (chart_screen_help_price).
// Told after CHART_KEY: what the shell's report adds, subgroups and the intervals.
static const char SUBGROUP_KEY[] =
    "S on F3 (and --subgroup N) take subgroups of N for F2 and F3: within sigma\n"
    "pooled Sp / c4(d + 1) (the shell also R-bar / d2, S-bar / c4), d2, d3, c4\n"
    "exact (printed tables differ in the 4th or 5th digit); X-bar with R or S.\n"
    "Each index gets a two-sided interval: chi-square for Cp, Pp (Cpm on\n"
    "Boyles' nu), else C +- z sqrt(1/(9n) + C^2/(2 nu)); nu: n - 1 for MR-bar,\n"
    "sum (n_i - 1) pooled, 0.9 k (n-bar - 1) R-bar, f k (n-bar - 1) S-bar.";

// Ends in "\n", against the rule for the other texts, because help_text_now() lets the price of
// the tests follow without a line end of its own. The constants by example: MR-bar = 1.128 gives
// sigma_w = 1, so limits at CL - 3 and CL + 3, and an MR limit of 3.267 x 1.128 = 3.685.
static const char CHART_HELP[] =
    "I chart: the values in entry order, CL their mean, limits CL +- 3 sigma_w,\n"
    "sigma_w = MR-bar / 1.128. MR chart: |x_i - x_(i-1)|, UCL = 3.267 MR-bar.\n"
    "T steps the tests chosen: 1; 1, 2, 5, 6; 1 to 8; 1 to 8 and MR. Only those\n"
    "are drawn (a point shows its first test's digit), listed, counted, judged:\n"
    "1  one point beyond 3 sigma_w from CL: a large shift or a single upset\n"
    "2  nine points in a row on one side of CL: a lasting shift of the mean\n"
    "3  six points in a row, each higher than the last, or each lower: a drift\n"
    "4  fourteen points in a row going up and down in turn: two sources in turn\n"
    "5  two of three points beyond 2 sigma_w on one side: a medium shift\n"
    "6  four of five points beyond 1 sigma_w on one side: a small shift\n"
    "7  fifteen points in a row within 1 sigma_w of CL: mixed streams\n"
    "8  eight points in a row beyond 1 sigma_w, either side: two levels mixed\n"
    "MR a moving range above its UCL: a jump; it costs far more than it finds\n"
    "3 and 4 do not react to a step in the mean, and hold for any distribution.\n"
    "Each test adds false alarms: look when p < 0.05 or far p < 0.01 (below).\n"
    "PgDn, PgUp, Home, End page; L list; T tests; S subgroup size; Esc: back.\n";

// The first entry that matches wins, so a second one for the same screen and field would never
// show; apart from that the order is free. Limits quoted in the texts (1100 observations, 20
// classes, 2 to 999, 10000 samples) are plain words, so changing one in the program does not
// change it here. An example for the alpha text: n = 30 and d = 1 give nu = 30 x 4 / 3 = 40, so
// the chi-square form applies; on target with n = 100, nu is 100, not above it, and the chi-square
// form still holds.
static constexpr HelpText help_texts[] = {
    {HELP_KEY_WINDOW, -1, "Welcome",
     "ZORVIK is a training tool for process capability statistics:\n"
     "  - the capability indices Cp, Cpk and Cpm of a process,\n"
     "  - an approximate lower confidence bound on Cpm,\n"
     "  - a Monte-Carlo simulation of how often the Cpm estimate of a\n"
     "    sample falls below a bound.\n"
     "\n"
     "Press any key to go on to the main menu.\n"
     "F1 shows help at every menu and question and on the worksheet;\n"
     "any key closes the help again.",
     nullptr, 0},
    {HELP_MAIN_MENU, -1, "Main menu",
     "A  Analyses of Sample Data: type observations, or replay a batch\n"
     "   file (.dat) recorded earlier. Shows a listing, the count, the\n"
     "   maximum, minimum, mean and standard deviation and a histogram,\n"
     "   and starts a report file (.out). The sample's size, mean and\n"
     "   standard deviation become the process figures of the worksheet.\n"
     "C  Capability Calculations: the worksheet. Change the limits and\n"
     "   the process figures and see Cp, Cpk and Cpm, the lower bound on\n"
     "   Cpm and its simulation; the bound and simulation results are\n"
     "   added to the report file.\n"
     "X  eXit: closes the files and reminds you of those written.\n"
     "\n"
     "Press the letter, in either case. Ctrl-C asks whether to quit.",
     nullptr, 0},
    {HELP_INPUT_MODE, -1, "Where the data come from",
     "K  Keyboard: you type the observations one by one. They are\n"
     "   recorded in a batch file (.dat), so that the same sample can be\n"
     "   replayed later.\n"
     "B  Batch File: replay a .dat file of the current directory, chosen\n"
     "   from a list. When there is none, or you give up, keyboard input\n"
     "   follows.\n"
     "\n"
     "Press K or B, in either case.",
     nullptr, 0},
    {HELP_PICKER, -1, "Batch files",
     "The .dat files of the current directory (the first 20 found).\n"
     "\n"
     "Up, Down     move the bar; Space moves it down too\n"
     "PgUp, PgDn   move a page, when the list is longer than the box\n"
     "Home, End    go to the first or the last file\n"
     "Enter        replay the highlighted file\n"
     "Esc          give up batch input: keyboard input follows\n"
     "A letter     chooses the file whose name begins with it, when no\n"
     "             two names begin with the same letter",
     nullptr, 0},
    {HELP_BATCH_QUIT, -1, "Go on or quit",
     "Q  quits ZORVIK now.\n"
     "Any other key goes on with the set-up: the report file is named\n"
     "next (after the name of a recording, when keyboard input follows).",
     nullptr, 0},
    {HELP_RECORD_NAME, -1, "Recording file",
     "The name of the file that records the observations you type, so that\n"
     "the sample can be replayed later with B = Batch File.\n"
     "\n"
     "Type a name of up to 8 characters; \".dat\" is added, and anything\n"
     "from a \".\" or a blank on is dropped. Enter alone (or Esc) keeps the\n"
     "name in [brackets]. Backspace deletes a character; Ctrl-X or Ctrl-U\n"
     "erases the answer. An existing file of that name is replaced.\n"
     "When the file cannot be written, zorvik.dat is used instead.\n"
     "The report file is then offered under the same name.",
     nullptr, 0},
    {HELP_REPORT_NAME, -1, "Report file",
     "The name of the detailed-output report: the sample statistics go\n"
     "into it, and the worksheet adds its bound and simulation results.\n"
     "\n"
     "Type a name of up to 8 characters; \".out\" is added, and anything\n"
     "from a \".\" or a blank on is dropped. Enter alone (or Esc) keeps the\n"
     "name in [brackets]. Backspace deletes a character; Ctrl-X or Ctrl-U\n"
     "erases the answer. An existing file of that name is replaced.\n"
     "When the file cannot be written, zorvik.out is used instead.",
     nullptr, 0},
    {HELP_REPORT_QUIT, -1, "Go on or quit",
     "Q  quits ZORVIK now, before any observation is read.\n"
     "Any other key goes on to the observations: typed at the keyboard,\n"
     "or read from the batch file chosen.",
     nullptr, 0},
    {HELP_SHOW_LIMITS, -1, "Specification limits",
     "Y or Enter shows the upper and lower specification limits and the\n"
     "target value now in force; change them on the worksheet (choice C\n"
     "of the main menu). N goes straight on to the observations.",
     nullptr, 0},
    {HELP_OBSERVATION, -1, "Observations",
     "Type one observation and press Enter: 12.5, -3, 1e3 and the like.\n"
     "Digits, \"+\", \"-\", \".\", \"e\" and \"E\" are taken, up to 14 of them.\n"
     "Backspace deletes a character; Ctrl-X or Ctrl-U erases the answer.\n"
     "An answer that is not a number is refused and asked for again.\n"
     "Q ends the data: the listing, the statistics and the histogram\n"
     "follow. A sample holds at most 1100 observations.\n"
     "Each value is written to the recording file as soon as it is taken.",
     nullptr, 0},
    {HELP_ENTRY_DONE, -1, "Data entered",
     "The observations are in. Any key shows them: a listing, four values\n"
     "to a line in the order entered, then their number, maximum, minimum,\n"
     "mean and standard deviation.",
     nullptr, 0},
    {HELP_STATISTICS, -1, "Sample statistics",
     "Mean = (sum of the values) / n.\n"
     "Standard deviation = sqrt((sum of (value - mean)^2) / n), with the\n"
     "divisor n, not n - 1, as the simulation's estimates have it; a single\n"
     "value has none.\n"
     "The sample's n, mean and standard deviation are now the worksheet's\n"
     "process figures (choice C of the main menu).\n"
     "Any key goes on: to the histogram when the values are not all equal,\n"
     "else back to the main menu. F2 shows more figures: the median, skewness,\n"
     "kurtosis, a test of normality and the parts outside the limits.",
     nullptr, 0},
    {HELP_HISTOGRAM, -1, "Histogram",
     "20 classes of equal width from the minimum to the maximum, the highest\n"
     "on top. LowLimit is the lower limit of a class and Freq the number of\n"
     "values in it; the maximum itself counts in the top class. The bars are\n"
     "scaled so that the fullest class has 50 stars.\n"
     "The sample statistics are in the report file too. F2 shows more figures:\n"
     "the median, skewness, kurtosis, a test of normality and the parts\n"
     "outside the limits.\n"
     "Any key goes back to the main menu.",
     nullptr, 0},
    {HELP_NONNORMAL, -1, "Fits for data that are not normal",
     "Lognormal: mu and sigma are the mean and the standard deviation (divisor\n"
     "n - 1) of ln x. Weibull: shape and scale by maximum likelihood. Box-Cox:\n"
     "y = (x^lambda - 1)/lambda (ln x at 0), lambda in [-5, 5] maximising the\n"
     "profile likelihood; the limits and the target are transformed alike.\n"
     "Percentile method (lognormal, Weibull), X_p the fitted quantiles:\n"
     "  Pp  = (USL - LSL) / (X_0.99865 - X_0.00135)\n"
     "  PPL = (X_0.5 - LSL) / (X_0.5 - X_0.00135)\n"
     "  PPU = (USL - X_0.5) / (X_0.99865 - X_0.5), Ppk the smaller of the two;\n"
     "ppm from the fitted distribution (none below an LSL at or below 0).\n"
     "Box-Cox: the normal figures of y, Pp and Ppk with its standard deviation\n"
     "(divisor n - 1), Cp and Cpk with the mean moving range of y / 1.128; an\n"
     "LSL of 0 is -1/lambda for lambda > 0, nothing lies below it otherwise.\n"
     "A^2: Anderson-Darling against each fitted distribution, unadjusted; p:\n"
     "the first page's normality test of ln x or of y. A fit is accepted when\n"
     "its own test does not reject it at 5 %: p >= 0.05 (Box-Cox with lambda\n"
     "inside its range); Weibull A^2 (1 + 0.2/sqrt n) below 0.757 (D'Agostino\n"
     "and Stephens 1986, Table 4.17: shape and scale estimated). Suggested:\n"
     "the normal model when its p >= 0.05, else the accepted fit with the least\n"
     "A^2, or none; first a stable process where test 1 of the chart fires.",
     nullptr, 0},
    {HELP_NO_DATA, -1, "No data",
     "No observation was taken: Q came before the first value, or the batch\n"
     "file holds no line that reads as a number. There is nothing to list.\n"
     "The worksheet keeps its mean and standard deviation; the sample size\n"
     "becomes 0, which the worksheet raises to 2.\n"
     "Any key goes back to the main menu.",
     nullptr, 0},
    {HELP_CHART, -1, "Control chart", CHART_HELP, nullptr, 0},
    {HELP_WORKSHEET, WS_LSL, "Lower specification limit",
     "LSL, the lower specification limit: the smallest acceptable value.\n"
     "The tolerance USL - LSL is what the indices measure the process by:",
     "An LSL above the USL raises the USL to it.", PART_INDICES | PART_RECOMPUTES | PART_REAL_KEYS},
    {HELP_WORKSHEET, WS_USL, "Upper specification limit",
     "USL, the upper specification limit: the largest acceptable value.\n"
     "The tolerance USL - LSL is what the indices measure the process by:",
     "A USL below the LSL is raised to it.", PART_INDICES | PART_RECOMPUTES | PART_REAL_KEYS},
    {HELP_WORKSHEET, WS_N, "Sample size",
     "n, the number of observations in a sample: from the last sample\n"
     "analysed, or typed here (2 to 999; less than 2 becomes 2).\n"
     "Cp, Cpk and Cpm do not use n. The lower bound does, through its\n"
     "degrees of freedom nu = n (1 + d^2)^2 / (1 + 2 d^2), and the\n"
     "simulation draws samples of n.\n"
     "While n, the mean and the standard deviation are those the worksheet\n"
     "was entered with, Input Filename names the batch file they came from.",
     nullptr, PART_RECOMPUTES | PART_INT_KEYS},
    {HELP_WORKSHEET, WS_MEAN, "Process mean",
     "The process mean: from the last sample analysed, or typed here.",
     "Its distance from the target in sigmas, d = (mean - T) / sigma, also\n"
     "sets the lower bound's degrees of freedom.",
     PART_INDICES | PART_RECOMPUTES | PART_REAL_KEYS},
    {HELP_WORKSHEET, WS_TARGET, "Target value",
     "T, the target value: where the process should be centred. Of the\n"
     "indices only Cpm uses it; the lower bound uses it through\n"
     "d = (mean - T) / sigma.",
     nullptr, PART_INDICES | PART_RECOMPUTES | PART_REAL_KEYS},
    {HELP_WORKSHEET, WS_SIGMA, "Standard deviation",
     "sigma, the process standard deviation: from the last sample analysed\n"
     "(with divisor n), or typed here. 0 or less becomes 10.",
     nullptr, PART_INDICES | PART_RECOMPUTES | PART_REAL_KEYS},
    {HELP_WORKSHEET, WS_ALPHA, "Alpha level",
     "Alpha, the desired significance level: 0.01 to 0.50 (a value outside\n"
     "is brought to the nearer end). Leaving the field, with any key,\n"
     "computes the approximate lower confidence bound on Cpm, shown after\n"
     "\"Approx. Lower Bound =\", and offers it below as the bound under test.\n"
     "The bound is Cpm x sqrt(c / nu), c the lower alpha point of the\n"
     "chi-square distribution with nu = n (1 + d^2)^2 / (1 + 2 d^2) degrees\n"
     "of freedom, d = (mean - T) / sigma (Boyles' approximation; nu = n on\n"
     "target). Above nu = 100 the normal approximation Cpm x (1 - z /\n"
     "sqrt(2 nu)) takes over, z the upper alpha point of the normal.\n"
     "Computed from a sample's figures, such a bound lies below the true\n"
     "Cpm with a confidence of about 1 - alpha.\n"
     "The bound shows once this field has been left, and goes when a\n"
     "field above is changed.",
     nullptr, PART_REAL_KEYS},
    {HELP_WORKSHEET, WS_SIM_BOUND, "Bound under test",
     "b, the bound under test: the lower bound from alpha, or a value typed.\n"
     "The simulation draws up to 10000 samples of n from a normal process\n"
     "with the mean and sigma above, Cpm estimated from each (divisor n).\n"
     "A key stops it early. Replic= counts the samples drawn so far.\n"
     "Observed Fraction < Bound: the share of estimates below b, that is\n"
     "the chance that a sample would show a Cpm below b. It is not the\n"
     "confidence level of the bound: alpha is the chance that a bound\n"
     "computed from a sample lies above the true Cpm, which needs an\n"
     "estimate far above it. The fraction is the other tail, an estimate\n"
     "far below, and is smaller: with the defaults 0.0047 against 0.05;\n"
     "it comes nearer alpha as n grows (0.0297 at n = 100).",
     nullptr, PART_EXACT | PART_BOUND_KEYS},
};

// ==== Putting a text together ====

static const HelpText *
find_text(int screen, int field)
{
    // A linear search is enough, as it runs once for a key press. The bracket lets any field
    // through off the worksheet, and asks for the same field on it.
    for (const HelpText &h : help_texts)
        if (h.screen == screen && (screen != HELP_WORKSHEET || h.field == field)) return &h;
    // Reached for HELP_NONE, for a screen that has no entry, and for a worksheet field that has
    // none; the caller then shows nothing.
    return nullptr;
}

// The exact chance that the simulation estimates, for the inputs as the run will repair
// them; one line.
static void
append_exact(char *buf, size_t size)
{
    // A copy, so that the repairs below change only what this line of help is worked out from and
    // F1 leaves the stored inputs alone. The values go in by position, so their order has to
    // follow the members of Process.
    Process p = {run.spec_lower, run.spec_upper, run.target,
                 run.proc_mean,  run.proc_sigma, run.sample_size};
    // Written as "not greater than" so that a NaN is replaced as well as 0 and negative values;
    // sigma <= 0.0 would let a NaN through. The 10 is the value the help for the sigma field
    // promises.
    if (!(p.sigma > 0.0)) p.sigma = 10.0;
    // The same lower end as the sample-size help states; after an analysis without data the stored
    // size is 0 and becomes 2 here.
    if (p.n < 2) p.n = 2;
    // The bound as the field shows it now, typed but not yet stored.
    double bound = run.sim_bound;
    // Works on the local copy: where a number is being typed the line must speak of that number,
    // while run.sim_bound is left for the worksheet to store.
    edit_real_shown(&bound);
    // Left unset on purpose: it is read only in the branch where cpm_tail_below() returned 0. Any
    // other result prints the "out of reach" line, which does not use it.
    double chance;
    // The line is written at the end of the text so far, and size - len is the room left including
    // the closing zero. "%.4g" keeps four significant digits rather than four decimals, so a small
    // chance such as 0.00012345 does not shrink to 0.0001.
    size_t len = std::strlen(buf);
    if (cpm_tail_below(&p, run.tolerance, bound, &chance) == 0)
        fmt_snprintf(buf + len, size - len, "Exact for these inputs: P(Cpm estimate < %.4g) = %.4g",
                     bound, chance);
    else
        fmt_snprintf(buf + len, size - len,
                     "Exact for these inputs: out of reach (mean too far off target).");
}

// Builds the text afresh at each call from the current screen and field. Returns nullptr, with
// *title_out untouched, when there is no entry; title_out itself must point to a variable, since
// it is written without a test.
const char *
help_text_now(const char **title_out)
{
    // Static, so that the returned pointer outlives the call; the next call overwrites it, so a
    // caller that wants to keep the text must copy it. The size has to cover the longest sum of
    // pieces for one entry, not just its head.
    static char buf[4096];
    // ws.field is passed on every screen, even where no worksheet is open, because find_text()
    // ignores it there.
    const HelpText *h = find_text(help_screen, ws.field);
    if (h == nullptr) return nullptr;
    *title_out = h->title;
    // Empties the text of the previous call; the pieces are appended, so without this they would
    // pile up from one F1 to the next.
    buf[0] = '\0';
    box_text_append(buf, sizeof buf, h->head);
    // From here on the order of the blocks is the order on the screen. For the LSL it gives: head,
    // formulas, the remark on the USL, what leaving recomputes, the F2 note, the real keys. For
    // the bound under test: head, exact chance, F2 note, its own keys.
    if (h->parts & PART_INDICES) {
        box_text_append(buf, sizeof buf, "\n");
        box_text_append(buf, sizeof buf, INDEX_FORMULAS);
    }
    if (h->tail != nullptr) {
        box_text_append(buf, sizeof buf, "\n");
        box_text_append(buf, sizeof buf, h->tail);
    }
    if (h->parts & PART_RECOMPUTES) {
        box_text_append(buf, sizeof buf, "\n");
        box_text_append(buf, sizeof buf, RECOMPUTES);
    }
    // The line end comes first and append_exact() then measures the text itself, so the exact line
    // starts below the head.
    if (h->parts & PART_EXACT) {
        box_text_append(buf, sizeof buf, "\n");
        append_exact(buf, sizeof buf);
    }
    if (h->screen == HELP_WORKSHEET) {
        box_text_append(buf, sizeof buf, "\n");
        box_text_append(buf, sizeof buf, MORE_FIGURES);
    }
    // No "\n" here, since CHART_HELP brings its own. The function gets the end of the text and the
    // room left, and not the start of the buffer.
    if (h->screen == HELP_CHART) {
        const size_t len = std::strlen(buf);
        chart_screen_help_price(buf + len, sizeof buf - len);
    }
    // These two screens share the pieces because F2 and F3 serve the same sample on both.
    // CHART_KEY goes first: it introduces the sigmas and F3, on which SUBGROUP_KEY builds.
    if (h->screen == HELP_STATISTICS || h->screen == HELP_HISTOGRAM) {
        box_text_append(buf, sizeof buf, "\n");
        box_text_append(buf, sizeof buf, CHART_KEY);
        box_text_append(buf, sizeof buf, "\n");
        box_text_append(buf, sizeof buf, SUBGROUP_KEY);
    }
    // The keys come last, so that what is special to the field stands on top. The test makes sure
    // one of the three bits is set, which is why the choice below can fall to REAL_KEYS without
    // asking for its bit: 18 takes the integer keys, 36 the bound keys, 11 the real keys.
    if (h->parts & (PART_REAL_KEYS | PART_INT_KEYS | PART_BOUND_KEYS)) {
        box_text_append(buf, sizeof buf, "\n");
        box_text_append(buf, sizeof buf,
                        (h->parts & PART_INT_KEYS)     ? INT_KEYS
                        : (h->parts & PART_BOUND_KEYS) ? BOUND_KEYS
                                                       : REAL_KEYS);
    }
    return buf;
}

// ==== The F1 hook ====

// Shows the current screen's help; a screen without one gets the F1 key itself.
static int
on_f1(int16_t *code)
{
    // help_text_now() sets this only when it finds a text, and it is used only after that has been
    // checked.
    const char *title = nullptr;
    const char *text = help_text_now(&title);
    // 0 means the key was not used, so the prompt receives F1 as if no hook were there;
    // FKEY_CONSUMED below keeps it from the prompt.
    if (text == nullptr) return 0;
    if (help_box_show(title, text) != 0) return 0; // no memory for the box: the prompt gets F1
    return FKEY_CONSUMED;
}

// One installation serves all screens: the hook looks up the screen when the key comes, so moving
// to another needs only help_at().
void
help_install()
{
    kbd_set_fkey_hook(1, on_f1);
}

// Replaces the screen and remembers no former one. Code that opens a prompt within another has to
// read help_current() first and hand it back here afterwards, or F1 goes on showing the inner
// prompt's help. Any value is accepted; one without an entry turns the help off.
void
help_at(int screen)
{
    help_screen = screen;
}

// Gives the value last set, or HELP_NONE before that, whether or not it has a help text.
int
help_current()
{
    return help_screen;
}
