#!/usr/bin/env bash
# A local deployment of the reference server beyond one process: a PostgreSQL cluster in a
# temporary folder, several pelumo-server instances on it, and HAProxy in front of them with
# health checks. Everything listens on 127.0.0.1 only.
#
#   deploy/local.sh start STATE_DIR [options]   start everything; prints the balancer's address
#   deploy/local.sh stop STATE_DIR              stop everything cleanly and remove STATE_DIR
#   deploy/local.sh restart-db STATE_DIR        restart PostgreSQL under the running instances
#   deploy/local.sh up [options]                start in a temporary folder, stop on Ctrl-C
#
# Options of start and up:
#   --instances N        server instances (default 2)
#   --port P             the balancer's port (default 8080; 0 picks a free one)
#   --build DIR          build folder with bin/pelumo-server and content/ (default build/release)
#   --content DIR        content pack folder (default BUILD/content)
#   --web DIR            product pages (default server/web)
#   --threads N          request threads (and database connections) per instance (default 16)
#   --cpus-per-instance K  pin instance i to its own K cores (counted from --first-cpu)
#   --first-cpu C        first core for the instances (default 0)
#   --db-cpus LIST       pin PostgreSQL to these cores (taskset list, for example 8-10)
#   --balancer-cpus LIST pin HAProxy to these cores
#   --dev-codes          start the instances with development codes (tests, local runs)
#   --keep-alive         keep the balancer's connections to the instances open between requests
#                        (default: one connection per request)
#   --sqlite             one SQLite file in STATE_DIR instead of PostgreSQL (one instance only:
#                        for comparisons)
#   -- ARGS...           further options for every pelumo-server instance
#
# The balancer reaches the instances from its own loopback address, 127.0.0.2, and names each
# client in X-Forwarded-For; the instances believe that header from 127.0.0.2 only
# (--trusted-proxy), so their per-caller limits and request logs see the client, and a client
# that connects to an instance directly cannot claim another address.
#
# STATE_DIR/deploy.env (shell syntax) then names the balancer's URL (BALANCER_URL), the database
# (DB_URL), each instance's port and process id (INSTANCE_PORTS, INSTANCE_PIDS) and the logs.
set -Eeuo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)

usage() { sed -n '2,/^set -euo/p' "$0" | sed '$d' | sed 's/^# \{0,1\}//' >&2; exit 2; }

free_port() {
  python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'
}

# Waits up to 30 s for the first line "listening on HOST:PORT" of a server's standard output.
wait_listening() {
  local out=$1 pid=$2 port=""
  for _ in $(seq 1 300); do
    port=$(sed -n 's/^listening on 127\.0\.0\.1:\([0-9]*\).*/\1/p' "$out" 2>/dev/null | head -n 1)
    [ -n "$port" ] && { echo "$port"; return 0; }
    kill -0 "$pid" 2>/dev/null || return 1
    sleep 0.1
  done
  return 1
}

