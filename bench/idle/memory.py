#!/usr/bin/env python3
"""Where the resident memory of the app idle in the reading hall goes, beside the minimal SDL
program, in one run.

    bench/idle/memory.py BUILD_DIR [ROUNDS]

Starts the reference server (development codes) on a free loopback port, signs in headless on the
real clock and, after the hall has settled for a few seconds, reads the app's /proc/PID/smaps;
the same for bench/reference's minimal SDL program while it presents at 60 fps. Resident pages
are summed by what they belong to: the software GL (Mesa's llvmpipe with its LLVM, GL dispatch,
shader cache), the web engine (WebKitGTK with every library only it needs), FFmpeg (the same),
the app's own code, other libraries, font files, other files, the heap (the brk heap and
anonymous mappings: malloc's arenas, the GL's buffers and textures), and thread stacks. With
ROUNDS > 1 each figure is the median over the rounds. Use a release build.
"""
import os
import re
import statistics
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
import idle  # noqa: E402
from reference_server import reference_server  # noqa: E402

LIBDIR = "/lib/x86_64-linux-gnu"
WEB_ROOTS = ["libwebkit2gtk-4.1.so.0", "libjavascriptcoregtk-4.1.so.0", "libgtk-3.so.0",
             "libgdk-3.so.0", "libcairo.so.2"]
FFMPEG_ROOTS = ["libavformat.so.59", "libavcodec.so.59", "libswscale.so.6",
                "libswresample.so.4", "libavutil.so.57"]
GL_NAMES = ("libLLVM", "swrast_dri", "libgallium", "libGL", "libEGL", "libglapi", "libgbm",
            "mesa_shader_cache", "libdrm", "libz3")
CATEGORIES = ["software GL (llvmpipe, LLVM, dispatch)", "web engine and its libraries",
              "FFmpeg and its libraries", "the app's own code", "other libraries", "font files",
              "other files", "heap and anonymous memory", "thread stacks"]


def closure(roots):
    libs = set()
    for root in roots:
        path = os.path.join(LIBDIR, root)
        if not os.path.exists(path):
            continue
        libs.add(os.path.realpath(path))
        out = subprocess.run(["ldd", path], capture_output=True, text=True).stdout
        libs |= {os.path.realpath(m) for m in re.findall(r"=> (\S+) \(", out)}
    return libs


def needed_by_app(build):
    """The libraries the app, the engine's library and the modules that were part of it (HTTP on
    libcurl, the keyring on libsecret) name themselves (not what those need)."""
    names = set()
    files = [os.path.join(build, "bin", "pelumo")] + [
        os.path.join(build, "lib", f"libpelumo-{n}.so") for n in ("engine", "curl", "keyring")]
    for f in files:
        if not os.path.exists(f):
            continue
        out = subprocess.run(["readelf", "-d", f], capture_output=True, text=True).stdout
        names |= set(re.findall(r"Shared library: \[([^\]]+)\]", out))
    return names


def classify(path, web_only, ffmpeg_only):
    if path in ("[heap]", ""):
        return CATEGORIES[7]
    if path.startswith("[stack"):
        return CATEGORIES[8]
    if path.startswith("["):
        return CATEGORIES[7]
    real = os.path.realpath(path) if os.path.exists(path) else path
    base = os.path.basename(real)
    if any(n in real for n in GL_NAMES):
        return CATEGORIES[0]
    if real in web_only:
        return CATEGORIES[1]
    if real in ffmpeg_only:
        return CATEGORIES[2]
    if "pelumo" in base:
        return CATEGORIES[3]
    if ".so" in base:
        return CATEGORIES[4]
    if base.lower().endswith((".ttc", ".ttf", ".otf")):
        return CATEGORIES[5]
    return CATEGORIES[6]


