#!/usr/bin/env python3
"""Idle CPU and resident memory of the app against the minimal SDL program, in one run.

    bench/idle/idle.py BUILD_DIR [SECONDS] [--xvfb]

Starts the reference server (development codes) on a free loopback port, then measures, each for
SECONDS (10 by default) after a settling pause, on the real clock and headless (with --xvfb: in
a real 1280 x 720 window on an Xvfb server the script starts):
  - the reference: bench/reference's minimal SDL program clearing and presenting at 60 fps;
  - the app still on a screen where nothing moves (the consent dialog of a first start);
  - the app idle in the reading hall after signing in (its duck and dragonfly animate).
CPU is the process's user and system time over the window, as a share of one core; memory is
its resident set at the end of the window. Each app figure is also given as a ratio to the
reference measured in the same run. Use a release build.
"""
import os
import shutil
import subprocess
import sys
import tempfile
import time
import urllib.request

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from reference_server import reference_server  # noqa: E402

PHONE = "13800000001"
HALL = "UI/DefaultCanvas/ReadHall"
MARK = "UI/DefaultCanvas"
CLK = os.sysconf("SC_CLK_TCK")


def cpu_seconds(pid: int) -> float:
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / CLK  # utime, stime


def rss_mb(pid: int) -> float:
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith("VmRSS:"):
                return int(line.split()[1]) / 1024.0
    return 0.0


def window(proc, start_marker, end_marker):
    """CPU share and RSS between two output lines of `proc`."""
    t0 = c0 = None
    for line in proc.stdout:
        if t0 is None and start_marker(line):
            t0, c0 = time.monotonic(), cpu_seconds(proc.pid)
        elif t0 is not None and end_marker(line):
            t1, c1 = time.monotonic(), cpu_seconds(proc.pid)
            return (c1 - c0) / (t1 - t0), rss_mb(proc.pid)
    sys.exit(f"{proc.args[0]}: the measuring window did not come (exit code {proc.wait()})")


HEADLESS = ["--headless"]  # empty with --xvfb


def reference(build: str, seconds: float):
    proc = subprocess.Popen([os.path.join(build, "bin", "pelumo-sdl-minimal"), *HEADLESS,
                             "--seconds", str(seconds)], stdout=subprocess.PIPE, text=True)
    result = window(proc, lambda l: l.startswith("steady"), lambda l: l.startswith("done"))
    proc.wait()
    return result


def start_app(build: str, tmp: str, port: int, sign_in: bool, env=None, phone: str = PHONE):
    """Starts the app headless on the real clock, driven by a script on its standard input, and
    brings it to the consent dialog of a first start or, signed in, to the reading hall. Returns
    the process and a function that sends script lines. A number gets one code a minute: runs
    close together sign in with different numbers."""
    data = tempfile.mkdtemp(prefix="data-", dir=tmp)
    proc = subprocess.Popen(
        [os.path.join(build, "bin", "pelumo"), *HEADLESS, "--server",
         f"http://127.0.0.1:{port}/", "--data-dir", data, "--cache-dir", data + "-cache",
         "--log", os.path.join(data, "pelumo.log"), "--script", "-"],
        stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True,
        env=env)

    def send(text: str):
        proc.stdin.write(text)
        proc.stdin.flush()

    confirm = "UI/DefaultCanvas/LocalLaunch/AgreeDialog/First/Confirm"
    send(f"wait-for {confirm} visible 60\n")
    if not sign_in:
        return proc, send
    send(f"""tap {confirm}
wait-for UI/DefaultCanvas/LocalLaunch/Logo/StartBtn visible
tap UI/DefaultCanvas/LocalLaunch/Logo/StartBtn
wait-for UI/DefaultCanvas/FastLogin/InputPhoneDialog/ButtonNext visible 60
type UI/DefaultCanvas/FastLogin/InputPhoneDialog/PhoneInput/IFPhone {phone}
tap UI/DefaultCanvas/FastLogin/InputPhoneDialog/agree/Toggle
tap UI/DefaultCanvas/FastLogin/InputPhoneDialog/ButtonNext
wait-for UI/DefaultCanvas/FastLogin/VCodeDialog/Login visible
tree UI/DefaultCanvas/FastLogin/VCodeDialog/Login
""")
    for line in proc.stdout:
        if line.startswith("UI/DefaultCanvas/FastLogin/VCodeDialog/Login +"):
            break
    code = ""
    for _ in range(600):
        try:
            code = urllib.request.urlopen(
                f"http://127.0.0.1:{port}/dev/last-code?phone={phone}").read().decode().strip()
        except OSError:
            code = ""
        if code:
            break
        time.sleep(0.1)
    send(f"""type UI/DefaultCanvas/FastLogin/VCodeDialog/VCInputGroup/inputVC {code}
tap UI/DefaultCanvas/FastLogin/VCodeDialog/Login
wait-for {HALL}/HallRoot/Top/classbtn1 visible 60
""")
    return proc, send


