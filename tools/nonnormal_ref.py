#!/usr/bin/python3
"""Expected values for tests/stats/nonnormal_test.cpp, computed once with mpmath at 40
digits (Weibull root by mpmath.findroot, Box-Cox maximum by a golden section in mpmath)
and cross-checked against scipy (weibull_min.fit with floc=0, boxcox_normmax 'mle').
Run: /usr/bin/python3 tools/nonnormal_ref.py  (needs python3-mpmath, python3-scipy)."""
import mpmath as mp
import numpy as np
from scipy import stats

mp.mp.dps = 40
PL, PH = mp.mpf('0.00135'), mp.mpf('0.99865')

def phi(z): return mp.ncdf(z)

def adp(a2s):
    # the program's four-piece p-value of the adjusted A*^2 (D'Agostino and Stephens)
    a = a2s
    if a < 0.2: p = 1 - mp.e**(-13.436 + 101.14*a - 223.73*a*a)
    elif a < 0.34: p = 1 - mp.e**(-8.318 + 42.796*a - 59.938*a*a)
    elif a < 0.6: p = mp.e**(0.9177 - 4.279*a - 1.38*a*a)
    else: p = mp.e**(1.2937 - 5.709*a + 0.0186*a*a)
    return min(max(p, 0), 1)

def ad(cdf_sorted):
    n = len(cdf_sorted)
    s = mp.fsum((2*i+1)*(mp.log(cdf_sorted[i]) + mp.log(1-cdf_sorted[n-1-i])) for i in range(n))
    return -n - s/n

def meansd(v):
    n = len(v); m = mp.fsum(v)/n
    return m, mp.sqrt(mp.fsum((x-m)**2 for x in v)/(n-1))

def pct(lsl, usl, lo, med, hi, below, above):
    r = {}
    if lsl is not None: r['ppl'] = (med-lsl)/(med-lo); r['below'] = 1e6*below
    if usl is not None: r['ppu'] = (usl-med)/(hi-med); r['above'] = 1e6*above
    if lsl is not None and usl is not None: r['pp'] = (usl-lsl)/(hi-lo)
    r['ppk'] = min(r[k] for k in ('ppl','ppu') if k in r)
    return r

def lognormal(x, lsl, usl):
    n = len(x); t = sorted(mp.log(v) for v in x); m, s = meansd(t)
    a2 = ad([phi((u-m)/s) for u in t])
    p = adp(a2*(1+mp.mpf(0.75)/n+mp.mpf(2.25)/n**2))
    q = lambda pr: mp.e**(m + s*mp.sqrt(2)*mp.erfinv(2*pr-1))
    below = phi((mp.log(lsl)-m)/s) if lsl is not None and lsl > 0 else 0
    above = 1-phi((mp.log(usl)-m)/s) if usl is not None else 0
    return dict(meanlog=m, sdlog=s, a2=a2, p=p, **pct(lsl, usl, q(PL), q(mp.mpf(0.5)), q(PH), below, above))

def weibull(x, lsl, usl):
    n = len(x); t = [mp.log(v) for v in x]; tb = mp.fsum(t)/n
    g = lambda k: 1/k + tb - mp.fsum(mp.e**(k*u)*u for u in t)/mp.fsum(mp.e**(k*u) for u in t)
    k0 = stats.weibull_min.fit(np.array(x, float), floc=0)[0]
    k = mp.findroot(g, mp.mpf(k0))
    lam = (mp.fsum(mp.e**(k*u) for u in t)/n)**(1/k)
    F = lambda v: 1-mp.e**(-(v/lam)**k)
    a2 = ad([F(v) for v in sorted(x)])
    q = lambda pr: lam*(-mp.log(1-pr))**(1/k)
    below = F(lsl) if lsl is not None and lsl > 0 else 0
    above = 1-F(usl) if usl is not None else 0
    sc = stats.weibull_min.fit(np.array(x, float), floc=0)
    return dict(shape=k, scale=lam, scipy_shape=sc[0], scipy_scale=sc[2], a2=a2,
                **pct(lsl, usl, q(PL), q(mp.mpf(0.5)), q(PH), below, above))

