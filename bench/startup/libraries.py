#!/usr/bin/env python3
"""Shared libraries mapped at start: the app waiting on the consent dialog of its start screen,
headless, against the minimal SDL program (bench/reference) once it has presented frames.

    bench/startup/libraries.py BUILD_DIR [--list]

Counts the distinct shared-library files in each process's /proc/PID/maps and their resident
size (/proc/PID/smaps). With --list, also names the libraries the app maps that the minimal
program does not, largest resident first. Every library mapped at start costs the dynamic
loader's time (mapping, relocations) and resident pages; the optional modules
(lib/libpelumo-*.so) are loaded only when their facility is first used.
"""
import os
import subprocess
import sys
import tempfile

SCREEN = "UI/DefaultCanvas/LocalLaunch/AgreeDialog"


def libraries(pid: int) -> dict:
    """Resident kB of every shared library the process maps, by file."""
    sizes: dict = {}
    current = None
    with open(f"/proc/{pid}/smaps", encoding="utf-8") as f:
        for line in f:
            parts = line.split()
            if not parts:
                continue
            if "-" in parts[0] and len(parts) >= 5 and ":" in parts[3]:
                path = parts[5] if len(parts) > 5 else ""
                name = os.path.basename(path)
                current = path if (".so" in name and path.startswith("/")) else None
                if current:
                    sizes.setdefault(current, 0)
            elif current and parts[0] == "Rss:":
                sizes[current] += int(parts[1])
    return sizes


def libraries_at(proc, marker: str):
    """The libraries `proc` maps when it prints a line starting with `marker` (None if it never
    does); reads its output to the end and waits for it."""
    found = None
    for line in proc.stdout:
        if line.startswith(marker):
            found = libraries(proc.pid)
            break
    for _ in proc.stdout:
        pass
    proc.stdout.close()
    proc.wait()
    return found


def app_libraries(app: str) -> dict:
    with tempfile.TemporaryDirectory(prefix="pelumo-libs-") as tmp:
        script = os.path.join(tmp, "libs.script")
        with open(script, "w", encoding="utf-8") as f:
            # The maps are read while the app waits; it quits after that.
            f.write(f"wait-for {SCREEN} visible 600\ntree {SCREEN}\nwait 1\nquit\n")
        proc = subprocess.Popen(
            [app, "--headless", "--server", "http://127.0.0.1:9/",
             "--data-dir", os.path.join(tmp, "data"), "--cache-dir", os.path.join(tmp, "cache"),
             "--script", script],
            stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        found = libraries_at(proc, SCREEN + " +")
        if found is None or proc.returncode != 0:
            sys.exit(f"the start screen did not come up (exit code {proc.returncode})")
        return found


def reference_libraries(program: str) -> dict:
    proc = subprocess.Popen([program, "--headless", "--seconds", "1"], stdout=subprocess.PIPE,
                            stderr=subprocess.DEVNULL, text=True)
    found = libraries_at(proc, "steady")
    if found is None or proc.returncode != 0:
        sys.exit(f"the minimal SDL program did not run (exit code {proc.returncode})")
    return found


def main() -> None:
    args = [a for a in sys.argv[1:] if not a.startswith("--")]
    if not args:
        sys.exit(__doc__)
    build = args[0]
    app = app_libraries(os.path.join(build, "bin", "pelumo"))
    ref = reference_libraries(os.path.join(build, "bin", "pelumo-sdl-minimal"))
    print("shared libraries mapped at start:")
    print(f"  app, consent dialog:  {len(app)} libraries, {sum(app.values()) / 1024:.1f} MB resident")
    print(f"  minimal SDL program:  {len(ref)} libraries, {sum(ref.values()) / 1024:.1f} MB resident")
    print(f"  ratio: {len(app) / len(ref):.2f} x")
    if "--list" in sys.argv:
        ref_names = {os.path.basename(p) for p in ref}
        extra = sorted(((kb, p) for p, kb in app.items() if os.path.basename(p) not in ref_names),
                       reverse=True)
        print(f"  the app's {len(extra)} others:")
        for kb, path in extra:
            print(f"    {kb:6d} kB  {os.path.basename(path)}")


if __name__ == "__main__":
    main()
