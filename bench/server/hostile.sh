#!/usr/bin/env bash
# Hostile clients against the release pelumo-server on loopback, beside 8 normal clients on the
# record-list route: none, 1000 connections that never finish their request head, one
# connection streaming 3 million headers, and both at once. Prints the normal clients' answers,
# failures and latency, and the server's resident memory (bench/server/hostile.py).
# Usage: bench/server/hostile.sh [seconds=10]
# PELUMO_SERVER=path measures another server binary (for example an older build).
set -euo pipefail
cd "$(dirname "$0")/../.."
seconds=${1:-10}
build=build/server-release
cmake --preset release -B "$build" -DPELUMO_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" --target pelumo-server -j4 >/dev/null
server_bin=${PELUMO_SERVER:-$build/bin/pelumo-server}

work=$(mktemp -d)
server_pid=
cleanup() {
  if [ -n "$server_pid" ]; then kill "$server_pid" 2>/dev/null || true; wait "$server_pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT
ulimit -n "$(ulimit -Hn)"

mkdir -p "$work/content" "$work/web"
python3 -c 'import json,sys; json.dump([{"ClassID": i} for i in range(1, 61)], open(sys.argv[1], "w"))' \
  "$work/content/ClassTable.json"
"$server_bin" --listen 127.0.0.1:0 --db "$work/db.sqlite" --content "$work/content" \
  --web "$work/web" --dev-codes >"$work/out" 2>"$work/log" &
server_pid=$!
for _ in $(seq 100); do grep -q listening "$work/out" 2>/dev/null && break; sleep 0.05; done
port=$(sed -n 's/^listening on 127.0.0.1:\([0-9]*\)$/\1/p' "$work/out")
base="http://127.0.0.1:$port"
phone=13800138000
curl -sf -d phone=$phone "$base/user/anon/getVerificationCode" >/dev/null
code=$(curl -sf "$base/dev/last-code?phone=$phone")
signin=$(curl -sf -d phone=$phone -d verificationCode="$code" "$base/api/v1/gatelogin")
body=$(python3 -c '
import json, sys
d = json.loads(json.loads(sys.argv[1])["data"])
print("userid=%s&uid=%s&token=%s&typeId=123" % (sys.argv[2], d["gatersp"]["uid"], d["gatersp"]["token"]))' "$signin" "$phone")

run() {
  echo "== $1"
  shift
  python3 bench/server/hostile.py "$port" "$server_pid" --seconds "$seconds" \
    --path /api/v1/getuserrecord --body "$body" "$@"
}
run "8 normal clients alone"
run "with 1000 slow connections" --slow 1000
run "with a 3-million-header connection" --flood 3000000
run "with both" --slow 1000 --flood 3000000
