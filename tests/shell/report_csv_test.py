#!/usr/bin/python3
"""--format csv read back by Python's csv module against the JSON of the same run: the
heading names every scalar of the objects by its dotted path but the worksheet's training
figures (indices, bound, details.worksheet), each file's row holds the JSON's value (the
same double, the same text), empty where the JSON has null or lacks the figure, and
chart.flagged counts the observations the chosen tests flagged; quoting as RFC 4180 says
(a file name with a comma, quotes and a line break). Usage: report_csv_test.py ZORVIK.
Exits 0 when all agree.
"""
import csv
import io
import json
import os
import shutil
import subprocess
import sys
import tempfile

ZORVIK = os.path.abspath(sys.argv[1])
SHIFT1 = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "docs", "examples", "SHIFT1.DAT")
failures = []


def check(ok, what):
    if not ok:
        failures.append(what)


WORKSHEET = ("indices", "bound", "details.worksheet")


def flagged(chart):
    """Observations flagged by the chosen tests, each once."""
    chosen = chart.get("tests_chosen")
    points = set()
    for t in chart.get("tests") or []:
        name = str(t["test"]) if t["chart"] in ("I", "Xbar") else "mr"
        if chosen is None or name in chosen:
            points.update(t["points"])
    return len(points)


def flatten(obj, prefix, out):
    for key, value in obj.items():
        path = f"{prefix}.{key}" if prefix else key
        if path in WORKSHEET:
            continue
        if path == "chart" and isinstance(value, dict):
            value = dict(value, flagged=flagged(value))
        if isinstance(value, dict):
            flatten(value, path, out)
        elif not isinstance(value, list):
            out[path] = value


def run(names, fmt, options, cwd):
    p = subprocess.run([ZORVIK, "--report", *names, "--format", fmt, *options], cwd=cwd,
                       capture_output=True)
    return p.returncode, p.stdout


with tempfile.TemporaryDirectory() as tmp:
    shutil.copy(SHIFT1, os.path.join(tmp, "SHIFT1.DAT"))
    odd = 'we,ird "name"\nline.dat'
    files = {"one.dat": "50.5\nQ\n", "skewed.dat": "".join(f"{1.1 ** k:.6f}\n" for k in range(30)) + "Q\n", odd: "49.9\n50.1\n50.4\nQ\n"}
    for name, text in files.items():
        with open(os.path.join(tmp, name), "w") as fh:
            fh.write(text)
    names = ["SHIFT1.DAT", *files, "missing.dat"]
    for options in ([], ["--lsl", "49", "--usl", "51", "--details", "--alpha", "0.05"], ["--usl", "51"]):
        where = " ".join(options) or "no options"
        status_json, out_json = run(names, "json", options, tmp)
        status_csv, out_csv = run(names, "csv", options, tmp)
        check(status_csv == status_json == 1, f"{where}: status {status_csv} (missing.dat makes 1)")
        # Each record ends in CR LF; the one bare LF is the odd name's, inside its quotes.
        check(out_csv.endswith(b"\r\n") and out_csv.replace(b"\r\n", b"").count(b"\n") == 1,
              f"{where}: CR LF line ends")
        objects = json.loads(out_json)
        rows = list(csv.reader(io.StringIO(out_csv.decode("utf-8"), newline="")))
        check(len(rows) == 1 + len(objects), f"{where}: {len(rows)} rows for {len(objects)} files")
        header = rows[0]
        flat = []
        for o in objects:
            d = {}
            flatten(o, "", d)
            flat.append(d)
        # Every scalar of every object has its column; a null object another file fills is
        # its columns, not one of its own.
        paths = {p for d in flat for p in d}
        wanted = {p for p in paths if not any(q.startswith(p + ".") for q in paths)}
        check(set(header) == wanted, f"{where}: heading {sorted(set(header) ^ wanted)}")
        check(len(header) == len(set(header)), f"{where}: a column twice")
        check(header[:4] == ["file", "column", "n", "mean"], f"{where}: heading starts {header[:4]}")
        check(not any(h == w or h.startswith(w + ".") for h in header for w in WORKSHEET),
              f"{where}: a worksheet's figure in the heading")
        if options:
            check("chart.flagged" in header, f"{where}: no chart.flagged")
        for d, row, o in zip(flat, rows[1:], objects):
            check(len(row) == len(header), f"{where}: {o['file']}: {len(row)} cells")
            for name, cell in zip(header, row):
                want = d.get(name)
                label = f"{where}: {o['file']!r} {name}"
                if want is None:
                    check(cell == "", f"{label}: {cell!r} for null")
                elif isinstance(want, str):
                    check(cell == want, f"{label}: {cell!r}")
                elif isinstance(want, bool):
                    check(cell == ("true" if want else "false"), f"{label}: {cell!r}")
                else:
                    check(cell != "" and float(cell) == want and (isinstance(want, float) or cell == str(want)),
                          f"{label}: {cell!r} for {want!r}")
        check(rows[1 + names.index(odd)][0] == odd, f"{where}: the odd name read back")

for line in failures[:40]:
    print("FAIL:", line, file=sys.stderr)
print(f"report_csv: {len(failures)} failed")
sys.exit(1 if failures else 0)
