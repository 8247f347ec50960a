#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the sample content need, when some are
# missing. Returns at once when everything is there. Runs apt-get as root, or through sudo.
set -euo pipefail

packages=(
  # toolchain
  g++ cmake ninja-build pkg-config git
  # engine
  libsdl2-dev libsdl2-ttf-dev libpng-dev libjpeg-dev
  libvorbis-dev
  libegl-dev libgl1-mesa-dri libegl-mesa0 fonts-noto-cjk
  libcurl4-openssl-dev libssl-dev libsodium-dev libsecret-1-dev nlohmann-json3-dev libcli11-dev
  libavformat-dev libavcodec-dev libswscale-dev libswresample-dev libavutil-dev
  # in-app web view (WebKitGTK 4.1 on GTK 3)
  libwebkit2gtk-4.1-dev
  # reference server
  libboost-dev libsqlite3-dev libpq-dev
  # the server on PostgreSQL behind a load balancer (tests and deploy/local.sh)
  postgresql haproxy
  # HTTP in tests (client and stub servers)
  libcpp-httplib-dev
  # tests and benchmarks
  libsdl2-image-dev libgtest-dev libgmock-dev libbenchmark-dev curl openssl xvfb xauth wrk sqlite3
  dbus-daemon gnome-keyring
  # content build
  espeak-ng sox ffmpeg libcairo2-dev
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}" >&2
if [ "$(id -u)" -eq 0 ]; then
  sudo=()
elif command -v sudo >/dev/null 2>&1; then
  sudo=(sudo)
else
  echo "These packages are missing and I am neither root nor able to use sudo: ${missing[*]}" >&2
  exit 1
fi
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -qq
"${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
