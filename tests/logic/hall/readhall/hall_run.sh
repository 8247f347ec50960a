#!/usr/bin/env bash
# The reading hall end to end, headless, against the reference server on loopback: sign-in with
# the server's development code, the hall's top view, the slide (taps during it do nothing), a
# class download with a second tap meanwhile, the navigation pop-up, return twice to the logo
# panel, the hall again, both settings tabs and logout back to the sign-in panel;
# the next start shows the consent dialog again. Screenshots
# and logs go to OUT. With PELUMO_SERVER_URL set (a running server or a load balancer in front of
# several, started with development codes) the run goes there instead of to a server of its own.
#   tests/logic/hall/readhall/hall_run.sh BUILD_DIR OUT
set -euo pipefail
build=${1:-build/test}
out=${2:-$build/hall-run}
rm -rf "$out"; mkdir -p "$out"
base=${PELUMO_SERVER_URL:-}
if [ -z "$base" ]; then
  : >"$out/server.out"  # there before the first look for the port, however late the server starts
  "$build/bin/pelumo-server" --listen 127.0.0.1:0 --db "$out/server.db" --content "$build/content" \
    --web server/web --dev-codes >"$out/server.out" 2>"$out/server.log" &
  server=$!
  trap 'kill $server 2>/dev/null || true' EXIT
  for _ in $(seq 1 100); do
    port=$(sed -n 's/^listening on 127\.0\.0\.1:\([0-9]*\).*/\1/p' "$out/server.out")
    [ -n "$port" ] && break; sleep 0.1
  done
  base="http://127.0.0.1:$port/"
fi
base=${base%/}
phone=13800000001
hall=UI/DefaultCanvas/ReadHall
item=$hall/HallRoot/Bottom/ListView/Content/Item
{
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
  code=""
  for _ in $(seq 1 600); do
    code=$(curl -sf "$base/dev/last-code?phone=$phone" || true)
    [ -n "$code" ] && break; sleep 0.1
  done
  cat <<SCRIPT
type UI/DefaultCanvas/FastLogin/VCodeDialog/VCInputGroup/inputVC $code
tap UI/DefaultCanvas/FastLogin/VCodeDialog/Login
wait-for $hall/HallRoot/Top/classbtn1 visible 60
wait 3
screenshot $out/01-top-view.png
tap $hall/HallRoot/Top/classbtn1
wait 1.7
tap $item/AniRoot/skroot/root/story_pic/ClassBtn
wait-log 全局锁住了 1
wait 1
screenshot $out/02-list-view.png
expect-text $item/AniRoot/skroot/root/story_number/IndexBg/IndexText 1
tap $item/AniRoot/skroot/root/story_pic/ClassBtn
screenshot $out/03-downloading.png
tap $item/AniRoot/skroot/root/story_pic/ClassBtn
wait-for UI/PopupCanvas/DialogView/BGImage/ContentText visible
expect-text UI/PopupCanvas/DialogView/BGImage/ContentText 请等待下载完成
screenshot $out/04-wait-for-download.png
tap UI/PopupCanvas/DialogView/BGImage/ButtonGroupOne/ConfirmButton
wait-log 下载完成，更新状态 60
wait 0.5
screenshot $out/05-ready.png
tap $hall/HallRoot/Bottom/Nav/NavBtn
wait 0.5
tap $hall/HallRoot/Bottom/Nav/NavBg/NavBg02/ListView/Content/NavItem/TitlePic
wait-log 点击了index:1
wait 0.5
screenshot $out/06-navigation.png
tap $hall/HallRoot/Bottom/Nav/NavBtn
tap $hall/Return
wait 2.2
screenshot $out/07-back-on-top.png
tap $hall/Return
wait-log 退出阅读大厅
wait-for UI/DefaultCanvas/Logo visible 20
wait 1
tap UI/DefaultCanvas/Logo/shuijing
wait-for $hall/SysBtns/Setting visible 60
wait 3
screenshot $out/08-hall-again.png
tap $hall/SysBtns/Setting
wait-for UI/LoadingCanvas/Settings/Close visible
wait 0.5
screenshot $out/09-settings-sound.png
tap UI/LoadingCanvas/Settings/Tab/Account
wait 0.2
expect-text UI/LoadingCanvas/Settings/Info/AccountName $phone
screenshot $out/10-settings-account.png
tap UI/LoadingCanvas/Settings/Info/LogoutBtn
wait-log 尝试登出
wait-for UI/DefaultCanvas/Logo visible 20
wait 1
tap UI/DefaultCanvas/Logo/shuijing
wait-for UI/DefaultCanvas/FastLogin/InputPhoneDialog/ButtonNext visible 30
screenshot $out/11-sign-in-after-logout.png
quit
SCRIPT
} | "$build/bin/pelumo" --headless --fixed-dt 0.02 --data-dir "$out/data" --cache-dir "$out/cache" \
      --log "$out/pelumo.log" --server "$base/" --script - 2>"$out/stderr.txt"
# The next start after logout asks for consent again.
printf '%s\n' "wait-for UI/DefaultCanvas/LocalLaunch/AgreeDialog/First/Confirm visible 30" \
  "screenshot $out/12-consent-after-restart.png" quit |
  "$build/bin/pelumo" --headless --fixed-dt 0.02 --data-dir "$out/data" --cache-dir "$out/cache" \
      --log "$out/pelumo-restart.log" --server "$base/" --script - \
      2>"$out/stderr-restart.txt"
echo "hall run passed; screenshots in $out"
