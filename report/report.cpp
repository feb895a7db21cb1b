/*
 * Formats the fixed sections of the report and the lines of the recording, one fmt_fprintf call
 * per piece, with its result folded to 0 or -1. The writers keep no state and do not flush, so a
 * full disk may show up only later. file_check_written therefore follows them: it flushes the
 * stream and, on failure, closes it, clears the caller's pointer and tells the user in a box.
 */
#include "report/report.h"

#include <cerrno>
#include <cstring>

#include "base/colour.h"
#include "base/fmt.h"
#include "platform/platform.h"
#include "tui/kbd.h"
#include "tui/popup.h"
#include "tui/scr.h"

// Closes every report section: 70 asterisks and an empty line.
static constexpr char STARS[] =
    "\n**********************************************************************\n\n";

// Folds a printf-style result, a character count or a negative number, into the 0 or -1 that the
// writers return.
static int
written(int rc)
{
    return rc < 0 ? -1 : 0;
}

int
report_sample(FILE *f, const SampleSummary *s)
{
    return written(fmt_fprintf(f,
                               "Sample Statistics..."
                               "\nNumber Data Values  = %4d."
                               "\nSample Mean Value   = %9.7g."
                               "\nSample Std.Deviation= %9.7g."
                               "\nMaximum Data Value  = %9.7g"
                               "\nMinimum Data Value  = %9.7g%s",
                               s->n, s->mean, s->sd, s->max, s->min, STARS));
}

int
report_bound(FILE *f, const Process *p, const Indices *ix, double alpha, const Bound *b)
{
    return written(fmt_fprintf(f,
                               "\n\nCapability Indices and Bounds for..."
                               "\nProcess Target Value = %9.7g."
                               "\nProcess Mean Value   = %9.7g."
                               "\nProcess Std.Deviation= %9.7g."
                               "\nProcess Tolerance (USL-LSL) will be %9.7g."
                               "\nNumber Observations  = %4d."
                               "\nAlpha Signific.Level = %4.2lf"
                               "\nAmerican   Cp Index  = %5.2lf."
                               "\nAmerican   Cpk Index = %5.2lf."
                               "\nTaguchi's  Cpm Index = %5.2lf."
                               "\nLow.Confidence Bound = %5.2lf.%s",
                               p->target, p->mean, p->sigma, ix->tolerance, p->n, alpha, ix->cp,
                               ix->cpk, ix->cpm, b->bound, STARS));
}

// Ends without STARS or a line break, because report_sim_result begins with a newline and closes
// the same section.
int
report_sim_head(FILE *f, const Process *p, double tolerance, int16_t seed)
{
    return written(fmt_fprintf(f,
                               "\n\nNormal Theory Capability Bound Simulation..."
                               "\nProcess Tolerance will be %9.7g."
                               "\nProcess Target Value will be %9.7g."
                               "\nProcess Mean will be %9.7g."
                               "\nProcess Standard Deviation will be %9.7g."
                               "\nSize of Normal Subsample will be %4d."
                               "\nRandom Number Seed  = %6d",
                               tolerance, p->target, p->mean, p->sigma, p->n, seed));
}

// The second proportion is the complement of the first: a fraction of 0.048 prints as 0.048 and
// 0.952.
int
report_sim_result(FILE *f, const SimCounts *c, double bound)
{
    return written(fmt_fprintf(f,
                               "\nNumber of Simulation Replications = %5d"
                               "\nCpm Lower Bound = %6.3lf"
                               "\nProportion <=%5.3lf"
                               "\nProportion >=%5.3lf%s",
                               c->reps, bound, c->fraction, 1.0 - c->fraction, STARS));
}

// Seven significant digits are kept, so 12.3456789 is recorded as 12.34568, padded on the left to
// nine characters.
int
report_record_value(FILE *f, double v)
{
    return written(fmt_fprintf(f, "%9.7g\n", v));
}

int
report_record_end(FILE *f)
{
    return written(fmt_fprintf(f, "Q\n"));
}

int
file_check_written(FILE **f, const char *name)
{
    // After a failure the caller's pointer is null, so later checks of the same file return here
    // and the box is not shown again.
    if (*f == nullptr) return 0;
    // Output waits in the stream's buffer, so the flush brings a pending failure to light; ferror
    // catches one from an earlier write even when this flush succeeds.
    if (std::fflush(*f) == 0 && !std::ferror(*f)) return 0;
    // The error is copied before the file is closed and the box drawn, since those calls may
    // change errno.
    int err = errno != 0 ? errno : EIO; // an earlier write may have failed without a trace
    // A line that reached the disk only in part is taken off again: a replay then reads
    // exactly the values recorded, and the report ends with a whole line.
    plat_close_whole_lines(*f);
    *f = nullptr;
    // A box over whatever is on the screen, which it puts back when the key comes.
    Popup *box = popup_open(9, 6, 14, 73, -2, CLR_WHITE, CLR_RED, CLR_WHITE, CLR_RED);
    // Without a box the beep, the wait for a key and the -1 still follow.
    if (box != nullptr) {
        popup_goto(box, 1, 1);
        scr_printf(0, CLR_WHITE, CLR_RED, "Cannot write to %.16s: %.40s.", name,
                   std::strerror(err));
        popup_goto(box, 2, 1);
        scr_printf(0, CLR_WHITE, CLR_RED,
                   "The file holds the values up to this point, in whole lines.");
        popup_goto(box, 3, 1);
        scr_printf(0, CLR_WHITE, CLR_RED, "Nothing more is written to it...Press a Key.");
    }
    beep();
    // A key typed ahead (the next value's first digit) would close it unseen, and be lost.
    kbd_read_fresh_key();
    if (box != nullptr) popup_close(box);
    return -1;
}
