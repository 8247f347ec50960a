#!/usr/bin/env bash
# Starts the reference server on loopback (HTTPS with a certificate made for it) and then the app,
# from a build folder:
#   scripts/run-app.sh BUILD_DIR [pelumo options]
# With a display the app opens its window; without one it runs the headless demo script and
# leaves its screenshots and log in BUILD_DIR/demo/.
set -euo pipefail
build=$1; shift
app="$build/bin/pelumo"
server="$build/bin/pelumo-server"
for b in "$app" "$server"; do
  [ -x "$b" ] || { echo "$b is not built" >&2; exit 1; }
done

run_dir="$build/run"
mkdir -p "$run_dir"
server_log="$run_dir/server.log"
# HTTPS on loopback with a certificate made here; the app trusts only its own CA for it.
scripts/make-loopback-cert.sh "$run_dir/tls"
: >"$run_dir/server.out"  # there before the first look for the port, however late the server starts
"$server" --listen 127.0.0.1:0 --db "$run_dir/server.db" --content "$build/content" \
  --web server/web --dev-codes --tls-cert "$run_dir/tls/server.pem" \
  --tls-key "$run_dir/tls/server.key" >"$run_dir/server.out" 2>"$server_log" &
server_pid=$!
trap 'kill "$server_pid" 2>/dev/null || true; wait "$server_pid" 2>/dev/null || true' EXIT

port=""
for _ in $(seq 1 100); do
  port=$(sed -n 's/^listening on 127\.0\.0\.1:\([0-9]*\).*/\1/p' "$run_dir/server.out" | head -n 1)
  [ -n "$port" ] && break
  kill -0 "$server_pid" 2>/dev/null || { cat "$server_log" >&2; exit 1; }
  sleep 0.1
done
[ -n "$port" ] || { echo "the reference server did not start (see $server_log)" >&2; exit 1; }
echo "reference server on https://127.0.0.1:$port/ (log: $server_log)" >&2

common=(--server "https://127.0.0.1:$port/" --ca-file "$run_dir/tls/ca.pem")
# The logic comes as the signed code module of the content pack, checked with the build's key;
# PELUMO_CODE_LOADING=linked runs the logic linked into the app instead.
if [ "${PELUMO_CODE_LOADING:-module}" = module ] && [ -s "$build/signing/dev.key.pub" ]; then
  common+=(--code-loading module --module-key "$(cat "$build/signing/dev.key.pub")")
fi
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  "$app" "${common[@]}" "$@"
  exit $?
fi
demo="$build/demo"
# The demo is a first start every time: a fresh data folder, so the consent dialog shows.
rm -rf "$demo"
mkdir -p "$demo"
echo "No display: running the headless demo; screenshots and log go to $demo" >&2
sed "s#@DEMO@#$demo#g" scripts/demo.script >"$demo/demo.script"
"$app" --headless --fixed-dt 0.02 --data-dir "$demo/data" --cache-dir "$demo/cache" \
  --log "$demo/pelumo.log" "${common[@]}" --script "$demo/demo.script" "$@"
