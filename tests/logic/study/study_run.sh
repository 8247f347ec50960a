#!/usr/bin/env bash
# Class study end to end, headless, against the reference server on loopback, from an empty data
# folder: sign in, download class 1001 and enter it; its guided reading starts at once and is
# paged through with forward; its end part leads on to the questions chapter, which starts with its
# start sound; a wrong picture answer with its explanation, a right text answer, the mind map's
# three flights, the end part's stars and countdown and the next chapter behind the curtain (left
# at once by its return button); the chapter list (both layouts), a locked chapter, resuming at a
# step, leaving the class (uploads the record) and a restart that shows the progress in the hall.
# Screenshots and logs go to OUT.
# With PELUMO_SERVER_URL set (a running server or a load balancer in front of several, started
# with development codes) the run goes there instead of to a server of its own, and the caller
# checks the stored record.
#   tests/logic/study/study_run.sh BUILD_DIR OUT
set -euo pipefail
build=${1:-build/test}
out=${2:-$build/test-output/study}
rm -rf "$out"; mkdir -p "$out"
source "$(dirname "$0")/../../support/app_run.sh"
trap stop_server EXIT
if [ -n "${PELUMO_SERVER_URL:-}" ]; then
  base=${PELUMO_SERVER_URL%/}
else
  start_server server
fi
phone=13800000002
hall=UI/DefaultCanvas/ReadHall
item=$hall/HallRoot/Bottom/ListView/Content/Item
signin() {
  signin_lines $phone
  cat <<SCRIPT
wait 3
tap $hall/HallRoot/Top/classbtn1
wait 2
SCRIPT
}
r=UI/DefaultCanvas/QLQC
z=UI/DefaultCanvas/ZSYX
c=$z/Content
list=UI/DefaultCanvas/ClassStudy
dialog=UI/PopupCanvas/DialogView/BGImage
{
  signin
  cat <<SCRIPT
tap $item/AniRoot/skroot/root/story_pic/ClassBtn
wait-log 下载完成，更新状态 60
wait 0.5
tap $item/AniRoot/skroot/root/story_pic/ClassBtn
wait-for $r/Start visible 120
screenshot $out/00-reading-start-part.png
wait-for $r/Content visible 30
SCRIPT
  # The guided reading, page by page without waiting for the narration.
  for page in 2 3; do
    cat <<SCRIPT
tap $r/Forward
wait-log book: turning the right page 10
wait-for UI/DefaultCanvas/BookTemplte gone 10
expect-text $r/Content/Index $page/3
wait 0.5
SCRIPT
  done
  cat <<SCRIPT
tap $r/Forward
wait-for $r/End visible 10
wait-log AUTOEND 6
wait-for $z/Start visible 120
screenshot $out/01-start-part.png
wait-for $c visible 30
wait 0.3
screenshot $out/02-picture-question.png
expect-prop $c/T2 active true
expect-prop $c/T1 active false
expect-prop $z/Back active false
wait-log 选择2语音播放结束 20
tap $c/T2/Answer1/GridMask/Pic
expect-prop $c/T2/Answer1/wrong active true
expect-prop $c/T2/Answer2/right active true
wait-for $z/ExAnswer visible 10
wait 0.3
expect-prop $z/ExAnswer/Pic sprite 1001_3_ex1
expect-prop $z/ExAnswer/VoicePos/VoiceAni active true
screenshot $out/03-wrong-answer-explanation.png
tap $z/ExAnswer/Next
wait-for $c/T1 visible 10
expect-prop $c/T1/Answer1_big active true
expect-prop $c/T1/Answer1 active false
expect-prop $c/T1/Answer1_big/Text text 好像是地上结了一层白白的霜
expect-prop $z/Back active true
props $c/T1/Answer1_big/Text
wait 0.3
screenshot $out/04-text-question.png
wait-log 选择2语音播放结束 20
tap $c/T1/Answer1_big
expect-prop $c/T1/Answer1_big/Right active true
wait-for $c/T3 visible 10
wait 0.3
screenshot $out/05-mind-map.png
expect-prop $c/T3/Index/1 active true
SCRIPT
  # The mind map: the question, then each sub-question's voices; one right answer per node.
  for n in 1 2 3; do
    answer=$([ $n = 2 ] && echo Answer2 || echo Answer1)
    cat <<SCRIPT
wait 6
tap $c/T3/$answer/GridMask/Pic
expect-prop $c/T3/$answer/right active true
wait 4.2
SCRIPT
    [ $n = 1 ] && echo "screenshot $out/06-mind-map-first-flight.png"
  done
  cat <<SCRIPT
wait-for $z/End visible 10
wait 1.05
expect-text $z/End/Text 2秒后进入下一节
screenshot $out/07-end-part.png
wait 1
expect-text $z/End/Text 1秒后进入下一节
wait-log AUTOEND 3
wait-log 选择章节：2 3
wait-for UI/DefaultCanvas/JYLJ/Content visible 300
wait 0.5
screenshot $out/07b-next-chapter.png
tap UI/DefaultCanvas/JYLJ/Return
wait-for $list/Layout1 visible 10
wait 1
screenshot $out/08-chapter-list-layout1.png
expect-prop $list/Layout2 active false
expect-prop $list/Layout1/Class_1 sprite QLQS
expect-prop $list/Layout1/Class_1/Star_1 active true
expect-prop $list/Layout1/Class_1/Star_2 active false
expect-prop $list/Layout1/Class_2 sprite ZSYX
expect-prop $list/Layout1/Class_2/Star_1 active true
expect-prop $list/Layout1/Class_2/Star_2 active true
expect-prop $list/Layout1/Class_2/Star_3 active false
expect-prop $list/Layout1/Class_2/Status active false
expect-prop $list/Layout1/Class_3 sprite JYLJ
expect-prop $list/Layout1/Class_3/Status active true
expect-prop $list/Layout1/Class_4 sprite CKCZ_Gray
expect-prop $list/Layout1/Class_4/Star_1 active false
expect-text $list/Title/TitleText 《静夜思》
tap $list/Layout1/Class_4
wait-for $dialog/ContentText visible 5
expect-text $dialog/ContentText 请先学习上一个章节
screenshot $out/09-locked-chapter.png
tap $dialog/ButtonGroupOne/ConfirmButton
wait 0.5
tap $list/Layout1/Class_2
wait-for $c visible 30
tap $z/Forward
tap $z/Forward
expect-prop $c/T3 active true
tap $z/Return
wait-for $list/Layout1 visible 5
tap $list/Layout1/Class_2
wait-for $c visible 30
expect-prop $c/T3 active true
expect-prop $c/D_Point active true
expect-prop $z/Back active true
screenshot $out/10-resumed-at-step-2.png
tap $z/Return
wait-for $list/Layout1 visible 5
tap $list/Return
wait-for $hall/HallRoot visible 30
wait 2
screenshot $out/11-hall-after-the-class.png
quit
SCRIPT
} | run_app first
grep -q '"StudyStatus":2' "$out/data/"*settings* 2>/dev/null || grep -rqs '1001_info' "$out/data" ||
  { echo "the class record is not stored"; exit 1; }
