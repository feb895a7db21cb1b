#!/usr/bin/python3
"""Reference figures for the subgroup tests, computed once from the definitions with
mpmath (30 digits) and scipy, independently of the program's code: d2, d3 by nested
quadrature of the range's distribution, c4 from the gamma function, the within sigma of
subgroups of unequal sizes by the three estimators, and the confidence intervals.
Usage: subgroup_ref.py (prints the values the tests hold)."""
import functools
import math

import mpmath as mp
from scipy import stats

mp.mp.dps = 30


def phi(x):
    return mp.ncdf(x)


@functools.lru_cache(maxsize=None)
def d2(n):
    return 2 * mp.quad(lambda x: 1 - phi(x) ** n - phi(-x) ** n, [0, 4, 8, 14])


@functools.lru_cache(maxsize=None)
def d3(n):
    dens = lambda x: mp.npdf(x)
    def above(w):
        inner = mp.quad(lambda x: dens(x) * (phi(x + w) - phi(x)) ** (n - 1), [-14, -4, 0, 4, 14])
        return 1 - n * inner
    second = mp.quad(lambda w: 2 * w * above(w), [0, 2, 4, 6, 9, 14, 20])
    return mp.sqrt(second - d2(n) ** 2)


def c4(n):
    n = mp.mpf(n)
    return mp.sqrt(2 / (n - 1)) * mp.gamma(n / 2) / mp.gamma((n - 1) / 2)


def main():
    print("constants n, d2, d3, c4")
    for n in (2, 3, 4, 5, 6, 7, 8, 10, 15, 25, 50):
        print(n, mp.nstr(d2(n), 20), mp.nstr(d3(n), 20), mp.nstr(c4(n), 20))
    for n in (100, 1000):
        print(n, mp.nstr(d2(n), 20), mp.nstr(c4(n), 20))
    print("c4(1e6 + 1)", mp.nstr(c4(10 ** 6 + 1), 20))

    # Unequal sizes: 4, 3, 5, 1 and 2 values, in 30-digit arithmetic from the decimals.
    groups = [[10.2, 9.8, 10.5, 10.1], [9.7, 10.4, 10.0], [10.3, 9.9, 10.6, 10.2, 9.6],
              [10.8], [10.1, 9.5]]
    k = [[mp.mpf(repr(v)) for v in g] for g in groups if len(g) > 1]

    def sd(g):
        m = sum(g) / len(g)
        return mp.sqrt(sum((x - m) ** 2 for x in g) / (len(g) - 1))
    d = sum(len(g) - 1 for g in k)
    sp = mp.sqrt(sum((len(g) - 1) * sd(g) ** 2 for g in k) / d)
    pooled = sp / c4(d + 1)
    f = [d2(len(g)) ** 2 / d3(len(g)) ** 2 for g in k]
    rbar = sum(fi * (max(g) - min(g)) / d2(len(g)) for fi, g in zip(f, k)) / sum(f)
    h = [c4(len(g)) ** 2 / (1 - c4(len(g)) ** 2) for g in k]
    sbar = sum(hi * sd(g) / c4(len(g)) for hi, g in zip(h, k)) / sum(h)
    print("unequal: sp", mp.nstr(sp, 20), "pooled", mp.nstr(pooled, 20), "rbar", mp.nstr(rbar, 20),
          "sbar", mp.nstr(sbar, 20))

    # Intervals: the 75-value study at 90 %, and a one-sided case at 95 %.
    def chi2_ci(c, nu, level):
        a = 1 - level
        return (c * math.sqrt(stats.chi2.ppf(a / 2, nu) / nu),
                c * math.sqrt(stats.chi2.ppf(1 - a / 2, nu) / nu))

    def norm_ci(c, n, nu, level):
        z = stats.norm.ppf(1 - (1 - level) / 2)
        half = z * math.sqrt(1 / (9 * n) + c * c / (2 * nu))
        return c - half, c + half
    print("Cp 0.508962 nu 74 90%%: %.9g %.9g" % chi2_ci(0.508962, 74, 0.90))
    print("Cpk 0.411920 n 75 nu 74 90%%: %.9g %.9g" % norm_ci(0.411920, 75, 74, 0.90))
    print("Cp 1.5 nu 8.1 95%%: %.17g %.17g" % chi2_ci(1.5, 8.1, 0.95))
    print("CPU 1.2 n 20 nu 19 95%%: %.17g %.17g" % norm_ci(1.2, 20, 19, 0.95))
    a = (10.4 - 10.0) / 0.5
    nu = 30 * (1 + a * a) ** 2 / (1 + 2 * a * a)
    print("Boyles n 30 a 0.8: nu %.17g, Cpm 0.9: %.17g %.17g" % ((nu,) + chi2_ci(0.9, nu, 0.95)))
    print("nu 1e6 - 1, Cp 1.33, 95%%: %.17g %.17g" % chi2_ci(1.33, 999999, 0.95))


main()
