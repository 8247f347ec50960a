#!/usr/bin/env python3
"""Peak memory of the app when the content server answers the catalogue with a huge reply.

    bench/net/huge_reply.py BUILD_DIR [GIB]

A hostile server on a free loopback port answers every request with GIB gibibytes (1.5 by
default) of spaces under an announced Content-Length, as fast as the app reads. The app runs
headless (`pelumo --headless --fixed-dt 0.02`) on a fresh data folder with a script that agrees to
the terms, presses start and waits for the failed catalogue check, then quits. It runs twice: with
the default reply limit, and with `"max_reply_bytes": 0` (no limit, as the app was before the
limit existed). Prints each run's peak resident memory, time and bytes the server sent; use a
release build.
"""
import json
import os
import socket
import subprocess
import sys
import tempfile
import threading
import time

SCREEN = "UI/DefaultCanvas/LocalLaunch"
SCRIPT = f"""wait-for {SCREEN}/AgreeDialog visible 30
tap {SCREEN}/AgreeDialog/First/Confirm
wait-for {SCREEN}/Logo visible 30
tap {SCREEN}/Logo/StartBtn
wait-log 检查更新失败 900
quit
"""


class HugeServer:
    def __init__(self, size: int):
        self.size = size
        self.sent = 0
        self.sock = socket.socket()
        self.sock.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        self.sock.bind(("127.0.0.1", 0))
        self.sock.listen(16)
        self.port = self.sock.getsockname()[1]
        threading.Thread(target=self.accept, daemon=True).start()

    def accept(self):
        while True:
            conn, _ = self.sock.accept()
            threading.Thread(target=self.serve, args=(conn,), daemon=True).start()

    def serve(self, conn):
        try:
            conn.recv(65536)
            conn.sendall(b"HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n"
                         b"Content-Length: %d\r\nConnection: close\r\n\r\n" % self.size)
            block = b" " * (1 << 20)
            left = self.size
            while left > 0:
                n = conn.send(block[:min(left, len(block))])
                left -= n
                self.sent += n
        except OSError:
            pass
        finally:
            conn.close()


def one_run(app: str, server: HugeServer, config: dict) -> tuple:
    with tempfile.TemporaryDirectory(prefix="pelumo-huge-") as tmp:
        script = os.path.join(tmp, "huge.script")
        with open(script, "w", encoding="utf-8") as f:
            f.write(SCRIPT)
        conf = os.path.join(tmp, "config.json")
        with open(conf, "w", encoding="utf-8") as f:
            json.dump(config, f)
        server.sent = 0
        start = time.perf_counter()
        proc = subprocess.Popen(
            [app, "--headless", "--fixed-dt", "0.02", "--config", conf,
             "--server", f"http://127.0.0.1:{server.port}/",
             "--data-dir", os.path.join(tmp, "data"), "--cache-dir", os.path.join(tmp, "cache"),
             "--script", script],
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        _, status, usage = os.wait4(proc.pid, 0)
        elapsed = time.perf_counter() - start
        code = os.waitstatus_to_exitcode(status)
        if code != 0:
            sys.exit(f"the run failed (exit code {code})")
        return usage.ru_maxrss / 1024.0, elapsed, server.sent


def main() -> None:
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    app = os.path.join(sys.argv[1], "bin", "pelumo")
    gib = float(sys.argv[2]) if len(sys.argv) > 2 else 1.5
    server = HugeServer(int(gib * (1 << 30)))
    for name, config in (("reply limit (default 64 MiB)", {}),
                         ("no reply limit", {"max_reply_bytes": 0})):
        peak, elapsed, sent = one_run(app, server, config)
        print(f"{gib:g} GiB catalogue, {name}: peak resident {peak:.0f} MiB, "
              f"{elapsed:.1f} s, server sent {sent / (1 << 20):.0f} MiB")


if __name__ == "__main__":
    main()
