#!/usr/bin/python3
"""zorvik --report of 10^6 values in subgroups of 5 (text, every figure and interval)
beside a numpy and scipy script that reads the same file and computes the same figures,
each run as a process of its own, best of three: the subgroups' means, ranges and
deviations, the within sigma by the pooled, R-bar and S-bar estimators (exact d2 and d3 by
scipy's quadrature, c4 from the gamma function) and their nu, the overall s, the eight
indices and Cpm, expected and observed ppm, the X-bar and R charts' limits and test 1 on
both, and the nine two-sided intervals (chi-square and normal points from scipy.stats).
ZORVIK should take under 1 s and at most half the script's time.
Usage: subgroup_vs_numpy.py ZORVIK
"""
import os
import sys
import tempfile

import numpy as np

from bench_runs import best_of, write_batch
import scipy

SCRIPT = r'''
import math, sys
import numpy as np
from scipy import integrate, special, stats
x = np.loadtxt(sys.argv[1], comments="Q")
lsl, usl, level, n = 49.0, 51.0, 0.95, 5
N, m = x.size, x.mean()
k = N // n
g = x[:k * n].reshape(k, n)
means, ranges, sds = g.mean(1), g.max(1) - g.min(1), g.std(1, ddof=1)
c4 = lambda v: math.sqrt(2 / (v - 1)) * math.exp(special.gammaln(v / 2) - special.gammaln((v - 1) / 2))
phi = stats.norm.cdf
d2 = integrate.quad(lambda t: 1 - phi(t) ** n - phi(-t) ** n, -12, 12, epsabs=1e-13)[0]
above = lambda w: 1 - n * integrate.quad(lambda t: stats.norm.pdf(t) * (phi(t + w) - phi(t)) ** (n - 1),
                                         -12, 12, epsabs=1e-13)[0]
d3 = math.sqrt(integrate.quad(lambda w: 2 * w * above(w), 0, 16, epsabs=1e-12)[0] - d2 * d2)
d = k * (n - 1)
pooled = math.sqrt((sds ** 2).mean()) / c4(d + 1)
rbar, sbar = ranges.mean() / d2, sds.mean() / c4(n)
nu = {"pooled": d, "rbar": 0.9 * k * (n - 1), "sbar": 0.95 * k * (n - 1)}
s = x.std(ddof=1)
def indices(sig):
    return ((usl - lsl) / (6 * sig), (m - lsl) / (3 * sig), (usl - m) / (3 * sig),
            1e6 * phi((lsl - m) / sig), 1e6 * phi((m - usl) / sig))
within, overall = indices(pooled), indices(s)
cpk, ppk = min(within[1:3]), min(overall[1:3])
t = (lsl + usl) / 2
cpm = (usl - lsl) / (6 * math.sqrt(((x - t) ** 2).mean()))
observed = (x < lsl).sum(), (x > usl).sum()
a = 1 - level
def chi2_ci(c, v):
    return c * math.sqrt(stats.chi2.ppf(a / 2, v) / v), c * math.sqrt(stats.chi2.ppf(1 - a / 2, v) / v)
z = stats.norm.ppf(1 - a / 2)
def norm_ci(c, v):
    h = z * math.sqrt(1 / (9 * N) + c * c / (2 * v))
    return c - h, c + h
cis = [chi2_ci(within[0], d)] + [norm_ci(c, d) for c in (within[1], within[2], cpk)]
cis += [chi2_ci(overall[0], N - 1)] + [norm_ci(c, N - 1) for c in (overall[1], overall[2], ppk)]
aa = (m - t) / s
cis.append(chi2_ci(cpm, N * (1 + aa * aa) ** 2 / (1 + 2 * aa * aa)))
half = 3 * pooled / math.sqrt(n)
test1 = np.nonzero(np.abs(means - m) > half)[0]
r_ucl = (d2 + 3 * d3) * pooled
r_test1 = np.nonzero(ranges > r_ucl)[0]
print(N, m, s, pooled, rbar, sbar, within[0], cpk, ppk, cpm, cis[3], len(test1), len(r_test1))
'''


zorvik = os.path.abspath(sys.argv[1])
with tempfile.TemporaryDirectory() as tmp:
    path = os.path.join(tmp, "million.dat")
    rng = np.random.default_rng(29)
    x = 50.0 + rng.normal(0.0, 0.3, 1000000)
    write_batch(path, x)
    script = os.path.join(tmp, "figures.py")
    with open(script, "w") as fh:
        fh.write(SCRIPT)
    base = best_of([sys.executable, script, path])
    print(f"numpy {np.__version__} and scipy {scipy.__version__}, 10^6 values in subgroups of 5: "
          f"{base * 1000:.0f} ms")
    for fmt in ("text", "json"):
        t = best_of([zorvik, "--report", path, "--subgroup", "5", "--lsl", "49", "--usl", "51",
                     "--format", fmt])
        print(f"zorvik --report --subgroup 5 --format {fmt:4}: {t * 1000:7.0f} ms   "
              f"{t / base:5.2f} of the script's time")
