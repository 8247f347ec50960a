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
source "$(dirname "$0")/../../../support/app_run.sh"
trap stop_server EXIT
if [ -n "${PELUMO_SERVER_URL:-}" ]; then
  base=${PELUMO_SERVER_URL%/}
else
  start_server server
fi
phone=13800000001
hall=UI/DefaultCanvas/ReadHall
item=$hall/HallRoot/Bottom/ListView/Content/Item
{
  signin_lines $phone
  cat <<SCRIPT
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
} | run_app pelumo
# The next start after logout asks for consent again.
printf '%s\n' "wait-for UI/DefaultCanvas/LocalLaunch/AgreeDialog/First/Confirm visible 30" \
  "screenshot $out/12-consent-after-restart.png" quit | run_app pelumo-restart
echo "hall run passed; screenshots in $out"
