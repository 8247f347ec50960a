#!/usr/bin/env python3
"""Writes the sample chapters of the two video kinds into content/course/: "1004_5" (kind 2, fifth
chapter of 《三字经》: per step a picture with its narration, a video the child starts, a second
picture with its narration) and "1003_5" (kind 6, fifth chapter of 《咏鹅》: per step a video
with its explanation, one short and one long enough to scroll), with their start sound "3002".
The pictures are drawn here (a sky, hills, water, the sun and the step's figures); the narration
is spoken from text and the videos are made from a picture and a narration by the content build
(X.say.json, X.video.json).

    python3 tools/art/make_video_content.py content/course
"""
import json
import math
import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
from make_hall_art import png  # noqa: E402

ROOT = Path(sys.argv[1] if len(sys.argv) > 1 else "content/course")
W, H = 640, 360


def write(path, doc):
    path.write_text(json.dumps(doc, ensure_ascii=False, indent=2) + "\n")


def say(path, words, speed=150):
    write(path, {"text": words, "voice": "cmn", "speed": speed})


def ref(address, kind):
    return {"address": address, "type": kind}


def mix(a, b, t):
    return tuple(int(a[i] + (b[i] - a[i]) * t) for i in range(3))


def picture(path, sky, ground, figures):
    """A scene: a sky fading to the horizon, rolling ground, then each figure drawn over it.
    A figure is a function (x, y) -> colour or None."""
    px = bytearray(W * H * 4)
    for y in range(H):
        for x in range(W):
            horizon = H * 0.62 + 18 * math.sin(x / 70.0) + 10 * math.sin(x / 23.0 + 1)
            if y < horizon:
                c = mix(sky[0], sky[1], y / horizon)
            else:
                c = mix(ground[0], ground[1], (y - horizon) / (H - horizon + 1))
            for f in figures:
                fc = f(x, y)
                if fc:
                    c = fc
            i = (y * W + x) * 4
            px[i:i + 4] = bytes((*c, 255))
    path.write_bytes(png(W, H, px))


def sun(cx, cy, r, colour=(255, 214, 90)):
    def f(x, y):
        d = math.hypot(x - cx, y - cy)
        if d < r:
            return colour
        if d < r * 1.6 and int(math.degrees(math.atan2(y - cy, x - cx))) % 30 < 8:
            return mix(colour, (255, 255, 255), 0.3)
        return None
    return f


def ellipse(cx, cy, rx, ry, colour):
    return lambda x, y: colour if ((x - cx) / rx) ** 2 + ((y - cy) / ry) ** 2 < 1 else None


def child(cx, base, scale, shirt):
    head = ellipse(cx, base - 118 * scale, 24 * scale, 24 * scale, (250, 214, 180))
    hair = ellipse(cx, base - 130 * scale, 26 * scale, 16 * scale, (60, 40, 30))
    body = ellipse(cx, base - 62 * scale, 30 * scale, 40 * scale, shirt)
    legs = lambda x, y: (70, 70, 110) if (abs(x - cx) < 22 * scale and
                                          base - 30 * scale < y < base and
                                          abs(x - cx) > 4 * scale) else None
    eyes = lambda x, y: (40, 30, 30) if (abs(abs(x - cx) - 9 * scale) < 3 * scale and
                                         abs(y - (base - 120 * scale)) < 3 * scale) else None
    return [legs, body, hair, head, eyes]


def book(cx, cy, w, h):
    def f(x, y):
        if abs(x - cx) < w / 2 and abs(y - cy) < h / 2:
            if abs(x - cx) < 2:
                return (150, 90, 60)
            line = (y - cy + h / 2) % 12 < 2 and abs(x - cx) > 8 and abs(x - cx) < w / 2 - 6
            return (180, 170, 150) if line else (255, 250, 235)
        return None
    return f


def goose(cx, cy, s):
    body = ellipse(cx, cy, 60 * s, 32 * s, (255, 255, 255))
    neck = lambda x, y: (250, 250, 250) if (abs(x - (cx + 44 * s + (cy - y) * 0.15)) < 9 * s and
                                            cy - 90 * s < y < cy - 10 * s) else None
    head = ellipse(cx + 56 * s, cy - 92 * s, 17 * s, 14 * s, (255, 255, 255))
    beak = lambda x, y: (240, 130, 40) if (cx + 68 * s < x < cx + 92 * s and
                                           abs(y - (cy - 90 * s)) < 6 * s - (x - cx - 68 * s) * 0.2) else None
    eye = ellipse(cx + 60 * s, cy - 96 * s, 3 * s, 3 * s, (20, 20, 20))
    wing = ellipse(cx - 8 * s, cy - 6 * s, 34 * s, 16 * s, (225, 228, 235))
    return [body, wing, neck, head, beak, eye]


def ripples(cy, colour=(200, 230, 245)):
    return lambda x, y: colour if y > cy and (y - cy + 6 * math.sin(x / 30.0)) % 22 < 2 else None


SKY_DAY = ((140, 200, 240), (220, 240, 250))
SKY_EVE = ((250, 170, 120), (255, 225, 180))
GRASS = ((120, 180, 90), (80, 140, 70))
WATER = ((90, 160, 210), (50, 110, 170))

# ---- the start sound of kind 2 (kind 6 shares "3003" with the word kind)
say(ROOT / "sounds/3002.say.json", "看视频的时间到了，先听一听，再看一看。", 160)


