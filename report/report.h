#pragma once
// Every section of the ".out" report and every line of the ".dat" recording, each text
// written here only. The writers take plain records and append to any stream; the caller
// then checks the write (file_check_written on the program's files).
#include <cstdint>
#include <cstdio>

#include "stats/bound.h"
#include "stats/indices.h"
#include "stats/sample.h"
#include "stats/simulate.h"

// Each writer returns 0, or -1 when a piece could not be written; the stream's error
// flag then says the same.

// "Sample Statistics...": size, mean, deviation and extremes of the sample.
int report_sample(FILE *f, const SampleSummary *s);
// "Capability Indices and Bounds for...": the process, alpha, the indices and the bound.
int report_bound(FILE *f, const Process *p, const Indices *ix, double alpha, const Bound *b);
// The head of the simulation section: what the run draws from and its seed word.
int report_sim_head(FILE *f, const Process *p, double tolerance, int16_t seed);
// The end of the simulation section: the replications done and the fraction below bound.
int report_sim_result(FILE *f, const SimCounts *c, double bound);

// One observation of the recording, and the Q line that ends it.
int report_record_value(FILE *f, double v);
int report_record_end(FILE *f);

// After writing to one of the program's files: when a write has failed (disk full, file
// too large, I/O error), cuts the file back to its last whole line, says so in a box that
// waits for a key, and closes the stream so that nothing more goes to it. Returns -1
// then, else 0 (also for a stream not open).
int file_check_written(FILE **f, const char *name);