start() {
  local state=$1; shift
  local instances=2 lb_port=8080 build="$here/build/release" content="" web="$here/server/web"
  local threads=16 cpus=0 first_cpu=0 dev_codes=() db_pin=() lb_pin=() sqlite=0 extra=()
  local lb_source=127.0.0.2 keep_alive=0
  while [ $# -gt 0 ]; do
    case "$1" in
      --instances) instances=$2; shift 2 ;;
      --port) lb_port=$2; shift 2 ;;
      --build) build=$2; shift 2 ;;
      --content) content=$2; shift 2 ;;
      --web) web=$2; shift 2 ;;
      --threads) threads=$2; shift 2 ;;
      --cpus-per-instance) cpus=$2; shift 2 ;;
      --first-cpu) first_cpu=$2; shift 2 ;;
      --dev-codes) dev_codes=(--dev-codes); shift ;;
      --db-cpus) db_pin=(taskset -c "$2"); shift 2 ;;
      --balancer-cpus) lb_pin=(taskset -c "$2"); shift 2 ;;
      --sqlite) sqlite=1; shift ;;
      --keep-alive) keep_alive=1; shift ;;
      --) shift; extra=("$@"); break ;;
      *) usage ;;
    esac
  done
  content=${content:-$build/content}
  local server="$build/bin/pelumo-server"
  [ -x "$server" ] || { echo "deploy: no $server (build the pelumo-server target)" >&2; exit 1; }
  [ -f "$content/ClassTable.json" ] || { echo "deploy: no class table in $content" >&2; exit 1; }
  command -v haproxy >/dev/null || { echo "deploy: haproxy is missing (scripts/deps.sh)" >&2; exit 1; }
  if [ -e "$state/deploy.env" ]; then
    echo "deploy: $state holds a running deployment; stop it first" >&2
    exit 1
  fi
  mkdir -p "$state"
  state=$(cd "$state" && pwd)
  trap 'echo "deploy: start failed; stopping what had started" >&2; trap - ERR; stop "$state"' ERR
  [ "$lb_port" = 0 ] && lb_port=$(free_port)

  local db
  if [ "$sqlite" = 1 ]; then
    [ "$instances" = 1 ] || { echo "deploy: --sqlite takes one instance" >&2; exit 1; }
    db="$state/pelumo.sqlite"
    : >"$state/deploy.env"
  else
    # The database: its own cluster, reached over loopback TCP like a database on another
    # machine. Its folder is directly below /tmp: the "postgres" user must reach it when we run
    # as root.
    local pg_port pg_dir
    pg_port=$(free_port)
    pg_dir=$(mktemp -d /tmp/pelumo-pg-XXXXXX)
    echo "PG_DIR=$pg_dir" >"$state/deploy.env"
    "${db_pin[@]}" "$here/scripts/pg-cluster.sh" start "$pg_dir" "$pg_port" --tcp
    psql -q "postgresql://postgres@127.0.0.1:$pg_port/postgres" -c "CREATE DATABASE pelumo" \
      >/dev/null
    db="postgresql://postgres@127.0.0.1:$pg_port/pelumo?connect_timeout=5"
    echo "PG_PORT=$pg_port" >>"$state/deploy.env"
  fi
  {
    echo "STATE_DIR=$state"
    echo "DB_URL='$db'"
  } >>"$state/deploy.env"

  # The instances start together: the schema migrations run once among them.
  local pids=() ports=() outs=()
  for i in $(seq 1 "$instances"); do
    local pin=()
    if [ "$cpus" -gt 0 ]; then
      local from=$((first_cpu + (i - 1) * cpus))
      pin=(taskset -c "$from-$((from + cpus - 1))")
    fi
    "${pin[@]}" "$server" --listen 127.0.0.1:0 --db "$db" --content "$content" --web "$web" \
      --threads "$threads" --trusted-proxy "$lb_source" "${dev_codes[@]}" "${extra[@]}" </dev/null >"$state/instance-$i.out" \
      2>"$state/instance-$i.log" &
    pids+=("$!")
    outs+=("$state/instance-$i.out")
  done
  echo "INSTANCE_PIDS='${pids[*]}'" >>"$state/deploy.env"
  for i in $(seq 0 $((instances - 1))); do
    local port
    if ! port=$(wait_listening "${outs[$i]}" "${pids[$i]}"); then
      echo "deploy: instance $((i + 1)) did not start:" >&2
      tail -n 5 "$state/instance-$((i + 1)).log" >&2
      stop "$state"
      exit 1
    fi
    ports+=("$port")
  done
  echo "INSTANCE_PORTS='${ports[*]}'" >>"$state/deploy.env"

  # The balancer: round robin, a health check every half second (two failures take an instance
  # out, two passes bring it back), and a request whose instance refuses the connection goes
  # to another one. An instance serves one connection per request thread, so the balancer
  # closes each server connection after its answer and opens at most threads - 2 at once to an
  # instance (others wait in its queue), which leaves room for the health checks. Clients keep
  # their connections to the balancer. The development routes answer loopback callers only.
  # The balancer is the edge: a client's own X-Forwarded-For is dropped and replaced by the
  # address the client connects from, and the instances are reached from $lb_source, the one
  # address whose header they believe.
  # With --keep-alive the connections to the instances stay open for the next request; one
  # that turns out dead (its instance was killed before the health check noticed) has its
  # request sent again elsewhere.
  local per_server=$((threads > 3 ? threads - 2 : 1))
  local server_connections="option http-server-close"
  if [ "$keep_alive" = 1 ]; then
    server_connections="option http-keep-alive
    http-reuse safe
    retry-on conn-failure empty-response"
  fi
  {
    cat <<CFG
global
    maxconn 4000

defaults
    mode http
    option dontlognull
    $server_connections
    option forwardfor
    option redispatch
    retries 3
    timeout connect 1s
    timeout client 30s
    timeout server 30s
    timeout http-keep-alive 2s
    timeout queue 10s
    timeout check 2s

frontend pelumo
    bind 127.0.0.1:$lb_port
    http-request deny if { path_beg /dev/ } !{ src 127.0.0.0/8 }
    http-request del-header X-Forwarded-For
    default_backend instances

backend instances
    balance roundrobin
    source $lb_source
    option httpchk GET /content/ClassTable.json
    http-check expect status 200
    default-server inter 500ms fall 2 rise 2
CFG
    for i in $(seq 1 "$instances"); do
      echo "    server instance-$i 127.0.0.1:${ports[$((i - 1))]} check maxconn $per_server"
    done
  } >"$state/haproxy.cfg"
  haproxy -c -q -f "$state/haproxy.cfg"
  "${lb_pin[@]}" haproxy -f "$state/haproxy.cfg" -p "$state/haproxy.pid" -D </dev/null >"$state/haproxy.log" 2>&1
  {
    echo "HAPROXY_PID=$(cat "$state/haproxy.pid")"
    echo "BALANCER_URL=http://127.0.0.1:$lb_port/"
    echo "BALANCER_SOURCE=$lb_source"
  } >>"$state/deploy.env"
  for _ in $(seq 1 100); do
    curl -sf -o /dev/null "http://127.0.0.1:$lb_port/content/ClassTable.json" && break
    sleep 0.1
  done
  trap - ERR
  echo "balancer on http://127.0.0.1:$lb_port/ in front of $instances instances (ports ${ports[*]}), database $db"
}

