"""What the side-by-side benchmarks share: the best of three runs of a command, each a
process of its own, and a batch file of values."""
import subprocess
import time


def best_of(cmd, runs=3):
    times = []
    for _ in range(runs):
        t = time.perf_counter()
        subprocess.run(cmd, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=False)
        times.append(time.perf_counter() - t)
    return min(times)


def write_batch(path, values):
    with open(path, "w") as fh:
        fh.write("".join(f"{v:.9g}\n" for v in values) + "Q\n")