def bc(v, l): return mp.log(v) if l == 0 else (v**l-1)/l

def boxcox(x, lsl, usl, target):
    n = len(x); t = [mp.log(v) for v in x]; st = mp.fsum(t)
    def L(l):
        y = [bc(v, l) for v in x]; m = mp.fsum(y)/n
        return -n/mp.mpf(2)*mp.log(mp.fsum((u-m)**2 for u in y)/n) + (l-1)*st
    # coarse scan, then golden section in mpmath to 1e-20
    grid = [mp.mpf(-5) + j*mp.mpf('0.01') for j in range(1001)]
    j = max(range(1001), key=lambda i: L(grid[i]))
    a, b = grid[max(j-1, 0)], grid[min(j+1, 1000)]
    r = (mp.sqrt(5)-1)/2
    while b-a > mp.mpf('1e-20'):
        c, d = b-r*(b-a), a+r*(b-a)
        if L(c) >= L(d): b = d
        else: a = c
    lam = (a+b)/2
    if L(mp.mpf(5)) >= L(lam): lam = mp.mpf(5)
    if L(mp.mpf(-5)) >= L(lam): lam = mp.mpf(-5)
    y = [bc(v, lam) for v in x]; m, s = meansd(y)
    sw = mp.fsum(abs(y[i]-y[i-1]) for i in range(1, n))/(n-1)/mp.mpf('1.128')
    a2 = ad([phi((u-m)/s) for u in sorted(y)])
    p = adp(a2*(1+mp.mpf(0.75)/n+mp.mpf(2.25)/n**2))
    r = dict(lam=lam, scipy_lam=stats.boxcox_normmax(np.array(x, float), method='mle'),
             mean=m, sw=sw, so=s, a2=a2, p=p)
    ly = bc(lsl, lam) if lsl is not None and lsl > 0 else None
    uy = bc(usl, lam) if usl is not None and usl > 0 else None
    r['target'] = bc(target, lam) if target is not None and target > 0 else None
    r['lsl'], r['usl'] = ly, uy
    if ly is not None:
        r['cpl'] = (m-ly)/(3*sw); r['ppl'] = (m-ly)/(3*s); r['below'] = 1e6*phi((ly-m)/s)
    if uy is not None:
        r['cpu'] = (uy-m)/(3*sw); r['ppu'] = (uy-m)/(3*s); r['above'] = 1e6*phi((m-uy)/s)
    if ly is not None and uy is not None:
        r['cp'] = (uy-ly)/(6*sw); r['pp'] = (uy-ly)/(6*s)
    return r

def normal(x):
    n = len(x); v = sorted(mp.mpf(u) for u in x); m, s = meansd(v)
    a2 = ad([phi((u-m)/s) for u in v])
    return dict(a2=a2, p=adp(a2*(1+mp.mpf(0.75)/n+mp.mpf(2.25)/n**2)))

SHIFT1 = [49.82, 50.11, 50.34, 49.67, 50.02, 49.95, 50.48, 49.73, 50.19, 49.88, 50.07, 50.26,
    49.58, 50.13, 49.91, 50.39, 49.79, 50.04, 50.22, 49.85, 50.61, 49.97, 50.15, 49.69,
    50.31, 50.00, 49.76, 50.09, 49.93, 50.44, 49.62, 50.17, 50.05, 49.84, 50.28, 49.99,
    50.12, 49.71, 50.36, 49.90, 50.01, 49.81, 50.24, 49.96, 50.53, 49.77, 50.08, 49.87,
    50.19, 49.94, 49.51, 50.14, 50.03, 49.86, 50.32, 49.98, 50.10, 49.74, 50.21, 49.92]
