#!/usr/bin/python3
"""The shell's reports of large samples against numpy: 5000 and 10^6 values, from a file
and from standard input; n and every figure of the JSON that numpy can compute on its own
(the sample's figures, the histogram, within and overall sigma and indices, Cpm, expected
and observed ppm, the chart's limits and its test 1, the normality test's A^2, the
lognormal, Weibull and Box-Cox fits' parameters). Tests 2 to 8 and the worksheet's bound
rest on tables of their own. Usage: report_numpy_test.py ZORVIK. Exits 0 when all agree.
"""
import json
import math
import os
import subprocess
import sys
import tempfile

import numpy as np

ZORVIK = os.path.abspath(sys.argv[1])
LSL, USL = 46.5, 53.0
failures = []


def check(ok, what):
    if not ok:
        failures.append(what)


def close(got, want, rel, what, abs_tol=0.0):
    ok = got is not None and want is not None and math.isclose(got, want, rel_tol=rel, abs_tol=abs_tol)
    check(ok, f"{what}: {got!r}, numpy {want!r}")


def phi(z):
    return 0.5 * math.erfc(-z / math.sqrt(2.0))


def expected(x):
    """What numpy makes of the values: every figure compared."""
    n = x.size
    f = {"n": n, "mean": x.mean(), "sd": x.std(), "sd_n1": x.std(ddof=1), "min": x.min(), "max": x.max()}
    lo, hi = x.min(), x.max()
    q = (x - lo) / (hi - lo) * 20.0 + 1e-9  # the program's classes, its nudge included
    f["counts"] = np.bincount(np.clip(q.astype(np.int64), 0, 19), minlength=20)
    f["lows"] = lo + (np.arange(20) * (hi - lo)) * 0.05
    d = x - x.mean()
    m2, m3, m4 = (d**2).mean(), (d**3).mean(), (d**4).mean()
    f["median"] = np.median(x)
    f["skewness"], f["kurtosis"] = m3 / m2**1.5, m4 / m2**2 - 3.0
    mr = np.abs(np.diff(x))
    mr_bar = mr.mean()
    sw, so, m = mr_bar / 1.128, f["sd_n1"], x.mean()
    f["within"] = {"sigma": sw, "mr_bar": mr_bar, "cp": (USL - LSL) / (6 * sw), "cpl": (m - LSL) / (3 * sw),
                   "cpu": (USL - m) / (3 * sw)}
    f["overall"] = {"sigma": so, "pp": (USL - LSL) / (6 * so), "ppl": (m - LSL) / (3 * so),
                    "ppu": (USL - m) / (3 * so)}
    target = (LSL + USL) / 2
    f["overall"]["cpm"] = (USL - LSL) / (6 * math.sqrt(((x - target) ** 2).mean()))
    for key, s in (("within", sw), ("overall", so)):
        f[key]["ppm"] = {"below": 1e6 * phi((LSL - m) / s), "above": 1e6 * phi((m - USL) / s)}
    f["observed"] = {"below": int((x < LSL).sum()), "above": int((x > USL).sum())}
    f["chart"] = {"center": m, "ucl": m + 3 * sw, "lcl": m - 3 * sw, "mr_center": mr_bar, "mr_ucl": 3.267 * mr_bar}
    # The report numbers the file's rows from 1; a moving range is its later row's.
    f["test1_i"] = (np.nonzero(np.abs(x - m) > 3 * sw)[0] + 1).tolist()
    f["test1_mr"] = (np.nonzero(mr > 3.267 * mr_bar)[0] + 2).tolist()
    # Anderson-Darling A^2 against the normal of the mean and the n - 1 deviation.
    z = np.sort((x - m) / so)
    logs = np.array([math.log(phi(v)) for v in z])
    logs_up = np.array([math.log(phi(-v)) for v in z[::-1]])
    i = np.arange(1, n + 1)
    f["a2"] = -n - ((2 * i - 1) * (logs + logs_up)).sum() / n
    # Lognormal: mean and n - 1 deviation of ln x.
    lx = np.log(x)
    f["meanlog"], f["sdlog"] = lx.mean(), lx.std(ddof=1)
    # Weibull shape: the root of 1/k + mean(ln x) - sum(x^k ln x) / sum(x^k), by bisection
    # on values scaled by their maximum (the root does not change).
    ls = lx - lx.max()

    def g(k):
        w = np.exp(k * ls)
        return 1.0 / k + ls.mean() - (w * ls).sum() / w.sum()

    a, b = 1e-3, 1e4
    for _ in range(200):
        c = math.sqrt(a * b)
        a, b = (c, b) if g(c) > 0 else (a, c)
    k = math.sqrt(a * b)
    f["shape"] = k
    f["scale"] = math.exp(lx.max()) * np.exp(k * ls).mean() ** (1.0 / k)
    # Box-Cox lambda: the profile likelihood's maximum by a fine scan and golden section.
    dl = lx - lx.mean()

    def h(lam):
        y = dl if lam == 0 else np.expm1(lam * dl) / lam
        return -0.5 * n * math.log(y.var())

    grid = np.linspace(-5, 5, 201)
    j = int(np.argmax([h(v) for v in grid]))
    a, b = grid[max(j - 1, 0)], grid[min(j + 1, 200)]
    r = (math.sqrt(5) - 1) / 2
    while b - a > 1e-9:
        c, e = b - r * (b - a), a + r * (b - a)
        a, b = (a, e) if h(c) >= h(e) else (c, b)
    f["lambda"] = (a + b) / 2
    return f


