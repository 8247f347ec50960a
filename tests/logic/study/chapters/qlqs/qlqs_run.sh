#!/usr/bin/env bash
# The guided-reading chapter end to end, headless, against the reference server on loopback, from
# an empty data folder: sign in, download class 1001 and enter it; on this first visit its guided
# reading starts at once: the start sound, the cover with its narration, the first page with one
# character lit red while its voice plays (a pixel probe finds red over one character only), the
# extra voice once it has been read, forward turning the page with the curl (screenshots at about
# a quarter, half and three quarters of the turn; the fold's shadow moves across the page), the
# long page scrolling with its narration, the last page, the end part and the next chapter (the
# questions) starting behind the curtain. The run ends with quit from there. Screenshots and logs
# go to OUT.
#   tests/logic/study/chapters/qlqs/qlqs_run.sh BUILD_DIR OUT
set -euo pipefail
build=${1:-build/test}
out=${2:-$build/test-output/qlqs}
here=$(cd "$(dirname "$0")" && pwd)
rm -rf "$out"; mkdir -p "$out"
source "$here/../../../../support/app_run.sh"
trap stop_server EXIT
start_server server
phone=13800000003
hall=UI/DefaultCanvas/ReadHall
item=$hall/HallRoot/Bottom/ListView/Content/Item
signin() {
  signin_lines $phone
  echo "wait 3"
}
q=UI/DefaultCanvas/QLQC
c=$q/Content
{
  signin
  # The class's content loads in real time while the simulated clock runs ahead (far ahead in a
  # release build), so the waits for a chapter's start part are long.
  cat <<SCRIPT
tap $hall/HallRoot/Top/classbtn1
wait 2
tap $item/AniRoot/skroot/root/story_pic/ClassBtn
wait-log 下载完成，更新状态 60
wait 0.5
tap $item/AniRoot/skroot/root/story_pic/ClassBtn
wait-for $q/Start visible 3000
screenshot $out/01-start.png
wait-log sound end 20
wait-for $q/Cover visible 5
expect-text $q/Cover/Title 《静夜思》
wait 0.5
screenshot $out/02-cover.png
wait-for $c visible 30
expect-text $c/Index 1/3
expect-prop $c/SingleText active true
wait 2.3
screenshot $out/03-first-page-lit.png
props $c/SingleText
wait-log 准备手势 30
expect-prop $c/VoiceArea/VoicePos active true
wait 0.5
screenshot $out/04-first-page-read.png
tap $q/Forward
tap $q/Forward
wait-log book: turning the right page 10
wait 0.25
screenshot $out/05-turn-quarter.png
wait 0.25
screenshot $out/06-turn-half.png
wait 0.25
screenshot $out/07-turn-three-quarters.png
wait-for UI/DefaultCanvas/BookTemplte gone 5
wait 0.3
screenshot $out/08-second-page.png
expect-text $c/Index 2/3
expect-prop $c/ScrollTxt active true
props $c/ScrollTxt
wait 8
props $c/ScrollTxt
screenshot $out/09-long-page-scrolled.png
wait-log 准备手势 60
expect-prop $c/Words active true
tap $q/Forward
wait-for UI/DefaultCanvas/BookTemplte gone 10
wait 0.5
expect-text $c/Index 3/3
wait-log 准备手势 60
expect-prop $c/VoiceArea/MultiVoices active true
screenshot $out/10-last-page-read.png
tap $q/Forward
wait-for $q/End visible 10
screenshot $out/11-end-part.png
wait-log AUTOEND 6
wait-for UI/DefaultCanvas/ZSYX/Start visible 3000
wait 0.5
screenshot $out/12-next-chapter.png
quit
SCRIPT
} | run_app reading
grep -q 'book: turning the right page' "$out/reading.log" || { echo "no page turn"; exit 1; }
# One character red over the text while the voice plays, and only one.
python3 "$here/probe_png.py" red "$out/03-first-page-lit.png" "$(grep 'SingleText' "$out/reading.stdout" | head -1)"
# The fold's shadow moves from right to left across the three moments of the turn.
python3 "$here/probe_png.py" fold "$out/08-second-page.png" "$out/05-turn-quarter.png" \
  "$out/06-turn-half.png" "$out/07-turn-three-quarters.png"
# The long page scrolled down with its narration.
first=$(grep 'ScrollTxt' "$out/reading.stdout" | sed -n '1s/.*scroll=\([0-9.]*\).*/\1/p')
second=$(grep 'ScrollTxt' "$out/reading.stdout" | sed -n '2s/.*scroll=\([0-9.]*\).*/\1/p')
echo "long page scroll: $first then $second"
python3 -c "import sys; sys.exit(0 if float('$second') < float('$first') - 0.05 else 1)" ||
  { echo "the long page did not scroll"; exit 1; }
# Two quick forward taps: the second was refused.
grep -q '防止快速点击，锁住' "$out/reading.log" || { echo "the second tap was not refused"; exit 1; }
echo "guided reading run passed; screenshots in $out"
