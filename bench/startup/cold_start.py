#!/usr/bin/env python3
"""Cold start of the app: process start to the first drawn frame of the start screen, headless,
against the minimal SDL program (bench/reference) opening the same renderer and drawing one frame.

    bench/startup/cold_start.py BUILD_DIR [RUNS]

Each run starts `pelumo --headless --fixed-dt 0.02` on a fresh, empty data folder with a script
that waits until the consent dialog of the start screen is visible and then prints the tree of
the dialog. A frame is drawn at the end of the frame in which the condition first holds, so the
time from spawning the process to reading that output line is the cold start (the process's
teardown is not counted). The reference runs alternate with the app's, and the figure is the ratio
of the medians of the same run. Reports min, median and max in milliseconds; use a release build.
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


def reference_run(program: str) -> float:
    start = time.perf_counter()
    proc = subprocess.Popen([program, "--headless", "--one-frame"], stdout=subprocess.PIPE,
                            stderr=subprocess.DEVNULL, text=True)
    elapsed = None
    for line in proc.stdout:
        if line.startswith("first frame"):
            elapsed = (time.perf_counter() - start) * 1000.0
            break
    proc.stdout.close()
    proc.wait()
    if elapsed is None or proc.returncode != 0:
        sys.exit(f"the minimal SDL program drew no frame (exit code {proc.returncode})")
    return elapsed


def main() -> None:
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    app = os.path.join(sys.argv[1], "bin", "pelumo")
    reference = os.path.join(sys.argv[1], "bin", "pelumo-sdl-minimal")
    runs = int(sys.argv[2]) if len(sys.argv) > 2 else 10
    one_run(app)  # warms the file cache; not counted
    reference_run(reference)
    times, ref_times = [], []
    for _ in range(runs):
        times.append(one_run(app))
        ref_times.append(reference_run(reference))
    times.sort()
    ref_times.sort()
    print(f"cold start to the first drawn frame, {runs} runs each:")
    print(f"  app, start screen:    min {times[0]:.1f} ms, median {statistics.median(times):.1f} ms, "
          f"max {times[-1]:.1f} ms")
    print(f"  minimal SDL program:  min {ref_times[0]:.1f} ms, "
          f"median {statistics.median(ref_times):.1f} ms, max {ref_times[-1]:.1f} ms")
    print(f"  ratio of the medians: {statistics.median(times) / statistics.median(ref_times):.2f} x")


if __name__ == "__main__":
    main()