SAMPLES = {
    # name: (values, lsl, usl, target)
    'skewed': ([0.012, 0.031, 0.008, 0.019, 0.044, 0.015, 0.022, 0.009, 0.027, 0.061, 0.017,
                0.013, 0.035, 0.021, 0.010, 0.025, 0.018, 0.052, 0.014, 0.029], None, 0.08, None),
    'heavy': ([1.2, 0.8, 1.1, 0.9, 1.0, 1.3, 0.7, 1.05, 9.5, 0.95, 1.15, 0.85, 25.0, 1.0,
               0.92, 1.08], 0.5, 5.0, 1.0),
    'normal': (SHIFT1, 49.0, 51.0, 50.0),
    'tiny': ([3.1, 2.7, 3.4, 2.9, 3.8, 3.0, 2.5, 3.3], 2.0, 4.0, 3.0),
    'wide': ([1.0, 1.0, 1.01, 1.02, 1.05, 1.1, 1.5, 3.0, 10.0, 60.0], 0.9, 100.0, None),
    'left': ([2.0, 1.99, 1.98, 1.97, 1.95, 1.9, 1.8, 1.5, 1.0, 1.96, 1.94, 1.985], 1.2, 2.05, 1.9),
    # the shell test's skewed file under a fresh run's limits 0, 100, target 50
    'stairs': ([1, 1, 1, 1, 1, 2, 2, 3, 5, 30], 0.0, 100.0, 50.0),
    'outside': ([5.2, 3.1, 7.8, 4.4, 6.1, 2.9, 9.5, 3.8, 5.5, 4.9, 12.1, 3.3], -1.0, 1e9, None),
}

import sys
CPP = '--cpp' in sys.argv  # rows for the test's table instead of the readable dump

def g(d, k):
    v = d.get(k)
    return 'NAN' if v is None else mp.nstr(mp.mpf(v), 10)

def ppk2(d, a, b):
    v = [d[k] for k in (a, b) if k in d and d[k] is not None]
    return min(v) if v else None

for name, (x, lsl, usl, target) in SAMPLES.items():
    xs = [mp.mpf(repr(v)) for v in x]
    L = lambda v: None if v is None else mp.mpf(repr(v))
    nm, ln = normal(xs), lognormal(xs, L(lsl), L(usl))
    wb, bx = weibull(xs, L(lsl), L(usl)), boxcox(xs, L(lsl), L(usl), L(target))
    if CPP:
        bx['cpk'], bx['ppk'] = ppk2(bx, 'cpl', 'cpu'), ppk2(bx, 'ppl', 'ppu')
        print('    {"%s", %s,' % (name, g(nm, 'p')))
        print('     {%s},' % ', '.join(g(ln, k) for k in
              ('meanlog', 'sdlog', 'a2', 'p', 'pp', 'ppk', 'below', 'above')))
        print('     {%s},' % ', '.join(g(wb, k) for k in
              ('shape', 'scale', 'a2', 'pp', 'ppk', 'below', 'above')))
        print('     {%s}},' % ', '.join(g(bx, k) for k in
              ('lam', 'a2', 'p', 'mean', 'sw', 'so', 'lsl', 'usl', 'target', 'cp', 'cpk',
               'pp', 'ppk', 'below', 'above')))
        continue
    print('==', name)
    print(' normal', {k: mp.nstr(v, 10) for k, v in normal(xs).items()})
    print(' lognormal', {k: mp.nstr(v, 10) for k, v in lognormal(xs, L(lsl), L(usl)).items()})
    print(' weibull', {k: mp.nstr(v, 10) for k, v in weibull(xs, L(lsl), L(usl)).items()})
    print(' boxcox', {k: (None if v is None else mp.nstr(mp.mpf(v), 10))
                      for k, v in boxcox(xs, L(lsl), L(usl), L(target)).items()})
