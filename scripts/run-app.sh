#!/usr/bin/env bash
# Starts the app from a build folder: `scripts/run-app.sh BUILD_DIR [pelumo options]`.
set -euo pipefail
build=$1; shift
app="$build/bin/pelumo"
if [ ! -x "$app" ]; then
  echo "pelumo is not built yet in $build" >&2
  exit 1
fi
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  exec "$app" "$@"
fi
demo="$build/demo"
mkdir -p "$demo"
echo "No display: running the headless demo; screenshots go to $demo" >&2
exec "$app" --headless --fixed-dt 0.02 --script scripts/demo.script "$@"
