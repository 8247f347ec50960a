#!/usr/bin/env bash
# The web view's figures under Xvfb: bench/web/run.sh [BUILD_DIR] (the release build by default).
set -euo pipefail
build=${1:-build/release}
exec xvfb-run -a -s '-screen 0 1920x1080x24' "$build/bin/web_bench" "${@:2}"