def app(build: str, tmp: str, port: int, screen: str, seconds: float, sign_in: bool):
    proc, send = start_app(build, tmp, port, sign_in)
    send(f"wait 3\ntree {MARK}\nwait {seconds}\ntree {MARK}\nquit\n")
    proc.stdin.close()
    marker = lambda l: l.startswith(MARK + " +")
    result = window(proc, marker, marker)
    for _ in proc.stdout:
        pass
    if proc.wait() != 0:
        sys.exit(f"the app run on {screen} failed (exit code {proc.returncode})")
    return result


def start_xvfb():
    """An Xvfb server on a free display number, 1280 x 720; sets DISPLAY for the programs."""
    if not shutil.which("Xvfb"):
        sys.exit("--xvfb needs Xvfb")
    for number in range(90, 190):
        if os.path.exists(f"/tmp/.X11-unix/X{number}") or os.path.exists(f"/tmp/.X{number}-lock"):
            continue
        server = subprocess.Popen(["Xvfb", f":{number}", "-screen", "0", "1280x720x24", "-nolisten",
                                   "tcp"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        for _ in range(50):
            if os.path.exists(f"/tmp/.X11-unix/X{number}"):
                os.environ["DISPLAY"] = f":{number}"
                return server
            if server.poll() is not None:
                break
            time.sleep(0.1)
        server.kill()
        server.wait()
    sys.exit("Xvfb does not start")


def main() -> None:
    args = [a for a in sys.argv[1:] if a != "--xvfb"]
    if not args:
        sys.exit(__doc__)
    build = args[0]
    seconds = float(args[1]) if len(args) > 1 else 10.0
    xvfb = None
    if len(args) < len(sys.argv) - 1:
        HEADLESS.clear()
        xvfb = start_xvfb()
    try:
        run(build, seconds)
    finally:
        if xvfb:
            xvfb.terminate()
            xvfb.wait()


def run(build: str, seconds: float) -> None:
    with tempfile.TemporaryDirectory(prefix="pelumo-idle-") as tmp:
        with reference_server(build, tmp, "server.db") as port:
            ref_cpu, ref_rss = reference(build, seconds)
            still_cpu, still_rss = app(build, tmp, port, "the consent dialog", seconds, False)
            hall_cpu, hall_rss = app(build, tmp, port, "the reading hall", seconds, True)
    where = "headless" if HEADLESS else f"in a 1280 x 720 window on Xvfb ({os.environ['DISPLAY']})"
    print(f"idle {where}, {seconds:g} s each, CPU as a share of one core, resident memory:")
    print(f"  minimal SDL program at 60 fps: {ref_cpu * 100:5.1f} %  {ref_rss:6.1f} MB")
    for name, cpu, rss in (("app, still consent dialog", still_cpu, still_rss),
                           ("app, reading hall", hall_cpu, hall_rss)):
        print(f"  {name + ':':30s} {cpu * 100:5.1f} %  {rss:6.1f} MB   "
              f"ratio CPU {cpu / ref_cpu:.2f} x, memory {rss / ref_rss:.2f} x")


if __name__ == "__main__":
    main()
