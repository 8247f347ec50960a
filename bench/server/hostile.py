#!/usr/bin/env python3
"""Hostile load against a running pelumo-server on loopback, with normal clients beside it.

Opens SLOW connections that send a request head one byte at a time (spread over the source
addresses 127.0.0.2 and up, SLOW_PER_ADDR each), optionally one connection that streams FLOOD
headers, and runs CLIENTS normal keep-alive clients for SECONDS. Prints how many normal answers
came back, how many failed, their p50/p99 latency, and the server's resident memory (current
and peak) before and after.

Usage: hostile.py PORT PID [--slow N] [--slow-per-addr K] [--flood HEADERS] [--clients C]
                  [--seconds S] [--path PATH] [--body FORM]
"""
import argparse
import http.client
import socket
import threading
import time


def rss(pid):
    out = {}
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith(("VmRSS", "VmHWM")):
                k, v = line.split(":")
                out[k] = int(v.split()[0]) // 1024
    return out


def slow_clients(port, count, per_addr, stop, opened):
    socks = []
    for i in range(count):
        src = "127.0.%d.%d" % (((i // per_addr) + 2) // 250, ((i // per_addr) + 2) % 250)
        try:
            s = socket.socket()
            s.bind((src, 0))
            s.setblocking(False)
            s.connect_ex(("127.0.0.1", port))
            socks.append(s)
        except OSError:
            pass
    opened.append(len(socks))
    head = b"POST /api/v1/getuserrecord HTTP/1.1\r\nHost: 127.0.0.1\r\n" + b"X-Slow: " + b"a" * 100000
    pos = 0
    while not stop.is_set():
        for s in socks:
            try:
                s.send(head[pos:pos + 1])
            except OSError:
                pass
        pos = (pos + 1) % len(head)
        stop.wait(1.0)
    for s in socks:
        s.close()


def flood(port, headers, stop, sent):
    s = socket.create_connection(("127.0.0.1", port))
    s.settimeout(10)
    line = b"X-Flood-Header-Name-Long-Enough: " + b"v" * 80 + b"\r\n"
    chunk = line * 1000
    try:
        s.sendall(b"GET /web/index.html HTTP/1.1\r\nHost: 127.0.0.1\r\n")
        n = 0
        while n < headers and not stop.is_set():
            s.sendall(chunk)
            n += 1000
            sent[0] = n * len(line)
    except OSError as e:
        sent.append("closed by the server after %d MB: %s" % (sent[0] // 1000000, e))
    s.close()


def normal_client(port, path, body, until, lat, errors):
    conn = None
    while time.monotonic() < until:
        t0 = time.monotonic()
        try:
            if conn is None:
                conn = http.client.HTTPConnection("127.0.0.1", port, timeout=15)
            if body:
                conn.request("POST", path, body,
                             {"Content-Type": "application/x-www-form-urlencoded"})
            else:
                conn.request("GET", path)
            r = conn.getresponse()
            r.read()
            if r.status >= 500:
                errors.append(r.status)
            lat.append(time.monotonic() - t0)
            if r.getheader("Connection", "").lower() == "close":
                conn.close()
                conn = None
        except Exception as e:  # noqa: BLE001 - every failure counts
            errors.append(type(e).__name__)
            if conn:
                conn.close()
            conn = None


def main():
    p = argparse.ArgumentParser()
    p.add_argument("port", type=int)
    p.add_argument("pid", type=int)
    p.add_argument("--slow", type=int, default=0)
    p.add_argument("--slow-per-addr", type=int, default=50)
    p.add_argument("--flood", type=int, default=0)
    p.add_argument("--clients", type=int, default=8)
    p.add_argument("--seconds", type=float, default=10)
    p.add_argument("--path", default="/web/index.html")
    p.add_argument("--body", default="")
    a = p.parse_args()

    before = rss(a.pid)
    stop = threading.Event()
    opened, sent = [], [0]
    threads = []
    if a.slow:
        threads.append(threading.Thread(target=slow_clients,
                                        args=(a.port, a.slow, a.slow_per_addr, stop, opened)))
    if a.flood:
        threads.append(threading.Thread(target=flood, args=(a.port, a.flood, stop, sent)))
    for t in threads:
        t.start()
    time.sleep(1.0)
    lat, errors = [], []
    until = time.monotonic() + a.seconds
    clients = [threading.Thread(target=normal_client,
                                args=(a.port, a.path, a.body, until, lat, errors))
               for _ in range(a.clients)]
    peak = dict(before)
    for t in clients:
        t.start()
    while any(t.is_alive() for t in clients):
        time.sleep(0.2)
        try:
            now = rss(a.pid)
            peak = {k: max(peak[k], now[k]) for k in now}
        except OSError:
            break
    for t in clients:
        t.join()
    stop.set()
    for t in threads:
        t.join()
    after = rss(a.pid)
    lat.sort()

    def pct(q):
        return lat[min(len(lat) - 1, int(q * len(lat)))] * 1000 if lat else float("nan")

    print("slow connections opened: %s; flood bytes sent: %d %s" %
          (opened[0] if opened else 0, sent[0], sent[1] if len(sent) > 1 else ""))
    print("normal answers: %d, failures: %d (%s)" %
          (len(lat), len(errors), ", ".join(sorted(set(map(str, errors))))[:200]))
    print("latency p50 %.2f ms, p99 %.2f ms, max %.2f ms" % (pct(0.5), pct(0.99), pct(1.0) if lat else float("nan")))
    print("server RSS before %d MB, peak %d MB (VmHWM %d MB), after %d MB" %
          (before["VmRSS"], peak["VmRSS"], after["VmHWM"], after["VmRSS"]))


if __name__ == "__main__":
    main()
