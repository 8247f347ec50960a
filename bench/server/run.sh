#!/usr/bin/env bash
# Measures pelumo-server's record-list request ("api/v1/getuserrecord") with wrk on loopback,
# against a trivial endpoint on the same HTTP stack with the same reply size, threads and limits
# (bench/server/trivial_endpoint.cpp), in the same run and on the same cores. For each class
# count it makes a content folder, signs a user in through the development codes, stores up to
# 20 records, then runs wrk on the route and on the trivial endpoint and prints the ratio.
# Each server is pinned to two cores and wrk to two others (when the machine has four).
# Usage: bench/server/run.sh [seconds=5] [connections=16] [class counts="6 60 600"]
# PELUMO_SERVER=path measures another server binary (for example an older build).
set -euo pipefail
cd "$(dirname "$0")/../.."
seconds=${1:-5}
connections=${2:-16}
counts=${3:-"6 60 600"}
build=build/server-release

# Only the servers are needed here: leave the tests out of this build folder.
cmake --preset release -B "$build" -DPELUMO_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" --target pelumo-server server_trivial_endpoint -j4 >/dev/null
server_bin=${PELUMO_SERVER:-$build/bin/pelumo-server}

work=$(mktemp -d)
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; wait "$p" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT

pin_server=() pin_wrk=()
if [ "$(nproc)" -ge 4 ] && command -v taskset >/dev/null; then
  pin_server=(taskset -c 0,1) pin_wrk=(taskset -c 2,3)
fi

# Starts a server command, waits for its "listening on" line; sets $port and $pid.
start() {
  local out=$1; shift
  "${pin_server[@]}" "$@" >"$out" 2>"$out.log" &
  pid=$!
  pids+=("$pid")
  for _ in $(seq 200); do grep -q listening "$out" 2>/dev/null && break; sleep 0.05; done
  port=$(sed -n 's/^listening on 127.0.0.1:\([0-9]*\)$/\1/p' "$out")
}

stop() {
  kill "$1" 2>/dev/null || true
  wait "$1" 2>/dev/null || true
}

# wrk on a URL with the form body in PELUMO_BODY; prints "requests/s p99-ms bad".
measure() {
  "${pin_wrk[@]}" wrk -t2 -c"$connections" -d"${seconds}s" --latency \
    -s bench/server/getuserrecord.lua "$1" >"$work/wrk.txt"
  local rps p99 bad
  rps=$(sed -n 's/^Requests\/sec: *\([0-9.]*\)/\1/p' "$work/wrk.txt")
  p99=$(sed -n 's/^p50 .*p99 \([0-9.]*\) ms.*/\1/p' "$work/wrk.txt")
  bad=$(sed -n 's/.*bad answers: \([0-9]*\).*/\1/p' "$work/wrk.txt")
  echo "$rps $p99 $bad"
}

phone=13800138000
chapters='[{"ChType":1,"StarNum":3,"Status":2,"StepIndex":0},{"ChType":2,"StarNum":2,"Status":2,"StepIndex":0},{"ChType":4,"StarNum":0,"Status":1,"StepIndex":3},{"ChType":5,"StarNum":0,"Status":0,"StepIndex":0}]'
echo "servers on ${pin_server[*]:-all cores}, wrk on ${pin_wrk[*]:-all cores}, ${seconds}s each, $connections connections"
printf "%8s %10s %14s %10s %14s %10s %7s\n" classes "reply B" "records req/s" "p99 ms" "trivial req/s" "p99 ms" ratio
for classes in $counts; do
  dir="$work/$classes"
  mkdir -p "$dir/content" "$dir/web"
  python3 - "$dir/content/ClassTable.json" "$classes" <<'PY'
import json, sys
n = int(sys.argv[2])
rows = [{"ClassID": i, "ClassType": 1 + (i - 1) // 20, "ClassIndex": 1 + (i - 1) % 20,
         "ClassPicPath": "Hall_%d" % i, "CoverPath": "Cover", "TitlePath": "", "Title": "课%d" % i,
         "Des": "", "ChResName": str(i), "VoicePath": ""} for i in range(1, n + 1)]
json.dump(rows, open(sys.argv[1], "w"), ensure_ascii=False)
PY
  start "$dir/out" "$server_bin" --listen 127.0.0.1:0 --db "$dir/db.sqlite" \
    --content "$dir/content" --web "$dir/web" --dev-codes --threads "${PELUMO_SERVER_THREADS:-16}"
  server_pid=$pid
  base="http://127.0.0.1:$port"
  curl -sf -d phone=$phone "$base/user/anon/getVerificationCode" >/dev/null
  code=$(curl -sf "$base/dev/last-code?phone=$phone")
  signin=$(curl -sf -d phone=$phone -d verificationCode="$code" "$base/api/v1/gatelogin")
  read -r uid gate logic < <(python3 -c '
import json, sys
d = json.loads(json.loads(sys.argv[1])["data"])
print(d["gatersp"]["uid"], d["gatersp"]["token"], d["token"])' "$signin")
  stored=$(( classes < 20 ? classes : 20 ))
  for class in $(seq 1 "$stored"); do
    body=$(python3 -c 'import json,sys; print(json.dumps({"UserID": sys.argv[1], "ClassID": int(sys.argv[2]), "StudyStatus": 2, "StudyCount": 1, "ChaptersJsonStr": sys.argv[3]}))' "$phone" "$class" "$chapters")
    curl -sf -H "Authorization: Bearer $logic" -H 'Content-Type: application/json' -d "$body" \
      "$base/api/v1/updateclassrecord" >/dev/null
  done
  export PELUMO_BODY="userid=$phone&uid=$uid&token=$gate&typeId=123&deviceTypes=android&appNames=com.example.read&app_pkg_name=com.example.read&versions=1&client_version=1&channels=zeze&deviceImei=bench"
  bytes=$(curl -sf -d "$PELUMO_BODY" "$base/api/v1/getuserrecord" | wc -c)
  read -r rec_rps rec_p99 rec_bad < <(measure "$base/api/v1/getuserrecord")
  stop "$server_pid"

  start "$dir/trivial" "$build/bin/server_trivial_endpoint" --bytes "$bytes" \
    --threads "${PELUMO_SERVER_THREADS:-16}"
  trivial_pid=$pid
  read -r tri_rps tri_p99 tri_bad < <(measure "http://127.0.0.1:$port/trivial")
  stop "$trivial_pid"

  ratio=$(python3 -c "print('%.2f' % ($rec_rps / $tri_rps))")
  printf "%8s %10s %14s %10s %14s %10s %7s\n" "$classes" "$bytes" "$rec_rps" "$rec_p99" \
    "$tri_rps" "$tri_p99" "$ratio"
  if [ "$rec_bad$tri_bad" != "00" ]; then
    echo "  bad answers: records $rec_bad, trivial $tri_bad" >&2
  fi
done
