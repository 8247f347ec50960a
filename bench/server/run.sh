#!/usr/bin/env bash
# Measures pelumo-server's record-list request ("api/v1/getuserrecord") with wrk on loopback:
# builds the release server, makes a content folder with 60 classes, signs a user in through
# the development codes, stores a few records, then runs wrk with latency figures.
# The server is pinned to two cores and wrk to two others (when the machine has four).
# Usage: bench/server/run.sh [seconds=10] [connections=16]
set -euo pipefail
cd "$(dirname "$0")/../.."
seconds=${1:-10}
connections=${2:-16}
build=build/server-release

# Only the server is needed here: leave the tests and benchmarks out of this build folder.
cmake --preset release -B "$build" -DPELUMO_BUILD_TESTS=OFF -DPELUMO_BUILD_BENCH=OFF >/dev/null
cmake --build "$build" --target pelumo-server -j4 >/dev/null

work=$(mktemp -d)
server_pid=
cleanup() {
  if [ -n "$server_pid" ]; then kill "$server_pid" 2>/dev/null || true; wait "$server_pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

mkdir -p "$work/content" "$work/web"
python3 - "$work/content/ClassTable.json" <<'PY'
import json, sys
rows = [{"ClassID": i, "ClassType": 1 + (i - 1) // 20, "ClassIndex": 1 + (i - 1) % 20,
         "ClassPicPath": "Hall_%d" % i, "CoverPath": "Cover", "TitlePath": "", "Title": "课%d" % i,
         "Des": "", "ChResName": str(i), "VoicePath": ""} for i in range(1, 61)]
json.dump(rows, open(sys.argv[1], "w"), ensure_ascii=False)
PY

pin_server=() pin_wrk=()
if [ "$(nproc)" -ge 4 ] && command -v taskset >/dev/null; then
  pin_server=(taskset -c 0,1) pin_wrk=(taskset -c 2,3)
fi
"${pin_server[@]}" "$build/bin/pelumo-server" --listen 127.0.0.1:0 --db "$work/db.sqlite" \
  --content "$work/content" --web "$work/web" --dev-codes --threads "${PELUMO_SERVER_THREADS:-16}" \
  >"$work/out" 2>"$work/log" &
server_pid=$!
for _ in $(seq 100); do grep -q listening "$work/out" 2>/dev/null && break; sleep 0.05; done
port=$(sed -n 's/^listening on 127.0.0.1:\([0-9]*\)$/\1/p' "$work/out")
base="http://127.0.0.1:$port"
phone=13800138000

curl -sf -d phone=$phone "$base/user/anon/getVerificationCode" >/dev/null
code=$(curl -sf "$base/dev/last-code?phone=$phone")
signin=$(curl -sf -d phone=$phone -d verificationCode="$code" "$base/api/v1/gatelogin")
read -r uid gate logic < <(python3 -c '
import json, sys
d = json.loads(json.loads(sys.argv[1])["data"])
print(d["gatersp"]["uid"], d["gatersp"]["token"], d["token"])' "$signin")

chapters='[{"ChType":1,"StarNum":3,"Status":2,"StepIndex":0},{"ChType":2,"StarNum":2,"Status":2,"StepIndex":0},{"ChType":4,"StarNum":0,"Status":1,"StepIndex":3},{"ChType":5,"StarNum":0,"Status":0,"StepIndex":0}]'
for class in $(seq 1 20); do
  body=$(python3 -c 'import json,sys; print(json.dumps({"UserID": sys.argv[1], "ClassID": int(sys.argv[2]), "StudyStatus": 2, "StudyCount": 1, "ChaptersJsonStr": sys.argv[3]}))' "$phone" "$class" "$chapters")
  curl -sf -H "Authorization: Bearer $logic" -H 'Content-Type: application/json' -d "$body" \
    "$base/api/v1/updateclassrecord" >/dev/null
done

export PELUMO_BODY="userid=$phone&uid=$uid&token=$gate&typeId=123&deviceTypes=android&appNames=com.example.read&app_pkg_name=com.example.read&versions=1&client_version=1&channels=zeze&deviceImei=bench"
bytes=$(curl -sf -d "$PELUMO_BODY" "$base/api/v1/getuserrecord" | wc -c)
echo "reply: $bytes bytes for 60 classes; server on ${pin_server[*]:-all cores}, wrk on ${pin_wrk[*]:-all cores}"
"${pin_wrk[@]}" wrk -t2 -c"$connections" -d"${seconds}s" --latency -s bench/server/getuserrecord.lua \
  "$base/api/v1/getuserrecord"
