#!/usr/bin/env bash
# Every chapter kind after the first ones end to end, headless, against the reference server on
# loopback: a child signs in, then (with the server's records saying each class's first chapter is
# done) plays in classes 1002 to 1006 one chapter of each narrated kind — the word in boxes (1002),
# the poem explained (1003), the pictures with a question (1004), the narrated pictures (1005,
# which moves on into its own word chapter) and the verses read in rhythm (1006) — and the two
# video kinds, the fifth chapters of 1004 (pictures around a video started with "Play") and 1003
# (a video with its explanation), each from its start part through its steps to its end part, its
# stars and the next chapter; then leaves each class, and quits from the hall. A screenshot of
# each kind's content part (the word boxes and video frames among them) stays in OUT; the server's
# stored records must show each of the seven chapters complete with its stars.
#   tests/logic/study/chapters/kinds_run.sh BUILD_DIR OUT
set -euo pipefail
build=${1:-build/test}
out=${2:-$build/test-output/kinds}
rm -rf "$out"; mkdir -p "$out"
source "$(dirname "$0")/../../../support/app_run.sh"
trap stop_server EXIT
phone=13800000017
hall=UI/DefaultCanvas/ReadHall
items=$hall/HallRoot/Bottom/ListView/Content
list=UI/DefaultCanvas/ClassStudy

start_server server1
{
  signin_lines $phone
  echo "wait 2"
  echo quit
} | run_app signin
stop_server

# The records a child has after the first chapter of every class: class 1001 done, each other
# class started with its first chapter (guided reading) complete; in 1003 and 1004 the fifth
# chapter (a video kind) is open as well, so the run can choose it from the list.
kinds() { python3 - "$1" <<'PY'
import json, sys
cid = sys.argv[1]
d = f"content/course/class_{cid}"
info = json.load(open(f"{d}/{cid}.data.json"))
out = []
for i, r in enumerate(info["fields"]["ClassCharpterList"]):
    kind = json.load(open(f"{d}/{r['address']}.data.json"))["fields"]["Ch_Type"]
    done = cid == "1001" or i == 0
    open_ = i == 1 or (cid in ("1003", "1004") and i == 4)
    out.append({"ChType": kind, "StarNum": 3 if done else 0,
                "Status": 2 if done else (1 if open_ else 0), "StepIndex": 0})
print(json.dumps(out, separators=(",", ":")).replace("'", "''"))
PY
}
uid=$(sqlite3 "$out/server.db" "select uid from users where phone = '$phone'")
[ -n "$uid" ] || { echo "the child is not in the server's database"; exit 1; }
for cid in 1001 1002 1003 1004 1005 1006; do
  status=$([ $cid = 1001 ] && echo 3 || echo 2)
  sqlite3 "$out/server.db" "insert or replace into class_records values ($uid, $cid, $status, 1, '$(kinds $cid)', 0)"
done

