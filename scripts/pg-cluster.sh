#!/usr/bin/env bash
# A throwaway PostgreSQL cluster in a folder, for the server's tests and deploy/local.sh.
#
#   scripts/pg-cluster.sh start DIR [PORT] [--tcp] [--fast]
#   scripts/pg-cluster.sh stop DIR
#
# start makes DIR afresh (a cluster left there by an earlier run is stopped first), creates a
# cluster whose superuser is "postgres" with trust authentication for local connections only,
# and starts it with its socket in DIR (and on 127.0.0.1:PORT with --tcp; default port 5432).
# --fast turns off fsync, for tests. The server refuses to run as root, so when this script runs
# as root the cluster belongs to and runs as the "postgres" user. Connect with
# "postgresql://postgres@/DBNAME?host=DIR" (or "postgresql://postgres@127.0.0.1:PORT/DBNAME").
# stop shuts the cluster down (fast mode: sessions are ended) and removes DIR.
set -euo pipefail

bindir=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n 1)
if [ -z "$bindir" ]; then
  echo "pg-cluster: no PostgreSQL server found below /usr/lib/postgresql (scripts/deps.sh installs it)" >&2
  exit 1
fi

as_owner() {
  if [ "$(id -u)" -eq 0 ]; then
    runuser -u postgres -- "$@"
  else
    "$@"
  fi
}

stop_cluster() {
  local dir=$1
  if [ -f "$dir/data/postmaster.pid" ]; then
    as_owner "$bindir/pg_ctl" -D "$dir/data" -m fast -w -t 30 stop >/dev/null 2>&1 || true
  fi
}

command=${1:-}
dir=${2:-}
if [ -z "$command" ] || [ -z "$dir" ]; then
  echo "usage: $0 start DIR [PORT] [--tcp] [--fast] | stop DIR" >&2
  exit 2
fi
case "$dir" in
  /*) ;;
  *) dir="$PWD/$dir" ;;
esac

case "$command" in
  start)
    shift 2
    port=5432
    listen=""
    fsync=on
    for arg in "$@"; do
      case "$arg" in
        --tcp) listen=127.0.0.1 ;;
        --fast) fsync=off ;;
        *) port=$arg ;;
      esac
    done
    stop_cluster "$dir"
    rm -rf "$dir"
    mkdir -p "$dir"
    if [ "$(id -u)" -eq 0 ]; then
      chown postgres: "$dir"
    fi
    as_owner "$bindir/initdb" -D "$dir/data" -U postgres -A trust -E UTF8 --no-locale --no-sync \
      >"$dir/initdb.log" 2>&1 || { cat "$dir/initdb.log" >&2; exit 1; }
    # Loopback or the socket only: trust authentication never faces a network.
    as_owner "$bindir/pg_ctl" -D "$dir/data" -l "$dir/server.log" -w -t 60 \
      -o "-c listen_addresses='$listen' -p $port -k $dir -c fsync=$fsync -c max_connections=400" \
      start >/dev/null || { cat "$dir/server.log" >&2; exit 1; }
    ;;
  stop)
    stop_cluster "$dir"
    rm -rf "$dir"
    ;;
  *)
    echo "usage: $0 start DIR [PORT] [--tcp] [--fast] | stop DIR" >&2
    exit 2
    ;;
esac
