#!/usr/bin/python3
"""Independent reference for the price of the chart's tests (tests/stats/chart_price_test.cpp).

Stable normal samples from numpy's PCG64 (seed 20270104), not the program's generator;
limits from each sample as the chart takes them (mean, MR-bar / 1.128, 3.267 MR-bar);
the eight tests written here from their rules, vectorised over the replications:
  1 a point beyond 3 sigma; 2 nine in a row on one side of the centre; 3 six in a row
  rising or falling; 4 fourteen in a row alternating; 5 two of three beyond 2 sigma on
  one side, the last of them beyond; 6 four of five beyond 1 sigma on one side, the last
  beyond; 7 fifteen in a row within 1 sigma; 8 eight in a row beyond 1 sigma, either side;
  MR a moving range above 3.267 MR-bar. Every comparison strict.
Prints, for n = 25, 50, 100 and four sets, P(K >= 1), P(K >= 3) and P(K >= 1) with points
n/2+1..n shifted by 1 sigma, K the points flagged by at least one test of the set.

Run once (a few minutes): /usr/bin/python3 tools/chart_price_ref.py [replications]
The table in the test was made with 10^6 replications.
"""
import sys

import numpy as np

SETS = {"1": 0x001, "1,2,5,6": 0x033, "1-8": 0x0FF, "1-8,mr": 0x1FF}


def flagged(x, tests):
    """Points flagged by at least one chosen test, per row of x (replications x n)."""
    reps, n = x.shape
    c = x.mean(axis=1)
    mr = np.abs(np.diff(x, axis=1))
    mr_bar = mr.mean(axis=1)
    s = mr_bar / 1.128
    u = [c + k * s for k in (1, 2, 3)]
    lo = [c - k * s for k in (1, 2, 3)]
    count = np.zeros(reps, dtype=np.int64)
    above = np.zeros(reps, dtype=np.int64)
    below = np.zeros(reps, dtype=np.int64)
    up = np.zeros(reps, dtype=np.int64)
    down = np.zeros(reps, dtype=np.int64)
    alt = np.zeros(reps, dtype=np.int64)
    last = np.zeros(reps, dtype=np.int64)
    inside = np.zeros(reps, dtype=np.int64)
    outside = np.zeros(reps, dtype=np.int64)
    hist = {}  # beyond-zone indicators of earlier points, for tests 5 and 6
    for i in range(n):
        v = x[:, i]
        f = np.zeros(reps, dtype=bool)
        if tests & 0x01:
            f |= (v > u[2]) | (v < lo[2])
        above = np.where(v > c, above + 1, 0)
        below = np.where(v < c, below + 1, 0)
        if tests & 0x02:
            f |= (above >= 9) | (below >= 9)
        step = np.sign(v - x[:, i - 1]).astype(np.int64) if i > 0 else np.zeros(reps, np.int64)
        up = np.where(step > 0, up + 1, 1)
        down = np.where(step < 0, down + 1, 1)
        if tests & 0x04:
            f |= (up >= 6) | (down >= 6)
        alt = np.where(step == 0, 1, np.where(step == -last, alt + 1, 2))
        last = step
        if tests & 0x08:
            f |= alt >= 14
        a2, b2, a1, b1 = v > u[1], v < lo[1], v > u[0], v < lo[0]
        hist[i] = (a2, b2, a1, b1)
        if tests & 0x10:
            na = sum(hist[j][0].astype(int) for j in range(max(0, i - 2), i + 1))
            nb = sum(hist[j][1].astype(int) for j in range(max(0, i - 2), i + 1))
            f |= (a2 & (na >= 2)) | (b2 & (nb >= 2))
        if tests & 0x20:
            na = sum(hist[j][2].astype(int) for j in range(max(0, i - 4), i + 1))
            nb = sum(hist[j][3].astype(int) for j in range(max(0, i - 4), i + 1))
            f |= (a1 & (na >= 4)) | (b1 & (nb >= 4))
        hist.pop(i - 5, None)
        inside = np.where((v > lo[0]) & (v < u[0]), inside + 1, 0)
        if tests & 0x40:
            f |= inside >= 15
        outside = np.where((v > u[0]) | (v < lo[0]), outside + 1, 0)
        if tests & 0x80:
            f |= outside >= 8
        if tests & 0x100 and i > 0:
            f |= mr[:, i - 1] > 3.267 * mr_bar
        count += f
    return count


def main():
    total = int(sys.argv[1]) if len(sys.argv) > 1 else 1000000
    rng = np.random.Generator(np.random.PCG64(20270104))
    chunk = 50000
    print("// n, set, P(K >= 1), P(K >= 3), power at 1 sigma; %d replications" % total)
    for n in (25, 50, 100):
        sums = {name: np.zeros(3) for name in SETS}
        for start in range(0, total, chunk):
            x = rng.standard_normal((min(chunk, total - start), n))
            shifted = x.copy()
            shifted[:, n // 2:] += 1.0
            for name, tests in SETS.items():
                k = flagged(x, tests)
                ks = flagged(shifted, tests)
                sums[name] += [np.sum(k >= 1), np.sum(k >= 3), np.sum(ks >= 1)]
        for name, tests in SETS.items():
            a, b, p = sums[name] / total
            print("{%d, 0x%03X, %.6f, %.6f, %.6f}," % (n, tests, a, b, p))
        sys.stdout.flush()


if __name__ == "__main__":
    main()
