#!/usr/bin/env bash
# The two video kinds end to end, headless, against the reference server on loopback: the child
# has done the first four chapters of classes 1003 and 1004 (the server holds those records);
# in 1004 the fifth chapter (picture and narration A, the video started with "Play", picture and
# narration B; two steps) and in 1003 the fifth chapter (a video instead of narration with its
# explanation, a short one and one that scrolls) are played from their start parts to their end
# parts and moved on from; leaving each class uploads its record, and the server's records show
# both chapters complete with their stars. Screenshots and logs go to OUT.
#   tests/logic/study/video_run.sh BUILD_DIR OUT
set -euo pipefail
build=${1:-build/test}
out=${2:-$build/test-output/video}
rm -rf "$out"; mkdir -p "$out"
source "$(dirname "$0")/../../support/app_run.sh"
trap stop_server EXIT
start_server server
phone=13800000017
# The child's records before this run: types' first classes done, four chapters of 1003 and 1004.
done_chapters() {  # done_chapters N [TYPE_OF_LAST]: N chapters done, then one open
  local n=$1 last=${2:-} json="[" i
  for i in $(seq 1 "$n"); do json+='{"ChType":1,"StarNum":3,"Status":2,"StepIndex":0},'; done
  if [ -n "$last" ]; then json+="{\"ChType\":$last,\"StarNum\":0,\"Status\":1,\"StepIndex\":0}"
  else json=${json%,}; fi
  echo "$json]"
}
sqlite3 "$out/server.db" <<SQL
INSERT INTO users (phone, created_ms) VALUES ('$phone', 0);
INSERT INTO class_records SELECT uid, 1001, 3, 1, '$(done_chapters 4)', 0 FROM users WHERE phone = '$phone';
INSERT INTO class_records SELECT uid, 1002, 3, 1, '$(done_chapters 5)', 0 FROM users WHERE phone = '$phone';
INSERT INTO class_records SELECT uid, 1003, 2, 0, '$(done_chapters 4 6)', 0 FROM users WHERE phone = '$phone';
INSERT INTO class_records SELECT uid, 1004, 2, 0, '$(done_chapters 4 2)', 0 FROM users WHERE phone = '$phone';
SQL
hall=UI/DefaultCanvas/ReadHall
items=$hall/HallRoot/Bottom/ListView/Content
list=UI/DefaultCanvas/ClassStudy
r=UI/DefaultCanvas/RSHZ
p=UI/DefaultCanvas/CYJXPlus
# open_fifth TYPE_BUTTON ITEM: downloads the class, opens it on its list and chooses chapter 5.
open_fifth() {
  cat <<SCRIPT
tap $hall/HallRoot/Top/$1
wait 2
tap $items/$2/AniRoot/skroot/root/story_pic/ClassBtn
wait-log 下载完成，更新状态 300
wait 0.5
tap $items/$2/AniRoot/skroot/root/story_pic/ClassBtn
wait-for $list/Layout2 visible 300
wait 1
expect-prop $list/Layout2/Class_4/Star_3 active true
expect-prop $list/Layout2/Class_5/Status active true
tap $list/Layout2/Class_5
SCRIPT
}
{
  signin_lines $phone
  echo "wait 3"
  open_fifth classbtn2 Item
  cat <<SCRIPT
wait-for $r/Start visible 300
screenshot $out/01-rshz-start-part.png
wait-for $r/Content visible 300
wait 0.3
expect-prop $r/Content/Pic sprite 1004_5_1a
expect-prop $r/Content/Play active false
screenshot $out/02-rshz-picture-a.png
wait-for $r/Content/Play visible 20
wait 1
expect-prop $r/Content/Video active true
screenshot $out/03-rshz-waiting-for-play.png
tap $r/Content/Play
wait 0.8
expect-prop $r/Content/Pic active false
screenshot $out/04-rshz-video.png
wait-log VideoPlayer播放结束 20
wait 0.3
expect-prop $r/Content/Pic sprite 1004_5_1b
expect-prop $r/Content/Video active false
screenshot $out/05-rshz-picture-b.png
wait-log 准备进行下一段，自动 20
tap $r/Forward
wait-for $r/Content/Play visible 20
expect-prop $r/Content/Pic sprite 1004_5_2a
tap $r/Content/Play
wait-log VideoPlayer播放结束 20
wait-log 准备进行下一段，自动 20
tap $r/Forward
wait-for $r/End visible 10
wait 1.05
expect-text $r/End/Text 2秒后进入下一节
screenshot $out/06-rshz-end-part.png
wait-log AUTOEND 5
wait-for $list/Layout2 visible 10
wait 1
expect-prop $list/Layout2/Class_5/Star_3 active true
expect-prop $list/Layout2/Class_5/Status active false
screenshot $out/07-list-after-rshz.png
tap $list/Return
wait-for $hall/HallRoot visible 300
wait 2
SCRIPT
  open_fifth classbtn1 "Item[2]"
  cat <<SCRIPT
wait-for $p/Start visible 300
expect-text $list/Title/TitleText 《咏鹅》
screenshot $out/08-cyjxplus-start-part.png
wait-for $p/Content visible 300
wait-log 第一帧加载结束 10
wait 1
expect-prop $p/Content/Pic active false
expect-prop $p/Content/Video active true
expect-prop $p/Content/Explain/Text active true
expect-prop $p/Content/Explain/ScrollTxt active false
expect-prop $p/Content/Explain/VoicePos/VoiceBtn active false
screenshot $out/09-cyjxplus-video-and-short-explanation.png
wait-log VideoPlayer播放结束 20
wait 0.3
expect-prop $p/Content/Pic active true
expect-prop $p/Content/Pic sprite 1003_5_1
screenshot $out/10-cyjxplus-after-the-video.png
tap $p/Content/Explain/VoicePos/VoiceBtn
wait-log 第一帧加载结束 10
wait-log VideoPlayer播放结束 20
tap $p/Forward
wait-log 第一帧加载结束 10
wait 2
expect-prop $p/Content/Explain/ScrollTxt active true
expect-prop $p/Content/Explain/Text active false
screenshot $out/11-cyjxplus-long-explanation.png
wait-log VideoPlayer播放结束 20
tap $p/Forward
wait-for $p/End visible 10
wait 0.5
screenshot $out/12-cyjxplus-end-part.png
wait-log AUTOEND 5
wait-for $list/Layout2 visible 10
wait 1
expect-prop $list/Layout2/Class_5/Star_3 active true
screenshot $out/13-list-after-cyjxplus.png
tap $list/Return
wait-for $hall/HallRoot visible 300
wait 2
SCRIPT
  cat <<SCRIPT
screenshot $out/20-hall-at-the-end.png
quit
SCRIPT
} | run_app pelumo
# The server keeps the uploaded records: the fifth chapters complete with their stars.
for id in 1003 1004; do
  row=$(sqlite3 "$out/server.db" "select study_status, chapters_json from class_records where class_id = $id")
  echo "server record of $id: $row"
  python3 - "$row" <<'PY' || exit 1
import json, sys
status, chapters = sys.argv[1].split("|", 1)
fifth = json.loads(chapters)[4]
if status not in ("2", "3") or fifth.get("Status") != 2 or fifth.get("StarNum") != 3:
    sys.exit(f"the server's record does not show the fifth chapter complete with 3 stars: {fifth}")
PY
done
# Quitting while a video plays: the player's decoding thread and its sound end with the run.
cat <<SCRIPT | run_app pelumo-quit
wait-for UI/DefaultCanvas/LocalLaunch/Logo/StartBtn visible 300
tap UI/DefaultCanvas/LocalLaunch/Logo/StartBtn
wait-for $hall/HallRoot/Top/classbtn1 visible 60
wait 3
tap $hall/HallRoot/Top/classbtn2
wait 2
tap $items/Item/AniRoot/skroot/root/story_pic/ClassBtn
wait-for $list/Layout2 visible 300
wait 1
tap $list/Layout2/Class_5
wait-for $r/Content/Play visible 300
tap $r/Content/Play
wait 0.5
expect-prop $r/Content/Video active true
quit
SCRIPT
echo "video run passed; screenshots in $out"