# A process that has not exited (one that exited but was not reaped yet counts as gone).
alive() {
  local stat
  stat=$(ps -o stat= -p "$1" 2>/dev/null) || return 1
  [ -n "$stat" ] && [ "${stat#Z}" = "$stat" ]
}

stop() {
  local state=$1 status=0
  [ -d "$state" ] || return 0
  if [ -f "$state/deploy.env" ]; then
    # shellcheck disable=SC1091
    source "$state/deploy.env"
  fi
  if [ -f "$state/haproxy.pid" ]; then
    kill "$(cat "$state/haproxy.pid")" 2>/dev/null || true
  fi
  # SIGTERM: each instance finishes its requests and exits 0.
  for pid in ${INSTANCE_PIDS:-}; do
    kill -TERM "$pid" 2>/dev/null || true
  done
  for pid in ${INSTANCE_PIDS:-}; do
    for _ in $(seq 1 100); do
      alive "$pid" || break
      sleep 0.1
    done
    if alive "$pid"; then
      echo "deploy: instance $pid did not stop; killing it" >&2
      kill -KILL "$pid" 2>/dev/null || true
      status=1
    fi
  done
  if [ -n "${PG_DIR:-}" ]; then
    "$here/scripts/pg-cluster.sh" stop "$PG_DIR"
  fi
  rm -rf "$state"
  return $status
}

restart_db() {
  local state=$1
  # shellcheck disable=SC1091
  source "$state/deploy.env"
  local bindir
  bindir=$(ls -d /usr/lib/postgresql/*/bin | sort -V | tail -n 1)
  if [ "$(id -u)" -eq 0 ]; then
    runuser -u postgres -- "$bindir/pg_ctl" -D "$PG_DIR/data" -l "$PG_DIR/server.log" -m fast -w \
      restart >/dev/null
  else
    "$bindir/pg_ctl" -D "$PG_DIR/data" -l "$PG_DIR/server.log" -m fast -w restart >/dev/null
  fi
}

command=${1:-}
case "$command" in
  start) [ $# -ge 2 ] || usage; shift; start "$@" ;;
  stop) [ $# -eq 2 ] || usage; stop "$2" ;;
  restart-db) [ $# -eq 2 ] || usage; restart_db "$2" ;;
  up)
    shift
    state=$(mktemp -d /tmp/pelumo-deploy-XXXXXX)
    rmdir "$state"
    trap 'stop "$state"' EXIT
    trap 'exit 0' INT TERM
    start "$state" "$@"
    echo "Ctrl-C stops everything."
    while true; do sleep 3600; done
    ;;
  *) usage ;;
esac
