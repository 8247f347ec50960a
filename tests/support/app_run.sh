# Shared pieces of the scripted runs of the real app, sourced by the run scripts under tests/:
# the reference server on a free loopback port, the script lines of a child signing in, and a run
# of the app that must end with exit status 0 and no sanitizer report.
# The sourcing script sets `build` (the build folder) and `out` (where logs and screenshots go).

server=""
port=""
base=""

# start_server NAME [ARGS...]: the reference server on a free loopback port with development
# codes, its database "$out/server.db", its output "$out/NAME.out" and "$out/NAME.log"; sets
# `server` (its process), `port` and `base` ("http://127.0.0.1:PORT", no trailing slash).
start_server() {
  local name=$1
  shift
  : >"$out/$name.out"  # there before the first look for the port, however late the server starts
  "$build/bin/pelumo-server" --listen 127.0.0.1:0 --db "$out/server.db" --content "$build/content" \
    --web server/web --dev-codes "$@" >"$out/$name.out" 2>"$out/$name.log" &
  server=$!
  port=""
  for _ in $(seq 1 300); do
    port=$(sed -n 's/^listening on 127\.0\.0\.1:\([0-9]*\).*/\1/p' "$out/$name.out")
    [ -n "$port" ] && break
    kill -0 "$server" 2>/dev/null || break
    sleep 0.1
  done
  if [ -z "$port" ]; then
    echo "the reference server did not start:"
    tail -5 "$out/$name.log"
    exit 1
  fi
  base="http://127.0.0.1:$port"
}

# stop_server: ends the server started last (nothing when none runs).
stop_server() {
  if [ -n "$server" ]; then
    kill "$server" 2>/dev/null || true
    wait "$server" 2>/dev/null || true
    server=""
  fi
}

# signin_lines PHONE: the script lines from the consent dialog of a first start to the hall's top
# view, for a child signing in with PHONE. The code is read from the server at `base` while the
# app runs the first lines, so the output must go straight into the app's script.
signin_lines() {
  local phone=$1 code=""
  cat <<SCRIPT
wait-for UI/DefaultCanvas/LocalLaunch/AgreeDialog/First/Confirm visible
tap UI/DefaultCanvas/LocalLaunch/AgreeDialog/First/Confirm
wait-for UI/DefaultCanvas/LocalLaunch/Logo/StartBtn visible
tap UI/DefaultCanvas/LocalLaunch/Logo/StartBtn
wait-for UI/DefaultCanvas/FastLogin/InputPhoneDialog/ButtonNext visible 60
type UI/DefaultCanvas/FastLogin/InputPhoneDialog/PhoneInput/IFPhone $phone
tap UI/DefaultCanvas/FastLogin/InputPhoneDialog/agree/Toggle
tap UI/DefaultCanvas/FastLogin/InputPhoneDialog/ButtonNext
wait-for UI/DefaultCanvas/FastLogin/VCodeDialog/Login visible
wait 1
SCRIPT
  # The app asks for the code when it runs the lines above; the server hands it out on loopback.
  for _ in $(seq 1 600); do
    code=$(curl -sf "$base/dev/last-code?phone=$phone" || true)
    [ -n "$code" ] && break
    sleep 0.1
  done
  [ -n "$code" ] || echo "no sign-in code came for $phone" >&2
  cat <<SCRIPT
type UI/DefaultCanvas/FastLogin/VCodeDialog/VCInputGroup/inputVC $code
tap UI/DefaultCanvas/FastLogin/VCodeDialog/Login
wait-for UI/DefaultCanvas/ReadHall/HallRoot/Top/classbtn1 visible 60
SCRIPT
}

# run_app NAME [ARGS...]: the app, headless on the simulated clock, on the script from standard
# input, against the server at `base`, with the data folder "$out/data" (or what
# `app_data` names) and its log in "$out/NAME.log". Fails the run script unless the app exits 0
# with no sanitizer report in "$out/NAME.stderr".
app_data=data
app_cache=cache
run_app() {
  local name=$1 status=0
  shift
  "$build/bin/pelumo" --headless --fixed-dt 0.02 --data-dir "$out/$app_data" \
    --cache-dir "$out/$app_cache" --log "$out/$name.log" --server "$base/" "$@" --script - \
    >"$out/$name.stdout" 2>"$out/$name.stderr" || status=$?
  if [ "$status" != 0 ] ||
    grep -qE 'ERROR: (Address|Leak|Undefined)Sanitizer|runtime error:' "$out/$name.stderr"; then
    echo "the $name run failed (exit status $status):"
    tail -20 "$out/$name.stderr"
    exit 1
  fi
}
