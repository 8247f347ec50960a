#!/usr/bin/env bash
# Installs what is missing, builds the release preset and the sample content, starts the
# reference server on loopback and starts the app: a window where there is a display, otherwise a
# short headless demo that leaves screenshots in build/release/demo/.
set -euo pipefail
cd "$(dirname "$0")"
scripts/deps.sh
cmake --preset release >/dev/null
cmake --build --preset release
exec scripts/run-app.sh build/release "$@"