def compare(j, f, where):
    check(j["n"] == f["n"], f"{where}: n {j['n']} for {f['n']}")
    for key, rel in (("mean", 1e-12), ("sd", 1e-10), ("sd_n1", 1e-10), ("min", 0), ("max", 0)):
        close(j[key], f[key], rel, f"{where}: {key}")
    counts = [c["count"] for c in j["histogram"]]
    check(counts == f["counts"].tolist(), f"{where}: histogram {counts} for {f['counts'].tolist()}")
    for k, c in enumerate(j["histogram"]):
        close(c["low"], f["lows"][k], 1e-15, f"{where}: class {k} lower limit")
    s = j["details"]["sample"]
    close(s["median"], f["median"], 0, f"{where}: median")
    close(s["skewness"], f["skewness"], 1e-7, f"{where}: skewness", 1e-12)
    close(s["kurtosis"], f["kurtosis"], 1e-7, f"{where}: kurtosis", 1e-12)
    close(s["anderson_darling"]["a2"], f["a2"], 1e-6, f"{where}: A^2", 1e-9)
    for side in ("below", "above"):
        check(s["observed"][side] == f["observed"][side], f"{where}: observed {side}")
        close(s["observed"][side + "_ppm"], 1e6 * f["observed"][side] / f["n"], 1e-12, f"{where}: observed ppm")
    for group in ("within", "overall"):
        for key, want in f[group].items():
            if key == "ppm":
                for side in ("below", "above"):
                    close(j[group]["ppm"][side], want[side], 1e-8, f"{where}: {group}.ppm.{side}", 1e-9)
            else:
                close(j[group][key], want, 1e-9, f"{where}: {group}.{key}")
    close(j["within"]["cpk"], min(f["within"]["cpl"], f["within"]["cpu"]), 1e-9, f"{where}: within.cpk")
    close(j["overall"]["ppk"], min(f["overall"]["ppl"], f["overall"]["ppu"]), 1e-9, f"{where}: overall.ppk")
    for key, want in f["chart"].items():
        close(j["chart"][key], want, 1e-9, f"{where}: chart.{key}")
    tests = {(t["test"], t["chart"]): t["points"] for t in j["chart"]["tests"]}
    check(tests.get((1, "I"), []) == f["test1_i"], f"{where}: test 1 on the individuals")
    check(tests.get((1, "MR"), []) == f["test1_mr"], f"{where}: test 1 on the moving ranges")
    nn = j["nonnormal"]
    close(nn["lognormal"]["meanlog"], f["meanlog"], 1e-12, f"{where}: meanlog")
    close(nn["lognormal"]["sdlog"], f["sdlog"], 1e-9, f"{where}: sdlog")
    close(nn["weibull"]["shape"], f["shape"], 1e-8, f"{where}: Weibull shape")
    close(nn["weibull"]["scale"], f["scale"], 1e-8, f"{where}: Weibull scale")
    close(nn["boxcox"]["lambda"], f["lambda"], 0, f"{where}: Box-Cox lambda", 1e-5)


def run(args, stdin_text):
    p = subprocess.run([ZORVIK, "--report", *args, "--format", "json", "--details", "--histogram",
                        "--tests", "1,mr",
                        "--lsl", str(LSL), "--usl", str(USL)],
                       input=stdin_text, capture_output=True, text=True)
    check(p.returncode == 0, f"{args}: status {p.returncode}: {p.stderr}")
    return json.loads(p.stdout)[0], p.stderr


rng = np.random.default_rng(20261226)
with tempfile.TemporaryDirectory() as tmp:
    for n in (5000, 1000000):
        # Slightly skewed, with a drift, so that the fits and the chart have something to say.
        x = 50.0 + rng.gamma(9.0, 0.35, n) + np.linspace(0.0, 0.4, n)
        text = "".join(repr(float(v)) + "\n" for v in x) + "Q\n"
        path = os.path.join(tmp, f"s{n}.dat")
        with open(path, "w") as fh:
            fh.write(text)
        f = expected(x)
        for args, stdin_text, where in (([path], None, f"{n} from a file"), (["-"], text, f"{n} from standard input")):
            j, err = run(args, stdin_text)
            check(err.startswith(f"zorvik: {'standard input' if stdin_text else path}: {n} values, all reported: "
                                 "the program itself replays only the first 1100\n"), f"{where}: stderr {err!r}")
            compare(j, f, where)

for line in failures[:40]:
    print("FAIL:", line, file=sys.stderr)
print(f"report_numpy: {len(failures)} failed")
sys.exit(1 if failures else 0)
