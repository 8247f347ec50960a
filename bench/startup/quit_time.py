#!/usr/bin/env python3
"""Time from `quit` to the end of the process, with the reading hall on screen, headless.

    bench/startup/quit_time.py BUILD_DIR [RUNS]

Starts the reference server on a free loopback port, signs in once through the sign-in panel (the
server's development code), then runs the app RUNS times on that data folder: the stored sign-in
opens the hall, the script waits for the hall's class buttons and prints the tree of one of them,
and the time from writing `quit` to the exit of the process is taken. Reports min, median and max
in milliseconds and each run's exit status; use a release build.
"""
import os
import statistics
import subprocess
import sys
import tempfile
import time
import urllib.request

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from reference_server import reference_server  # noqa: E402

START = "UI/DefaultCanvas/LocalLaunch"
SIGNIN = "UI/DefaultCanvas/FastLogin"
HALL_BUTTON = "UI/DefaultCanvas/ReadHall/HallRoot/Top/classbtn1"
PHONE = "13800000001"


def app_command(build, tmp, port):
    return [os.path.join(build, "bin", "pelumo"), "--headless", "--fixed-dt", "0.02",
            "--server", f"http://127.0.0.1:{port}/", "--data-dir", os.path.join(tmp, "data"),
            "--cache-dir", os.path.join(tmp, "cache"), "--script", "-"]


def send(proc, text):
    proc.stdin.write(text + "\n")
    proc.stdin.flush()


def read_until(proc, mark):
    for line in proc.stdout:
        if mark in line:
            return True
    return False


def sign_in(build, tmp, port):
    proc = subprocess.Popen(app_command(build, tmp, port), stdin=subprocess.PIPE,
                            stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
    send(proc, f"wait-for {START}/AgreeDialog/First/Confirm visible 600\n"
               f"tap {START}/AgreeDialog/First/Confirm\nwait-for {START}/Logo/StartBtn visible 600\n"
               f"tap {START}/Logo/StartBtn\nwait-for {SIGNIN}/InputPhoneDialog/ButtonNext visible 600\n"
               f"type {SIGNIN}/InputPhoneDialog/PhoneInput/IFPhone {PHONE}\n"
               f"tap {SIGNIN}/InputPhoneDialog/agree/Toggle\ntap {SIGNIN}/InputPhoneDialog/ButtonNext\n"
               f"wait-for {SIGNIN}/VCodeDialog/Login visible 600\ntree {SIGNIN}/VCodeDialog/Login")
    if not read_until(proc, f"{SIGNIN}/VCodeDialog/Login +"):
        sys.exit("the sign-in panel did not ask for a code")
    code = urllib.request.urlopen(
        f"http://127.0.0.1:{port}/dev/last-code?phone={PHONE}").read().decode()
    send(proc, f"type {SIGNIN}/VCodeDialog/VCInputGroup/inputVC {code}\n"
               f"tap {SIGNIN}/VCodeDialog/Login\nwait-for {HALL_BUTTON} visible 600\nquit")
    proc.stdin.close()
    proc.wait()
    if proc.returncode != 0:
        sys.exit(f"signing in failed (exit code {proc.returncode})")


def one_quit(build, tmp, port):
    proc = subprocess.Popen(app_command(build, tmp, port), stdin=subprocess.PIPE,
                            stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
    send(proc, f"wait-for {START}/Logo/StartBtn visible 600\ntap {START}/Logo/StartBtn\n"
               f"wait-for {HALL_BUTTON} visible 600\nwait 1\ntree {HALL_BUTTON}")
    if not read_until(proc, f"{HALL_BUTTON} +"):
        sys.exit("the hall did not open")
    start = time.perf_counter()
    send(proc, "quit")
    proc.wait()
    elapsed = (time.perf_counter() - start) * 1000.0
    return elapsed, proc.returncode


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    build = sys.argv[1]
    runs = int(sys.argv[2]) if len(sys.argv) > 2 else 10
    with tempfile.TemporaryDirectory(prefix="pelumo-quit-") as tmp:
        with reference_server(build, tmp) as port:
            sign_in(build, tmp, port)
            times, statuses = [], []
            for _ in range(runs):
                t, rc = one_quit(build, tmp, port)
                times.append(t)
                statuses.append(rc)
    print(f"quit to exit from the hall, {runs} runs: min {min(times):.1f} ms, "
          f"median {statistics.median(times):.1f} ms, max {max(times):.1f} ms; "
          f"exit statuses {sorted(set(statuses))}")


if __name__ == "__main__":
    main()
