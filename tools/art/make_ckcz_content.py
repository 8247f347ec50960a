#!/usr/bin/env python3
"""Writes the read-aloud chapters (kind 5, chapter "X_4" of every sample class: its container,
its steps "X_4_data", its pictures and narration) and the kind's shared sounds ("3005", the
title voice "c_erge") into content/course/. Each chapter has its own copy of the tip clip
inviting the child to record ("X_4_tip"), so a class downloads as its own bundle alone. Class 1001's
chapter is the full sample: a nursery rhyme (type 6, with its title voice), a text (type 3), a
picture to talk about that moves on by itself (type 21) and a text with a short model video
(made from a picture and its narration by the content build).

    python3 tools/art/make_ckcz_content.py content/course
"""
import sys
from pathlib import Path

from content_files import ref, say, write

ROOT = Path(sys.argv[1] if len(sys.argv) > 1 else "content/course")
TIP_WORDS = "轮到你了，点一点话筒，大声读一读吧。"
READING_SPEED = 140  # the texts a child reads after the narration


# Per class: the steps as (type, text, picture or None for the chapter's own "X_4_pic", the
# picture's drawing (docs/content.md, "Drawn pictures"), the reading, tips, video narration).
def pic(sky, *items):
    return {"size": [800, 500], "sky": sky, "items": list(items)}


NIGHT_STARS = {"shape": "stars", "area": [0, 0, 1, 0.6], "count": 30, "seed": 4}
CLASSES = {
    1001: [
        (6, "弯弯的月儿小小的船，\n小小的船儿两头尖。", "boat",
         pic("night", NIGHT_STARS,
             {"shape": "moon", "at": [0.5, 0.38], "size": 0.42, "kind": "crescent"},
             {"shape": "water", "at": [0, 0.78], "seed": 2}),
         "弯弯的月儿小小的船，小小的船儿两头尖。", True, None),
        (3, "床前明月光，疑是地上霜。\n举头望明月，低头思故乡。", None, None, None, True, None),
        (21, "月光照在窗前，地上白白的，像铺了一层霜。", "window",
         pic("night", NIGHT_STARS, {"shape": "moon", "at": [0.7, 0.3], "size": 0.2},
             {"shape": "window", "at": [0.7, 0.32], "size": 0.44, "accent": "#6b5a78"},
             {"shape": "box", "area": [0, 0.74, 1, 1], "color": ["#7a6a88", "#4c3f5e"]},
             {"shape": "bed", "at": [0.3, 0.95], "size": 0.45},
             {"shape": "frost", "area": [0.45, 0.8, 0.98, 1], "count": 50, "seed": 5}),
         "月光照在窗前，地上白白的，像铺了一层霜。", False, None),
        (8, "举头望明月，\n低头思故乡。", "moon",
         pic("night", NIGHT_STARS, {"shape": "moon", "at": [0.72, 0.26], "size": 0.24},
             {"shape": "hills", "at": [0, 0.72], "size": 0.22, "seed": 3},
             {"shape": "ground", "at": [0, 0.8], "seed": 1},
             {"shape": "child", "at": [0.35, 0.97], "size": 0.45, "kind": "look", "flip": True}),
         "举头望明月，低头思故乡。", True, "抬起头来，看一看天上的明月。"),
    ],
    1002: [
        (7, "春眠不觉晓，处处闻啼鸟。\n夜来风雨声，花落知多少。", None, None, None, True, None),
        (2, "看一看，图上的花儿怎么了？", "flowers",
         pic("spring", {"shape": "tree", "at": [0.3, 0.85], "size": 0.7, "kind": "blossom"},
             {"shape": "ground", "at": [0, 0.82], "seed": 2},
             {"shape": "petals", "area": [0.1, 0.5, 0.9, 0.95], "count": 40, "seed": 7},
             {"shape": "flower", "at": [0.7, 0.9], "size": 0.2}),
         "看一看，图上的花儿怎么了？", True, None),
    ],
    1003: [
        (6, "鹅，鹅，鹅，曲项向天歌。\n白毛浮绿水，红掌拨清波。", None, None, None, True, None),
        (21, "白白的大鹅在绿绿的水里游。", "goose",
         pic("day", {"shape": "sun", "at": [0.82, 0.2], "size": 0.18},
             {"shape": "water", "at": [0, 0.55], "seed": 3},
             {"shape": "goose", "at": [0.45, 0.72], "size": 0.32}),
         "白白的大鹅在绿绿的水里游。", False, None),
    ],
    1004: [
        (3, "人之初，性本善。\n性相近，习相远。", None, None, None, True, None),
        (10, "苟不教，性乃迁。", "study",
         pic("paper", {"shape": "desk", "at": [0.5, 0.9], "size": 0.35},
             {"shape": "child", "at": [0.3, 0.95], "size": 0.5, "kind": "read", "flip": True},
             {"shape": "child", "at": [0.72, 0.95], "size": 0.6, "kind": "elder"}),
         "苟不教，性乃迁。", True, None),
    ],
    1005: [
        (3, "弟子规，圣人训。\n首孝悌，次谨信。", None, None, None, True, None),
        (4, "孝悌忠信", "idiom",
         pic("paper", {"shape": "scroll", "at": [0.5, 0.4], "size": 0.5},
             {"shape": "child", "at": [0.5, 0.97], "size": 0.4, "kind": "bow"}),
         "孝悌忠信", True, None),
    ],
    1006: [
        (3, "天地玄黄，宇宙洪荒。\n日月盈昃，辰宿列张。", None, None, None, True, None),
        (11, "日月盈昃", "sky",
         pic("dawn", {"shape": "stars", "area": [0, 0, 0.5, 0.5], "count": 20, "seed": 9},
             {"shape": "moon", "at": [0.25, 0.25], "size": 0.16, "kind": "crescent"},
             {"shape": "sun", "at": [0.75, 0.32], "size": 0.2},
             {"shape": "mountains", "at": [0, 0.85], "size": 0.3, "seed": 4}),
         "日月盈昃", True, None),
    ],
}

