#!/usr/bin/env python3
"""Cold start of the app: process start to the first drawn frame of the start screen, headless.

    bench/startup/cold_start.py BUILD_DIR [RUNS]

Each run starts `pelumo --headless --fixed-dt 0.02` on a fresh, empty data folder with a script
that waits until the consent dialog of the start screen is visible and then prints the tree of
the dialog. A frame is drawn at the end of the frame in which the condition first holds, so the
time from spawning the process to reading that output line is the cold start (the process's
teardown is not counted). Reports min, median and max in milliseconds; use a release build.
"""
import os
import statistics
import subprocess
import sys
import tempfile
import time

SCREEN = "UI/DefaultCanvas/LocalLaunch/AgreeDialog"


def one_run(app: str) -> float:
    with tempfile.TemporaryDirectory(prefix="pelumo-cold-") as tmp:
        script = os.path.join(tmp, "cold.script")
        with open(script, "w", encoding="utf-8") as f:
            f.write(f"wait-for {SCREEN} visible 600\ntree {SCREEN}\nquit\n")
        start = time.perf_counter()
        proc = subprocess.Popen(
            [app, "--headless", "--fixed-dt", "0.02", "--server", "http://127.0.0.1:9/",
             "--data-dir", os.path.join(tmp, "data"), "--cache-dir", os.path.join(tmp, "cache"),
             "--script", script],
            stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        elapsed = None
        for line in proc.stdout:
            if line.startswith(SCREEN + " +"):
                elapsed = (time.perf_counter() - start) * 1000.0
                break
        proc.stdout.close()
        proc.wait()
        if elapsed is None or proc.returncode != 0:
            sys.exit(f"the start screen did not come up (exit code {proc.returncode})")
        return elapsed


def main() -> None:
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    app = os.path.join(sys.argv[1], "bin", "pelumo")
    runs = int(sys.argv[2]) if len(sys.argv) > 2 else 10
    one_run(app)  # warms the file cache; not counted
    times = sorted(one_run(app) for _ in range(runs))
    print(f"cold start to the first drawn start screen, {runs} runs: "
          f"min {times[0]:.1f} ms, median {statistics.median(times):.1f} ms, "
          f"max {times[-1]:.1f} ms")


if __name__ == "__main__":
    main()
