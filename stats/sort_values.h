#pragma once
// v[0..n) in ascending order, no NaN among them; tmp: room for n doubles. Short samples by
// std::sort, long ones by a radix sort of the bits, turned so that they order as the
// numbers do (-0 before +0), in 6 passes of 11 bits: several times faster than
// std::sort for 10^6 values, and the same order but for the signs of zeros.
void sort_values(double *v, int n, double *tmp);
