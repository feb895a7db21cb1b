#include "stats/indices.h"

// Cp = (USL - LSL) / 6 sigma; Cpk = min(mean - LSL, USL - mean) / 3 sigma, a side counting
// only while the mean lies strictly inside its limit (0 otherwise); Cpm as
// capability_cpm. Closed forms, to a few units in the last place once repaired, for any
// finite inputs (Cpm's root does not overflow).
void
capability_indices(Process *p, Indices *out)
{
    if (p->lsl > p->usl) p->usl = p->lsl;
    if (!(p->sigma > 0.0)) p->sigma = 10.0;
    if (p->n < 2) p->n = 2;

    const double mean = p->mean;
    const double sigma = p->sigma;
    out->tolerance = p->usl - p->lsl;
    out->cp = out->tolerance / (6.0 * sigma);
    double cpl = 0.0;
    if (p->lsl < mean) cpl = (mean - p->lsl) / (3.0 * sigma);
    double cpu = 0.0;
    if (mean < p->usl) cpu = (p->usl - mean) / (3.0 * sigma);
    out->cpk = cpl < cpu ? cpl : cpu;
    out->cpm = capability_cpm(out->tolerance, mean - p->target, sigma);
}
