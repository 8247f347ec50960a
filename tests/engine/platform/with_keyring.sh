#!/bin/sh
# Runs a command beside a keyring of its own: a private session bus (dbus-run-session) with an
# unlocked gnome-keyring daemon, in a temporary home, so tests of the desktop keyring never touch
# the user's keyring. Exits 77 (skipped) when the two programs are not installed.
#
#   with_keyring.sh COMMAND [ARG...]
set -eu
if ! command -v dbus-run-session >/dev/null || ! command -v gnome-keyring-daemon >/dev/null; then
  echo "with_keyring.sh: dbus-run-session or gnome-keyring-daemon is missing" >&2
  exit 77
fi
home=$(mktemp -d "${TMPDIR:-/tmp}/pelumo-keyring-XXXXXX")
trap 'rm -rf "$home"' EXIT
export HOME="$home" XDG_DATA_HOME="$home/data" XDG_CONFIG_HOME="$home/config" \
  XDG_CACHE_HOME="$home/cache" XDG_RUNTIME_DIR="$home/run" PELUMO_TEST_KEYRING=1
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
unset DISPLAY WAYLAND_DISPLAY
dbus-run-session -- sh -c \
  'printf test | gnome-keyring-daemon --unlock --components=secrets >/dev/null && "$@"' sh "$@"