def add_chapter(info_path, address):
    info = json.loads(info_path.read_text())
    chapters = info["fields"]["ClassCharpterList"]
    if ref(address, "data") not in chapters:
        chapters.append(ref(address, "data"))
    write(info_path, info)


# ---- kind 2 in 《三字经》
C = ROOT / "class_1004"
P = "1004_5_"
rshz_steps = [
    {"a": "人之初，性本善。", "video": "性相近，习相远。",
     "b": "每个人生下来，都是善良的。", "sky": SKY_DAY,
     "pa": child(250, 300, 1.2, (230, 90, 80)) + [sun(540, 70, 34)],
     "pv": child(200, 300, 1.1, (230, 90, 80)) + child(430, 300, 1.1, (80, 130, 220)),
     "pb": child(320, 300, 1.3, (230, 90, 80)) + [book(420, 250, 90, 60)]},
    {"a": "苟不教，性乃迁。", "video": "教之道，贵以专。",
     "b": "学习要专心，不能三心二意。", "sky": SKY_EVE,
     "pa": child(230, 300, 1.2, (80, 130, 220)) + [sun(90, 80, 30, (255, 190, 90))],
     "pv": child(300, 300, 1.2, (80, 130, 220)) + [book(380, 240, 110, 70)],
     "pb": child(320, 300, 1.3, (80, 130, 220)) + [book(320, 330, 140, 40)]},
]
pictures, voices, videos, steps = [], [], [], []
for n, s in enumerate(rshz_steps, 1):
    for part in ("a", "v", "b"):
        picture(C / f"{P}{n}{part}.png", s["sky"], GRASS, s["p" + part])
    say(C / f"{P}{n}a_voice.say.json", s["a"])
    say(C / f"{P}{n}b_voice.say.json", s["b"])
    say(C / f"{P}{n}v_voice.say.json", s["video"])
    write(C / f"{P}{n}_video.video.json",
          {"picture": f"{P}{n}v", "narration": f"{P}{n}v_voice", "codec": "h264"})
    pictures += [f"{P}{n}a", f"{P}{n}b"]
    voices += [f"{P}{n}a_voice", f"{P}{n}b_voice"]
    videos.append(f"{P}{n}_video")
    steps.append({"Index": n, "PicA": f"{P}{n}a", "PicB": f"{P}{n}b", "VoiceA": f"{P}{n}a_voice",
                  "VoiceB": f"{P}{n}b_voice", "VideoPath": f"{P}{n}_video"})
write(C / f"{P}data.json", steps)
write(C / "1004_5.data.json", {"class": "ClassResContainer", "fields": {
    "Ch_Type": 2,
    "Ch_JsonData": ref(P + "data", "text"),
    "CH_PNGSprites": [ref(p, "sprite") for p in pictures],
    "CH_AudioResList": [ref(v, "audio") for v in voices],
    "CH_Srts": [],
    "CH_Videos": [ref(v, "text") for v in videos],
    "Others": []}})
add_chapter(C / "1004.data.json", "1004_5")

# ---- kind 6 in 《咏鹅》
C = ROOT / "class_1003"
P = "1003_5_"
plus_steps = [
    {"video": "鹅，鹅，鹅，曲项向天歌。", "sky": SKY_DAY,
     "pic": goose(300, 250, 1.3) + [ripples(262), sun(560, 60, 30)],
     "pv": goose(260, 240, 1.5) + [ripples(262)],
     "explain": "<#ed1c24>曲项</color>：弯着脖子。白鹅弯着长长的脖子，对着天空放声歌唱。"},
    {"video": "白毛浮绿水，红掌拨清波。", "sky": SKY_EVE,
     "pic": goose(220, 250, 1.1) + goose(440, 270, 0.9) + [ripples(262)],
     "pv": goose(330, 260, 1.4) + [ripples(262, (240, 200, 170))],
     "explain": "<#ed1c24>拨</color>：划动。<#ed1c24>清波</color>：清清的水波。"
                "白白的羽毛浮在碧绿的水面上，红红的脚掌拨动着清清的水波。"
                "诗人用白、绿、红三种颜色，画出了一幅鹅儿戏水的图画。"
                "小朋友，你能闭上眼睛，想一想白鹅游水的样子吗？说一说它的羽毛和脚掌是什么颜色的。"},
]
pictures, voices, videos, steps = [], [], [], []
for n, s in enumerate(plus_steps, 1):
    picture(C / f"{P}{n}.png", s["sky"], WATER, s["pic"])
    picture(C / f"{P}{n}v.png", s["sky"], WATER, s["pv"])
    say(C / f"{P}{n}v_voice.say.json", s["video"])
    write(C / f"{P}{n}_video.video.json",
          {"picture": f"{P}{n}v", "narration": f"{P}{n}v_voice", "codec": "h264"})
    pictures.append(f"{P}{n}")
    videos.append(f"{P}{n}_video")
    steps.append({"Index": n, "Pic": f"{P}{n}", "Video": f"{P}{n}_video",
                  "Explain": s["explain"], "AlignType": 0, "AlignParams": ""})
write(C / f"{P}data.json", steps)
write(C / "1003_5.data.json", {"class": "ClassResContainer", "fields": {
    "Ch_Type": 6,
    "Ch_JsonData": ref(P + "data", "text"),
    # The video pictures are only what the videos are made from.
    "CH_PNGSprites": [ref(p, "sprite") for p in pictures],
    "CH_AudioResList": [],
    "CH_Srts": [],
    "CH_Videos": [ref(v, "text") for v in videos],
    "Others": []}})
add_chapter(C / "1003.data.json", "1003_5")
