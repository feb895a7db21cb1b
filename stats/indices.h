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
    int16_t n;       // sample size; below 2 is repaired to 2
};

struct Indices {
    double tolerance; // usl - lsl, never negative
    double cp, cpk, cpm;
};

// Repairs *p (usl := lsl when inverted, sigma := 10 when not positive, n := 2 when
// below 2), then gives the tolerance and the three indices.
void capability_indices(Process *p, Indices *out);

// Taguchi's Cpm = tolerance / (6 sqrt(off^2 + sigma^2)), off = mean - target. The one
// spelling of the formula: the simulation evaluates it per replication.
inline double
capability_cpm(double tolerance, double off, double sigma)
{
    return tolerance / std::sqrt(off * off + sigma * sigma) * (1.0 / 6.0);
}