def breakdown(pid, web_only, ffmpeg_only):
    sums = dict.fromkeys(CATEGORIES, 0)
    name, perms, category = "", "", CATEGORIES[7]
    previous_guard = False
    # Stack pointers of the threads waiting in a system call (an idle app's threads wait).
    pointers = []
    for task in os.listdir(f"/proc/{pid}/task"):
        try:
            with open(f"/proc/{pid}/task/{task}/syscall") as f:
                fields = f.read().split()
            if len(fields) >= 9:
                pointers.append(int(fields[7], 16))
        except (OSError, ValueError):
            pass
    with open(f"/proc/{pid}/smaps") as f:
        for line in f:
            m = re.match(r"^([0-9a-f]+)-([0-9a-f]+) (\S+) \S+ \S+ \S+\s*(.*)$", line)
            if m:
                size = int(m.group(2), 16) - int(m.group(1), 16)
                was_guard = previous_guard
                perms, name = m.group(3), m.group(4).strip()
                previous_guard = perms == "---p" and not name
                category = classify(name, web_only, ffmpeg_only)
                # A thread's stack: an anonymous mapping right above its guard page that holds
                # the thread's stack pointer.
                lo, hi = int(m.group(1), 16), int(m.group(2), 16)
                if not name and perms == "rw-p" and was_guard and size <= (16 << 20) + 8192 \
                        and any(lo <= sp < hi for sp in pointers):
                    category = CATEGORIES[8]
                continue
            if line.startswith("Rss:"):
                sums[category] += int(line.split()[1])
    return {k: v / 1024.0 for k, v in sums.items()}


def app_round(build, tmp, port, web_only, ffmpeg_only, phone):
    proc, send = idle.start_app(build, tmp, port, True, phone=phone)
    send(f"wait 5\ntree {idle.MARK}\n")
    for line in proc.stdout:
        if line.startswith(idle.MARK + " +"):
            break
    result = breakdown(proc.pid, web_only, ffmpeg_only)
    send("quit\n")
    proc.stdin.close()
    for _ in proc.stdout:
        pass
    if proc.wait() != 0:
        sys.exit(f"the app run failed (exit code {proc.returncode})")
    return result


def reference_round(build, web_only, ffmpeg_only):
    proc = subprocess.Popen([os.path.join(build, "bin", "pelumo-sdl-minimal"), "--headless",
                             "--seconds", "3"], stdout=subprocess.PIPE, text=True)
    result = None
    for line in proc.stdout:
        if line.startswith("steady"):
            time.sleep(1)
            result = breakdown(proc.pid, web_only, ffmpeg_only)
    proc.wait()
    if result is None:
        sys.exit("the minimal SDL program did not reach its steady state")
    return result


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    build = sys.argv[1]
    rounds = int(sys.argv[2]) if len(sys.argv) > 2 else 1
    web = closure(WEB_ROOTS)
    ffmpeg = closure(FFMPEG_ROOTS)
    # What the rest of the app needs is neither the web engine's nor FFmpeg's, whichever loads it.
    rest = closure(n for n in needed_by_app(build)
                   if n not in WEB_ROOTS and n not in FFMPEG_ROOTS and "pelumo" not in n)
    web_only = web - rest - ffmpeg
    ffmpeg_only = ffmpeg - rest - web
    app_rounds, ref_rounds = [], []
    with tempfile.TemporaryDirectory(prefix="pelumo-memory-") as tmp:
        with reference_server(build, tmp, "server.db") as port:
            for i in range(rounds):
                ref_rounds.append(reference_round(build, web_only, ffmpeg_only))
                app_rounds.append(app_round(build, tmp, port, web_only, ffmpeg_only,
                                            f"1380000{i + 1:04d}"))
    med = lambda rs, k: statistics.median(r[k] for r in rs)
    print(f"resident memory, MB (median of {rounds}), the app idle in the reading hall "
          f"beside the minimal SDL program:")
    print(f"  {'':42s} {'app':>8s} {'minimal':>8s}")
    for k in CATEGORIES:
        print(f"  {k:42s} {med(app_rounds, k):8.1f} {med(ref_rounds, k):8.1f}")
    total_app = statistics.median(sum(r.values()) for r in app_rounds)
    total_ref = statistics.median(sum(r.values()) for r in ref_rounds)
    print(f"  {'total':42s} {total_app:8.1f} {total_ref:8.1f}   ratio {total_app / total_ref:.2f} x")


if __name__ == "__main__":
    main()