for cid, steps in CLASSES.items():
    folder = ROOT / f"class_{cid}"
    p = f"{cid}_4_"
    data, sprites, voices, videos = [], [p + "pic"], [p + "voice"], []
    tip = p + "tip"
    say(folder / f"{tip}.say.json", TIP_WORDS, 160)
    for i, (kind, text, pic_name, drawing, reading, tips, video) in enumerate(steps, 1):
        pic = pic_name
        if pic:
            (folder / f"{p}{pic}.png").unlink(missing_ok=True)
            write(folder / f"{p}{pic}.pic.json", drawing)
            sprites.append(p + pic)
        voice = p + "voice"
        if reading:
            voice = f"{p}s{i}_voice"
            say(folder / f"{voice}.say.json", reading, READING_SPEED)
            voices.append(voice)
        step = {"Index": i, "Pic": p + pic if pic else p + "pic", "Type": kind, "Content": text,
                "Video": "", "Voice": voice, "CommonVoiceTip": tip if tips else ""}
        if video:
            say(folder / f"{p}video_voice.say.json", video, READING_SPEED)
            write(folder / f"{p}video.video.json",
                  {"picture": p + pic, "narration": p + "video_voice", "codec": "h264"})
            voices.append(p + "video_voice")
            videos.append(p + "video")
            step["Video"] = p + "video"
        data.append(step)
    write(folder / f"{p}data.json", data)
    write(folder / f"{cid}_4.data.json", {"class": "ClassResContainer", "fields": {
        "Ch_Type": 5,
        "Ch_JsonData": ref(p + "data", "text"),
        "CH_PNGSprites": [ref(s, "sprite") for s in sprites],
        "CH_AudioResList": [ref(v, "audio") for v in voices + [tip]],
        "CH_Srts": [],
        "CH_Videos": [ref(v, "text") for v in videos],
        "Others": []}})

SOUNDS = ROOT / "sounds"
for name, words in {"3005": "朗读时间到了，听一听，读一读，再录下你的声音。",
                    "c_erge": "读儿歌。"}.items():
    say(SOUNDS / f"{name}.say.json", words, 160)
