#!/usr/bin/env bash
# The record-list request ("api/v1/getuserrecord") through HAProxy (deploy/local.sh) with 1, 2
# and 4 server instances on PostgreSQL, against one instance on SQLite behind the same balancer.
# Each instance gets its own two cores, PostgreSQL three, HAProxy one and wrk three others, so
# the figures compare like with like; every row runs in this one invocation and its throughput
# is given as a ratio to the SQLite row.
# With --keep-alive the balancer keeps its connections to the instances open between requests.
# Usage: bench/server/scale.sh [seconds=10] [connections=64] [--keep-alive]
set -euo pipefail
cd "$(dirname "$0")/../.."
seconds=${1:-10}
connections=${2:-64}
keep_alive=()
[ "${3:-}" = --keep-alive ] && keep_alive=(--keep-alive)
build=build/server-release
if [ "$(nproc)" -lt 15 ]; then
  echo "scale.sh wants 15 cores (8 for the instances, 3 database, 1 balancer, 3 wrk)" >&2
  exit 1
fi

cmake --preset release -B "$build" -DPELUMO_BUILD_TESTS=OFF -DPELUMO_BUILD_BENCH=OFF >/dev/null
cmake --build "$build" --target pelumo-server -j4 >/dev/null

work=$(mktemp -d)
state=$work/deploy
cleanup() {
  deploy/local.sh stop "$state" >/dev/null 2>&1 || true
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

chapters='[{"ChType":1,"StarNum":3,"Status":2,"StepIndex":0},{"ChType":2,"StarNum":2,"Status":2,"StepIndex":0},{"ChType":4,"StarNum":0,"Status":1,"StepIndex":3},{"ChType":5,"StarNum":0,"Status":0,"StepIndex":0}]'

# Runs one configuration; prints "requests/s p99-ms bad".
measure() {
  deploy/local.sh start "$state" --build "$build" --content "$work/content" --web "$work/web" \
    --port 0 --threads 16 --cpus-per-instance 2 --first-cpu 0 --db-cpus 8-10 \
    --balancer-cpus 11 --dev-codes "${keep_alive[@]}" "$@" >/dev/null
  # shellcheck disable=SC1091
  source "$state/deploy.env"
  local base=${BALANCER_URL%/} phone=13800138000
  curl -sf -d phone=$phone "$base/user/anon/getVerificationCode" >/dev/null
  local code signin uid gate logic
  code=$(curl -sf "$base/dev/last-code?phone=$phone")
  signin=$(curl -sf -d phone=$phone -d verificationCode="$code" "$base/api/v1/gatelogin")
  read -r uid gate logic < <(python3 -c '
import json, sys
d = json.loads(json.loads(sys.argv[1])["data"])
print(d["gatersp"]["uid"], d["gatersp"]["token"], d["token"])' "$signin")
  for class in $(seq 1 20); do
    body=$(python3 -c 'import json,sys; print(json.dumps({"UserID": sys.argv[1], "ClassID": int(sys.argv[2]), "StudyStatus": 2, "StudyCount": 1, "ChaptersJsonStr": sys.argv[3]}))' "$phone" "$class" "$chapters")
    curl -sf -H "Authorization: Bearer $logic" -H 'Content-Type: application/json' -d "$body" \
      "$base/api/v1/updateclassrecord" >/dev/null
  done
  export PELUMO_BODY="userid=$phone&uid=$uid&token=$gate&typeId=123&deviceTypes=android&appNames=com.example.read&app_pkg_name=com.example.read&versions=1&client_version=1&channels=zeze&deviceImei=bench"
  # A short warm-up, then the measured run.
  taskset -c 12-14 wrk -t3 -c"$connections" -d2s -s bench/server/getuserrecord.lua \
    "$base/api/v1/getuserrecord" >/dev/null
  taskset -c 12-14 wrk -t3 -c"$connections" -d"${seconds}s" --latency \
    -s bench/server/getuserrecord.lua "$base/api/v1/getuserrecord" >"$work/wrk.txt"
  deploy/local.sh stop "$state" >/dev/null
  python3 - "$work/wrk.txt" <<'PY'
import re, sys
text = open(sys.argv[1]).read()
rps = float(re.search(r"Requests/sec:\s*([\d.]+)", text).group(1))
p99 = float(re.search(r"p99 ([\d.]+) ms", text).group(1))
bad = int(re.search(r"bad answers: (\d+)", text).group(1))
errors = re.search(r"Non-2xx or 3xx responses: (\d+)", text)
print(rps, p99, bad + (int(errors.group(1)) if errors else 0))
PY
}

echo "getuserrecord through HAProxy, ${seconds}s, $connections connections; 2 cores per instance${keep_alive:+; balancer connections kept alive}"
read -r base_rps base_p99 base_bad < <(measure --instances 1 --sqlite)
printf '%-22s %10s %8s %9s %5s\n' configuration "requests/s" ratio "p99 ms" bad
printf '%-22s %10.0f %8.2f %9.2f %5d\n' "1 instance, SQLite" "$base_rps" 1 "$base_p99" "$base_bad"
for n in 1 2 4; do
  read -r rps p99 bad < <(measure --instances "$n")
  ratio=$(python3 -c "print($rps / $base_rps)")
  printf '%-22s %10.0f %8.2f %9.2f %5d\n' "$n instance(s), PostgreSQL" "$rps" "$ratio" "$p99" "$bad"
done
