#!/usr/bin/env bash
# Measures the HTTP client's download of a 50 MB body from a loopback server against the curl
# command on the same body in the same run, and prints the client's share of curl's throughput
# (the target is at least 0.8). Builds the release benchmark in build/net-release.
# Usage: bench/net/run.sh [repetitions=3]
set -euo pipefail
cd "$(dirname "$0")/../.."
repetitions=${1:-3}
build=build/net-release

cmake --preset release -B "$build" -DPELUMO_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" --target net_download_bench -j4 >/dev/null

out=$(mktemp)
trap 'rm -f "$out"' EXIT
"$build/bin/net_download_bench" --benchmark_repetitions="$repetitions" \
  --benchmark_report_aggregates_only=true --benchmark_out="$out" --benchmark_out_format=json

python3 - "$out" <<'PY'
import json, sys
runs = json.load(open(sys.argv[1]))["benchmarks"]
rate = {r["run_name"]: r["bytes_per_second"] for r in runs if r.get("aggregate_name") == "median"}
curl = rate["BM_CurlCommandToFile/min_time:3.000/manual_time"]
for name, value in sorted(rate.items()):
    print("%-50s %8.1f MB/s  %.2f of curl" % (name.split("/")[0], value / 1e6, value / curl))
PY
