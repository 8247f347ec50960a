"""The reference server for the benchmark scripts that run the app against it: the build's
pelumo-server on a free loopback port with the build's content, the product's web pages and
development sign-in codes, its database in a folder the caller owns.

    with reference_server(build, folder) as port:
        ...
"""
import contextlib
import os
import re
import subprocess
import sys


@contextlib.contextmanager
def reference_server(build, folder, db="server.sqlite"):
    """Starts the server with its database `folder`/`db`, yields its port, stops it again."""
    server = subprocess.Popen(
        [os.path.join(build, "bin", "pelumo-server"), "--listen", "127.0.0.1:0", "--db",
         os.path.join(folder, db), "--content", os.path.join(build, "content"), "--web",
         "server/web", "--dev-codes"], stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
        text=True)
    try:
        first = server.stdout.readline()
        m = re.match(r"listening on 127\.0\.0\.1:(\d+)", first)
        if not m:
            sys.exit("the reference server did not start: " + first)
        yield int(m.group(1))
    finally:
        server.terminate()
        try:
            server.wait(timeout=10)
        except subprocess.TimeoutExpired:
            server.kill()
            server.wait()
