#!/usr/bin/env python3
"""Writes the sample chapters of the two video kinds into content/course/: "1004_5" (kind 2, fifth
chapter of 《三字经》: per step a picture with its narration, a video the child starts, a second
picture with its narration) and "1003_5" (kind 6, fifth chapter of 《咏鹅》: per step a video
with its explanation, one short and one long enough to scroll), with their start sound "3002".
The pictures are drawn by the content build from the shape sources written here (X.pic.json: a
sky, hills or water, the sun, children, books and geese); the narration is spoken from text and
the videos are made from a picture and a narration (X.say.json, X.video.json).

    python3 tools/art/make_video_content.py content/course
"""
import json
import sys
from pathlib import Path

from content_files import ref, say, write


ROOT = Path(sys.argv[1] if len(sys.argv) > 1 else "content/course")


def picture(path, sky, items):
    """A drawn picture (800 x 500) of `sky` and `items`; any PNG of an earlier draft goes."""
    path.with_suffix("").with_suffix(".png").unlink(missing_ok=True)
    lines = ",\n".join("  " + json.dumps(i, ensure_ascii=False) for i in items)
    path.write_text('{"size": [800, 500], "sky": "%s", "items": [\n%s\n]}\n' % (sky, lines))


def meadow(seed):
    return [{"shape": "hills", "at": [0, 0.72], "size": 0.2, "seed": seed},
            {"shape": "ground", "at": [0, 0.8], "seed": seed + 1}]


def pond(seed):
    return [{"shape": "hills", "at": [0, 0.5], "size": 0.14, "seed": seed},
            {"shape": "water", "at": [0, 0.55], "seed": seed + 1}]


def child(x, kind="stand", size=0.42, color=None, flip=False):
    c = {"shape": "child", "at": [x, 0.96], "size": size, "kind": kind}
    if color:
        c["color"] = color
    if flip:
        c["flip"] = True
    return c


def goose(x, y, size=0.28, flip=False):
    g = {"shape": "goose", "at": [x, y], "size": size}
    if flip:
        g["flip"] = True
    return g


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
     "b": "每个人生下来，都是善良的。", "sky": "day",
     "pa": [{"shape": "sun", "at": [0.82, 0.22], "size": 0.16}] + meadow(171) +
           [child(0.45), {"shape": "flower", "at": [0.65, 0.96], "size": 0.15}],
     "pv": [{"shape": "sun", "at": [0.15, 0.2], "size": 0.14}] + meadow(173) +
           [child(0.33, "look"), child(0.64, "stand", color="#4a78c8", flip=True)],
     "pb": [{"shape": "cloud", "at": [0.75, 0.2], "size": 0.2}] + meadow(175) +
           [{"shape": "tree", "at": [0.78, 0.96], "size": 0.6}, child(0.42, "read")]},
    {"a": "苟不教，性乃迁。", "video": "教之道，贵以专。",
     "b": "学习要专心，不能三心二意。", "sky": "dusk",
     "pa": [{"shape": "sun", "at": [0.2, 0.3], "size": 0.15}] + meadow(177) +
           [child(0.55, "look", color="#4a78c8")],
     "pv": [{"shape": "house", "at": [0.78, 0.86], "size": 0.5}] + meadow(179) +
           [child(0.28, "elder"), child(0.5, "bow", size=0.36, color="#4a78c8", flip=True)],
     "pb": [{"shape": "window", "at": [0.72, 0.35], "size": 0.4, "accent": "#e9d8b4"},
            {"shape": "desk", "at": [0.45, 0.96], "size": 0.3},
            {"shape": "book", "at": [0.5, 0.74], "size": 0.1},
            child(0.3, "read", size=0.38, color="#4a78c8")]},
]
pictures, voices, videos, steps = [], [], [], []
for n, s in enumerate(rshz_steps, 1):
    for part in ("a", "v", "b"):
        picture(C / f"{P}{n}{part}.pic.json", s["sky"], s["p" + part])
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
    {"video": "鹅，鹅，鹅，曲项向天歌。", "sky": "day",
     "pic": [{"shape": "sun", "at": [0.85, 0.18], "size": 0.15}] + pond(181) + [goose(0.45, 0.72)],
     "pv": [{"shape": "cloud", "at": [0.25, 0.2], "size": 0.2}] + pond(183) +
           [goose(0.5, 0.74, 0.36, flip=True)],
     "explain": "<#ed1c24>曲项</color>：弯着脖子。白鹅弯着长长的脖子，对着天空放声歌唱。"},
    {"video": "白毛浮绿水，红掌拨清波。", "sky": "dusk",
     "pic": pond(185) + [goose(0.35, 0.72), goose(0.66, 0.8, 0.22, flip=True)],
     "pv": [{"shape": "sun", "at": [0.2, 0.35], "size": 0.14}] + pond(187) +
           [{"shape": "flower", "at": [0.85, 0.98], "size": 0.2}, goose(0.5, 0.76, 0.34)],
     "explain": "<#ed1c24>拨</color>：划动。<#ed1c24>清波</color>：清清的水波。"
                "白白的羽毛浮在碧绿的水面上，红红的脚掌拨动着清清的水波。"
                "诗人用白、绿、红三种颜色，画出了一幅鹅儿戏水的图画。"
                "小朋友，你能闭上眼睛，想一想白鹅游水的样子吗？说一说它的羽毛和脚掌是什么颜色的。"},
]
pictures, voices, videos, steps = [], [], [], []
for n, s in enumerate(plus_steps, 1):
    picture(C / f"{P}{n}.pic.json", s["sky"], s["pic"])
    picture(C / f"{P}{n}v.pic.json", s["sky"], s["pv"])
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
