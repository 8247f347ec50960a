#!/usr/bin/env python3
"""Start-up in both forms of the logic, headless against the reference server.

    bench/startup/forms_start.py BUILD_DIR [RUNS]

Starts the reference server on a free loopback port with the build's content (the course pack
carries the signed code module), then runs the app RUNS times in each form (`--code-loading
linked`, and `--code-loading module` with the build's development key), alternating, each on a
fresh, empty data folder: the script waits for the consent dialog, agrees, presses start and
waits for the sign-in panel. Two times are taken from spawning the process: the start screen's
first frame (the consent dialog's tree line) and the sign-in panel (its button's tree line; the
module form downloads, checks and loads the module on the way). Reports min, median and max in
milliseconds per form; use a release build.
"""
import os
import statistics
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from reference_server import reference_server  # noqa: E402

START = "UI/DefaultCanvas/LocalLaunch"
SIGNIN = "UI/DefaultCanvas/FastLogin/InputPhoneDialog/ButtonNext"


def one_run(build, port, form, key):
    with tempfile.TemporaryDirectory(prefix="pelumo-forms-") as tmp:
        command = [os.path.join(build, "bin", "pelumo"), "--headless", "--fixed-dt", "0.02",
                   "--server", f"http://127.0.0.1:{port}/", "--data-dir",
                   os.path.join(tmp, "data"), "--cache-dir", os.path.join(tmp, "cache"),
                   "--code-loading", form, "--script", "-"]
        if form == "module":
            command += ["--module-key", key]
        start = time.perf_counter()
        proc = subprocess.Popen(command, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                stderr=subprocess.DEVNULL, text=True)
        proc.stdin.write(
            f"wait-for {START}/AgreeDialog/First/Confirm visible 600\n"
            f"tree {START}/AgreeDialog/First/Confirm\ntap {START}/AgreeDialog/First/Confirm\n"
            f"wait-for {START}/Logo/StartBtn visible 600\ntap {START}/Logo/StartBtn\n"
            f"wait-for {SIGNIN} visible 600\ntree {SIGNIN}\nquit\n")
        proc.stdin.flush()
        first = signin = None
        for line in proc.stdout:
            if first is None and line.startswith(f"{START}/AgreeDialog/First/Confirm +"):
                first = (time.perf_counter() - start) * 1000.0
            if line.startswith(SIGNIN + " +"):
                signin = (time.perf_counter() - start) * 1000.0
                break
        proc.stdin.close()
        proc.stdout.close()
        proc.wait()
        if first is None or signin is None or proc.returncode != 0:
            sys.exit(f"the {form} run did not reach the sign-in panel (exit {proc.returncode})")
        return first, signin


def summary(values):
    return (f"min {min(values):.0f}, median {statistics.median(values):.0f}, "
            f"max {max(values):.0f} ms")


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    build = sys.argv[1]
    runs = int(sys.argv[2]) if len(sys.argv) > 2 else 5
    with open(os.path.join(build, "signing", "dev.key.pub"), encoding="utf-8") as f:
        key = f.read().strip()
    results = {"linked": ([], []), "module": ([], [])}
    with tempfile.TemporaryDirectory(prefix="pelumo-forms-server-") as tmp:
        with reference_server(build, tmp) as port:
            for _ in range(runs):
                for form in ("linked", "module"):
                    first, signin = one_run(build, port, form, key)
                    results[form][0].append(first)
                    results[form][1].append(signin)
    for form, (first, signin) in results.items():
        print(f"{form}, {runs} runs: first frame {summary(first)}; sign-in panel {summary(signin)}")


if __name__ == "__main__":
    main()