# The start sound was asked for before the first question's voice.
start_line=$(grep -n '3004' "$out/first.log" | head -1 | cut -d: -f1)
voice_line=$(grep -n '开始播放题目语音' "$out/first.log" | head -1 | cut -d: -f1)
[ -n "$start_line" ] && [ -n "$voice_line" ] && [ "$start_line" -lt "$voice_line" ] ||
  { echo "the start sound did not come before the content"; exit 1; }
# The server keeps the uploaded record: the stars, StudyStatus 2 and StudyCount 1.
if [ -z "${PELUMO_SERVER_URL:-}" ]; then
  row=$(sqlite3 "$out/server.db" "select study_status, study_count, chapters_json from class_records where class_id = 1001")
  echo "server record of 1001: $row"
  case "$row" in
    '2|1|'*'"StarNum":2'*) ;;
    *) echo "the server's record of 1001 is not the uploaded one"; exit 1 ;;
  esac
fi
# A restart with the stored sign-in shows the class with its progress in the hall; the class
# list of five chapters uses the other layout. The class's content loads on worker threads in
# real time while the simulated clock runs ahead, so the wait for the list is generous.
cat <<SCRIPT | run_app restart
wait-for UI/DefaultCanvas/LocalLaunch/Logo/StartBtn visible 30
tap UI/DefaultCanvas/LocalLaunch/Logo/StartBtn
wait-for $hall/HallRoot/Top/classbtn1 visible 60
wait 3
tap $hall/HallRoot/Top/classbtn1
wait 2
expect-prop $item/AniRoot/skroot/root/story_title/Status/Lock active false
screenshot $out/12-hall-after-restart.png
tap $item/AniRoot/skroot/root/story_pic/ClassBtn
wait-for $list/Layout1 visible 300
wait 1
expect-prop $list/Layout1/Class_2/Star_2 active true
expect-prop $list/Layout1/Class_3/Status active true
screenshot $out/13-chapter-list-after-restart.png
quit
SCRIPT
echo "study run passed; screenshots in $out"
