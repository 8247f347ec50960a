#!/usr/bin/env bash
# The read-aloud chapter end to end, headless, against the reference server on loopback: a child
# whose class 1001 is done up to its read-aloud chapter opens that chapter at its text step, hears
# the model reading, records real speech (spoken by espeak-ng, fed to the microphone through SDL's
# disk driver), stops, and hears the recording played back; the next step moves on by itself, and
# the step with the model video plays it, then the reading, then offers recording and "PlayAgain".
# The saved WAV file is checked with soxi and ffprobe, the playback is found in the mixed output,
# and every run ends with quit, exit status 0 and no sanitizer report. Screenshots go to OUT.
#   tests/logic/study/ckcz/read_aloud_run.sh BUILD_DIR OUT
set -euo pipefail
build=${1:-build/test}
out=${2:-$build/test-output/ckcz}
rm -rf "$out"; mkdir -p "$out"
source "$(dirname "$0")/../../../support/app_run.sh"
# The raw sound files are large: they go whatever the outcome.
trap 'stop_server; rm -f "$out"/*.raw' EXIT
start_server server --records-cache 0

# The child's speech: 0.5 s of silence, the words, 2 s of silence, as raw float samples.
espeak-ng -v cmn -w "$out/speech.wav" "我会读静夜思，床前明月光。"
sox "$out/speech.wav" -t f32 -c 1 -r 44100 "$out/speech.raw" pad 0.5 2.0
speech_seconds=$(soxi -D "$out/speech.wav")

phone=13800000005
hall=UI/DefaultCanvas/ReadHall
item=$hall/HallRoot/Bottom/ListView/Content/Item
run() {  # run NAME [ARGS]: the app with the mixed sound output kept in NAME.mixed.raw
  local name=$1
  shift
  SDL_DISKAUDIOFILE="$out/$name.mixed.raw" SDL_DISKAUDIODELAY=2 run_app "$name" "$@"
}

# 1. Sign in and quit from the hall.
{
  signin_lines $phone
  echo "wait 1"
  echo quit
} | run signin

# 2. The server's record: every chapter before the read-aloud one complete, that one at its
# text step (the chapter order and kinds are read from the course's sources).
chapters=$(python3 - <<'PY'
import json
src = "content/course/class_1001/"
order = [r["address"] for r in json.load(open(src + "1001.data.json"))["fields"]["ClassCharpterList"]]
kinds = [json.load(open(src + a + ".data.json"))["fields"]["Ch_Type"] for a in order]
k = kinds.index(5)
print(json.dumps([{"ChType": t, "StarNum": 3 if i < k else 0, "Status": 2 if i < k else 1,
                   "StepIndex": 1 if i == k else 0} for i, t in enumerate(kinds)]))
print(k + 1)
PY
)
position=$(echo "$chapters" | tail -1)
chapters=$(echo "$chapters" | head -1)
uid=$(sqlite3 "$out/server.db" "select uid from users where phone = '$phone'")
[ -n "$uid" ] || { echo "the user was not made"; exit 1; }
sqlite3 "$out/server.db" "insert or replace into class_records values ($uid, 1001, 2, 1, '$chapters', 0)"

