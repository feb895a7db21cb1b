#!/usr/bin/python3
"""zorvik --report of 10^6 values in text, JSON and HTML beside a short numpy script that
reads the same file and computes the same figures, each run as a process of its own,
best of three: for text those of its sections (the sample's, within and overall sigma
and indices, Cpm, ppm, the chart's limits and test 1), for JSON and HTML also the
histogram, the moments, A^2 and the lognormal, Weibull and Box-Cox fits.
ZORVIK should take at most half numpy's time, but for the price of the chart's tests,
which numpy's script does not compute: 200 simulated samples of 10^6 values, about 0.3 s
of every format on this machine's cores. Usage: report_vs_numpy.py ZORVIK
"""
import os
import sys
import tempfile

import numpy as np

from bench_runs import best_of, write_batch

NUMPY_SCRIPT = r'''
import math, sys
import numpy as np
x = np.loadtxt(sys.argv[1], comments="Q")
lsl, usl = 49.0, 56.0
n, m = x.size, x.mean()
sd, s = x.std(), x.std(ddof=1)
lo, hi = x.min(), x.max()
counts = np.bincount(np.clip(((x - lo) / (hi - lo) * 20 + 1e-9).astype(int), 0, 19), minlength=20)
d = x - m
skew, kurt = (d**3).mean() / (d**2).mean()**1.5, (d**4).mean() / (d**2).mean()**2 - 3
median = np.median(x)
mr = np.abs(np.diff(x)); sw = mr.mean() / 1.128
phi = lambda z: 0.5 * math.erfc(-z / math.sqrt(2))
idx = {sig: ((usl - lsl) / (6 * sig), (m - lsl) / (3 * sig), (usl - m) / (3 * sig),
             1e6 * phi((lsl - m) / sig), 1e6 * phi((m - usl) / sig)) for sig in (sw, s)}
cpm = (usl - lsl) / (6 * math.sqrt(((x - (lsl + usl) / 2) ** 2).mean()))
observed = (x < lsl).sum(), (x > usl).sum()
test1 = np.nonzero(np.abs(d) > 3 * sw)[0]
if sys.argv[2] == "text":  # the text report's figures end here: its sections and the study
    print(n, m, s, sw, idx[s][0], cpm, len(test1))
    sys.exit(0)
erfc = np.frompyfunc(math.erfc, 1, 1)
z = np.sort(d / s)
cdf = (0.5 * erfc(-z / math.sqrt(2))).astype(float)
i = np.arange(1, n + 1)
a2 = -n - ((2 * i - 1) * (np.log(cdf) + np.log(1 - cdf[::-1]))).sum() / n
lx = np.log(x); meanlog, sdlog = lx.mean(), lx.std(ddof=1)
ls = lx - lx.max(); k = 1.0
for _ in range(60):
    w = np.exp(k * ls); sw_, swl, swll = w.sum(), (w * ls).sum(), (w * ls * ls).sum()
    g = 1 / k + ls.mean() - swl / sw_
    dg = -1 / k**2 - (swll * sw_ - swl**2) / sw_**2
    step = g / dg; k -= step
    if abs(step) < 1e-12 * k: break
scale = math.exp(lx.max()) * np.exp(k * ls).mean() ** (1 / k)
dl = lx - lx.mean()
h = lambda lam: -0.5 * n * math.log((dl if lam == 0 else np.expm1(lam * dl) / lam).var())
grid = np.linspace(-5, 5, 41); j = int(np.argmax([h(v) for v in grid]))
a, b = grid[max(j - 1, 0)], grid[min(j + 1, 40)]; r = (math.sqrt(5) - 1) / 2
while b - a > 1e-7:
    c, e = b - r * (b - a), a + r * (b - a)
    a, b = (a, e) if h(c) >= h(e) else (c, b)
print(n, m, s, sw, idx[s][0], cpm, a2, meanlog, k, (a + b) / 2)
'''


zorvik = os.path.abspath(sys.argv[1])
with tempfile.TemporaryDirectory() as tmp:
    path = os.path.join(tmp, "million.dat")
    rng = np.random.default_rng(1)
    x = 50.0 + rng.gamma(9.0, 0.35, 1000000)
    write_batch(path, x)
    script = os.path.join(tmp, "figures.py")
    with open(script, "w") as fh:
        fh.write(NUMPY_SCRIPT)
    numpy_text = best_of([sys.executable, script, path, "text"])
    numpy_all = best_of([sys.executable, script, path, "all"])
    print(f"numpy {np.__version__}, 10^6 values: the text report's figures {numpy_text * 1000:.0f} ms, "
          f"the JSON's {numpy_all * 1000:.0f} ms")
    for fmt in ("text", "json", "html"):
        t = best_of([zorvik, "--report", path, "--lsl", "49", "--usl", "56", "--format", fmt])
        base = numpy_text if fmt == "text" else numpy_all
        print(f"zorvik --report --format {fmt:4}: {t * 1000:7.0f} ms   {t / base:5.2f} of numpy's time")
