#!/usr/bin/env bash
# Installs what is missing, builds the test preset (address and undefined-behaviour sanitizers)
# and runs every test. Extra arguments go to ctest (for example: -R Layout).
set -euo pipefail
cd "$(dirname "$0")"
scripts/deps.sh
cmake --preset test >/dev/null
cmake --build --preset test
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1}
ctest --preset test "$@"
