#pragma once
// Capability indices Cp, Cpk and Cpm of a process against its specification, with the
// repairs that keep them meaningful.
#include <cmath>
#include <cstdint>

// The process and its specification, as the worksheet holds them.
struct Process {
    double lsl, usl; // specification limits; usl below lsl is repaired to lsl
    double target;   // target value T
    double mean;     // process mean
    double sigma;    // process standard deviation; not positive is repaired to 10
    int32_t n;       // sample size; below 2 is repaired to 2 (32 bits: the shell's samples
                     // are not held to the worksheet's field)
};

struct Indices {
    double tolerance; // usl - lsl, never negative
    double cp, cpk, cpm;
};

// Repairs *p (usl := lsl when inverted, sigma := 10 when not positive, n := 2 when
// below 2), then gives the tolerance and the three indices.
void capability_indices(Process *p, Indices *out);

// Taguchi's Cpm = tolerance / (6 sqrt(off^2 + sigma^2)), off = mean - target. The one
// spelling of the formula: the simulation evaluates it per replication. Where the sum of
// squares overflows (off or sigma past about 1.3e154) or underflows (below 1e-145) the
// root is hypot's, which does neither; elsewhere the plain root, the same bits as ever.
inline double
capability_cpm(double tolerance, double off, double sigma)
{
    double r2 = off * off + sigma * sigma;
    double root = r2 < INFINITY && r2 > 1e-290 ? std::sqrt(r2) : std::hypot(off, sigma);
    return tolerance / root * (1.0 / 6.0);
}

constexpr double CAPABILITY_S_FLOOR = 1e-06; // s of a subsample whose scatter rounds to 0

// The Cpm estimate of a subsample of dn values from their sum and their sum of squares
// about the target: its mean xbar and its divisor-n deviation s about xbar stand for the
// process's. The sum of squares about xbar comes from the one about T, so one pass over
// the values suffices. Both simulation engines count through this, bit for bit alike.
inline double
capability_cpm_estimate(double tolerance, double target, double dn, double sum, double ssq)
{
    double xbar = sum / dn;
    double off = xbar - target;
    double ss = ssq - dn * (off * off); // sum of squares about xbar
    double s = ss > 0.0 ? std::sqrt(ss / dn) : CAPABILITY_S_FLOOR;
    return capability_cpm(tolerance, off, s);
}
