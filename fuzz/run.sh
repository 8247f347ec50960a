#!/usr/bin/env bash
# Builds the fuzz targets (preset "fuzz": clang, libFuzzer, address and undefined-behaviour
# sanitizers) and their seed corpora from the sample content, then runs every target (or the
# ones named) for SECONDS each, at most RUNS inputs, and prints one line per target: inputs run,
# time, result. What a target finds is kept in build/fuzz/findings/<target>/; the corpus grows in
# build/fuzz/corpora/<target>/ from one run to the next.
#
#   fuzz/run.sh SECONDS [TARGET...]    (RUNS=10000000 by default; PARALLEL=1 runs all at once)
#
# Known leaks inside third-party libraries are suppressed (fuzz/lsan.supp, each with its reason).
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:?usage: fuzz/run.sh SECONDS [TARGET...]}
shift
runs=${RUNS:-10000000}
build=build/fuzz

cmake --preset fuzz >/dev/null
cmake --build --preset fuzz >/dev/null
cmake --build "$build" --target pelumo_content_course pelumo_content_builtin >/dev/null
seeds="$build/fuzz-seeds"
fuzz/make_corpora.py "$PWD" "$build" "$seeds" >/dev/null
mkdir -p "$build/logs"

targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  targets=()
  for f in fuzz/*_fuzz.cpp; do targets+=("$(basename "$f" .cpp)"); done
fi

run_one() {
  local t=$1 corpus="$build/corpora/$1" findings="$build/findings/$1" log="$build/logs/$1.log"
  mkdir -p "$corpus" "$findings" "$(dirname "$log")"
  [ -d "$seeds/$t" ] && cp -n "$seeds/$t"/* "$corpus"/ 2>/dev/null || true
  local started rc elapsed inputs result
  started=$(date +%s)
  set +e
  ASAN_OPTIONS=detect_leaks=1:allocator_may_return_null=1 \
  LSAN_OPTIONS=suppressions=$PWD/fuzz/lsan.supp:print_suppressions=0 \
  UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    "$build/bin/$t" -max_total_time="$seconds" -runs="$runs" -print_final_stats=1 \
      -rss_limit_mb=4096 -timeout=30 -artifact_prefix="$findings/" "$corpus" >"$log" 2>&1
  rc=$?
  set -e
  elapsed=$(( $(date +%s) - started ))
  inputs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$' | tail -1)
  if [ $rc -eq 0 ]; then
    result="no crash, leak or sanitizer report"
  else
    result="FOUND (exit $rc): $(grep -m1 -E 'ERROR: |runtime error|SUMMARY' "$log" || echo see "$log")"
  fi
  printf '%-20s %10s inputs %6d s  %s\n' "$t" "${inputs:-?}" "$elapsed" "$result"
  return $rc
}

status=0
if [ -n "${PARALLEL:-}" ]; then
  pids=()
  for t in "${targets[@]}"; do
    run_one "$t" >"$build/logs/$t.line" &
    pids+=($!)
  done
  for i in "${!pids[@]}"; do
    wait "${pids[$i]}" || status=1
    cat "$build/logs/${targets[$i]}.line"
  done
else
  for t in "${targets[@]}"; do run_one "$t" || status=1; done
fi
exit $status