# Content loads on worker threads in real time while the simulated clock runs ahead, so the waits
# for downloads, panels and the chapter list are generous.
# One narrated chapter: its start part, content (the first step heard to the end, a screenshot
# of the second), the remaining steps skipped, the end part and its countdown, which moves on to
# the next chapter.
chapter() {  # chapter PANEL ADDRESS SHOT
  local p=UI/DefaultCanvas/$1 steps next
  steps=$(python3 -c "import json,sys; print(len(json.load(open(sys.argv[1]))))" \
    "content/course/class_${2%_*}/$2_data.json")
  next=$(( ${2#*_} ))  # the chapter's number is the next one's index
  cat <<SCRIPT
wait-for $p/Start visible 300
wait-for $p/Content visible 300
expect-prop $p/Content/Pic sprite $2_pic
wait-log $2_s1语音播放结束 60
tap $p/Forward
wait 3
screenshot $out/$3
SCRIPT
  for _ in $(seq 3 "$steps"); do echo "tap $p/Forward"; echo "wait 0.5"; done
  cat <<SCRIPT
tap $p/Forward
wait-for $p/End visible 10
wait-log AUTOEND 10
wait-log 选择章节：$next 10
SCRIPT
}
# The chapter list of class ID shows its chapters in Layout1 (4) or Layout2 (5).
layout() {
  python3 -c "import json,sys; n=len(json.load(open(sys.argv[1]))['fields']['ClassCharpterList']); print('Layout1' if n == 4 else 'Layout2')" \
    "content/course/class_$1/$1.data.json"
}
# The chapters after the played one: the questions chapter without steps ends by itself, and the
# read-aloud chapter after it is left from its start part; then back to the hall.
leave() {
  leave_ckcz
  leave_list
}
leave_ckcz() {  # from the read-aloud chapter's start part back to the chapter list
  cat <<SCRIPT
wait-log 选择章节：3 20
wait-for UI/DefaultCanvas/CKCZ/Start visible 300
wait-for UI/LoadingCanvas/TransitionPanel hidden 10
wait 0.5
tap UI/DefaultCanvas/CKCZ/Return
wait-for $list/Title visible 300
wait-for UI/LoadingCanvas/TransitionPanel hidden 10
wait 0.5
SCRIPT
}
# The fifth chapter of 1004, pictures around a video: each step's video waits for "Play".
rshz_chapter() {
  local p=UI/DefaultCanvas/RSHZ
  cat <<SCRIPT
tap $list/Layout2/Class_5
wait-for $p/Start visible 300
wait-for $p/Content visible 300
wait-for $p/Content/Play visible 60
tap $p/Content/Play
wait 0.8
expect-prop $p/Content/Video active true
expect-prop $p/Content/Pic active false
screenshot $out/kind2-video.png
wait-log VideoPlayer播放结束 60
wait-log 准备进行下一段，自动 60
tap $p/Forward
wait-for $p/Content/Play visible 60
tap $p/Content/Play
wait-log VideoPlayer播放结束 60
wait-log 准备进行下一段，自动 60
tap $p/Forward
wait-for $p/End visible 10
wait-log AUTOEND 10
SCRIPT
}
# The fifth chapter of 1003, a video with its explanation in each step.
cyjxplus_chapter() {
  local p=UI/DefaultCanvas/CYJXPlus
  cat <<SCRIPT
tap $list/Layout2/Class_5
wait-for $p/Start visible 300
wait-for $p/Content visible 300
wait-log 第一帧加载结束 60
wait 1
expect-prop $p/Content/Video active true
expect-prop $p/Content/Explain/Text active true
screenshot $out/kind6-video-explained.png
wait-log VideoPlayer播放结束 60
tap $p/Forward
wait-log 第一帧加载结束 60
wait-log VideoPlayer播放结束 60
tap $p/Forward
wait-for $p/End visible 10
wait-log AUTOEND 10
SCRIPT
}
leave_list() {  # from the chapter list to the hall
  cat <<SCRIPT
wait-for $list/Title visible 300
wait-for UI/LoadingCanvas/TransitionPanel hidden 10
wait 0.5
tap $list/Return
wait-for $hall/HallRoot visible 30
wait 2
SCRIPT
}
open_class() {  # open_class TYPEBUTTON ITEM: download the class, then open its chapter list
  local btn=$items/Item[$2]/AniRoot/skroot/root/story_pic/ClassBtn
  cat <<SCRIPT
tap $hall/HallRoot/Top/$1
wait 2
tap $btn
wait-log 下载完成，更新状态 300
wait 0.5
tap $btn
wait-for $list/Title visible 300
wait 1
SCRIPT
}

start_server server2
{
  cat <<SCRIPT
wait-for UI/DefaultCanvas/LocalLaunch/Logo/StartBtn visible 30
tap UI/DefaultCanvas/LocalLaunch/Logo/StartBtn
wait-for $hall/HallRoot/Top/classbtn1 visible 60
wait 3
SCRIPT
  open_class classbtn1 1
  echo "expect-text $list/Title/TitleText 《春晓》"
  echo "tap $list/$(layout 1002)/Class_2"
  chapter CYJX 1002_2 kind3-word-boxes.png
  leave
  open_class classbtn1 2
  echo "expect-text $list/Title/TitleText 《咏鹅》"
  echo "tap $list/$(layout 1003)/Class_2"
  chapter SGJS 1003_2 kind9-poem-explained.png
  leave_ckcz
  cyjxplus_chapter
  leave_list
  open_class classbtn2 0
  echo "expect-text $list/Title/TitleText 《三字经》"
  echo "tap $list/$(layout 1004)/Class_2"
  chapter KTHD 1004_2 kind10-pictures-question.png
  leave_ckcz
  rshz_chapter
  leave_list
  open_class classbtn2 1
  echo "expect-text $list/Title/TitleText 《弟子规》"
  echo "tap $list/$(layout 1005)/Class_2"
  chapter JYLJ 1005_2 kind7-narrated-pictures.png
  # It moves on into the class's word chapter, which is left at once.
  cat <<SCRIPT
wait-for UI/DefaultCanvas/CYJX/Content visible 300
wait-for UI/LoadingCanvas/TransitionPanel hidden 10
wait 1
screenshot $out/kind3-after-kind7.png
tap UI/DefaultCanvas/CYJX/Return
SCRIPT
  leave_list
  open_class classbtn2 2
  echo "expect-text $list/Title/TitleText 《千字文》"
  echo "tap $list/$(layout 1006)/Class_2"
  chapter GYYW 1006_2 kind8-verses.png
  leave
  echo "screenshot $out/hall-after.png"
  echo quit
} | run_app play
stop_server

# The server holds each played chapter complete with its stars.
for pair in 1002:1 1003:1 1003:4 1004:1 1004:4 1005:1 1006:1; do
  cid=${pair%:*}; ch=${pair#*:}
  json=$(sqlite3 "$out/server.db" "select chapters_json from class_records where uid = $uid and class_id = $cid")
  python3 - "$cid" "$ch" "$json" <<'PY' || exit 1
import json, sys
cid, ch, text = sys.argv[1], int(sys.argv[2]), sys.argv[3]
chapters = json.loads(text)
c = chapters[ch]
print(f"server record of {cid}, chapter {ch + 1}: {c}")
if c["Status"] != 2 or not 1 <= c["StarNum"] <= 3:
    sys.exit(f"class {cid}: chapter {ch + 1} is not stored complete with stars")
PY
done
echo "chapter kinds run passed; screenshots in $out"