k=UI/DefaultCanvas/CKCZ
c=$k/Content
list=UI/DefaultCanvas/ClassStudy
stop_after=$(python3 -c "print(round(0.5 + $speech_seconds + 0.6, 2))")
cat <<SCRIPT | run study --microphone "$out/speech.raw"
wait-for UI/DefaultCanvas/LocalLaunch/Logo/StartBtn visible 300
tap UI/DefaultCanvas/LocalLaunch/Logo/StartBtn
wait-for $hall/HallRoot/Top/classbtn1 visible 60
wait 3
tap $hall/HallRoot/Top/classbtn1
wait 2
tap $item/AniRoot/skroot/root/story_pic/ClassBtn
wait-log 下载完成，更新状态 300
wait 0.5
tap $item/AniRoot/skroot/root/story_pic/ClassBtn
wait-for $list/Layout1 visible 300
wait 1
tap $list/Layout1/Class_$position
wait-for $k/Start visible 300
screenshot $out/01-start-part.png
wait-for $c visible 300
wait 0.5
expect-text $c/TitleName 诵读经典
expect-prop $c/Question1 active true
expect-prop $c/Question4 active false
expect-prop $c/Record active false
screenshot $out/02-text-step.png
wait-for $c/Record visible 300
wait-for $c/QuesBtn visible 300
tap $c/Record
wait 0.5
expect-prop $c/Stop active true
screenshot $out/03-recording.png
wait $stop_after
tap $c/Stop
wait-log 停止录音 5
wait-log Saving audio clip at: 5
wait-log try to load path at: 5
wait 0.3
expect-prop $c/PlayRecord active true
wait-for $c/PlayRecord/VoiceBtn visible 300
wait 0.5
screenshot $out/04-recorded-step.png
tap $k/Forward
expect-text $c/TitleName 看图说话
wait-for $c/Video visible 60
wait-log 第一帧加载结束 300
wait 0.1
screenshot $out/05-video-first-frame.png
wait 1.5
screenshot $out/06-video-middle.png
wait-log 播放结束 30
wait-for $c/Record visible 300
wait-for $c/PlayAgain visible 300
screenshot $out/07-after-the-video.png
quit
SCRIPT

log=$out/study.log
grep -q "temppath:" "$log" || { echo "no video file was written"; exit 1; }
rec=$(sed -n 's/.*Saving audio clip at: \(.*\)$/\1/p' "$log" | head -1)
[ -f "$rec" ] || { echo "the recording $rec was not saved"; exit 1; }
cp "$rec" "$out/recording.wav"
[ "$(soxi -c "$rec")" = 1 ] && [ "$(soxi -r "$rec")" = 44100 ] && [ "$(soxi -b "$rec")" = 16 ] ||
  { echo "the recording is not 16-bit mono at 44100 Hz"; soxi "$rec"; exit 1; }
probe=$(ffprobe -v error -show_entries stream=codec_name,channels,sample_rate -of csv=p=0 "$rec")
[ "$probe" = "pcm_s16le,44100,1" ] || { echo "ffprobe reads the recording as $probe"; exit 1; }
# Its length: the speech and 0.1 s on each side (the front found with the default gain of 5).
python3 - "$out/speech.raw" "$rec" "$out/study.mixed.raw" <<'PY'
import array, math, subprocess, sys
raw, rec, mixed = sys.argv[1:]
x = array.array("f"); x.frombytes(open(raw, "rb").read())
first = next(i for i, v in enumerate(x) if abs(v * 5) > 0.01)
last = next(i for i in range(len(x) - 1, 0, -1) if abs(x[i]) > 0.01)
want = (last - first) / 44100 + 0.2
got = float(subprocess.run(["soxi", "-D", rec], capture_output=True, text=True).stdout)
print(f"recording {got:.3f} s, speech and margins {want:.3f} s")
if abs(got - want) > 0.2:
    sys.exit("the recording's length is off")
# The playback is heard: the recording's loudness curve (10 ms windows) is found in the mixed
# output of the disk driver (16-bit stereo).
def env(samples, step):
    return [math.sqrt(sum(s * s for s in samples[i:i + step]) / step)
            for i in range(0, len(samples) - step + 1, step)]
r = array.array("h"); r.frombytes(open(rec, "rb").read()[44:])
m = array.array("h"); m.frombytes(open(mixed, "rb").read())
mono = [(m[i] + m[i + 1]) / 2 for i in range(0, len(m) - 1, 2)]
a, b = env(mono, 441), env(r, 441)
nb = math.sqrt(sum(v * v for v in b))
best = 0.0
for off in range(0, len(a) - len(b) + 1):
    w = a[off:off + len(b)]
    na = math.sqrt(sum(v * v for v in w))
    if na > 0:
        best = max(best, sum(p * q for p, q in zip(w, b)) / (na * nb))
print(f"best match of the recording in the mixed output: {best:.3f}")
if best < 0.9:
    sys.exit("the recording is not heard in the mixed output")
PY
# The start sound came before the reading; the title voice was not played (not the first step).
grep -q '3005' "$log" || { echo "no start sound"; exit 1; }
if grep -q 'c_erge' "$log"; then echo "the title voice played on a later step"; exit 1; fi
echo "read-aloud run passed; screenshots in $out"
