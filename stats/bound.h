#pragma once
// Approximate lower confidence bound on Cpm at the desired alpha level, and its report
// section.

void compute_cpm_bound();
