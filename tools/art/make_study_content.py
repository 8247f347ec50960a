#!/usr/bin/env python3
"""Writes the questions chapter of class 1001 (its container "1001_3", first in the class's chapter
list, its steps "1001_3_data", its narration and the mind-map template "1001_3_daotu") and the
class study's shared sounds ("3004", "04_right", "04_wrong", "c_num1".., "star1".."star3") into
content/course/. Every voice is narration made from text by the content build.

    python3 tools/art/make_study_content.py content/course
"""
import json
import sys
from pathlib import Path

from content_files import say, write

ROOT = Path(sys.argv[1] if len(sys.argv) > 1 else "content/course")
CLASS = ROOT / "class_1001"
P = "1001_3_"


VOICES = {
    "q1": "床前明月光。诗人在床前看到了什么？",
    "a1": "太阳",
    "b1": "月亮",
    "ex1": "床前明月光，是说明亮的月光洒在床前，诗人看到的是月亮的光。",
    "q2": "疑是地上霜，是什么意思？",
    "a2": "好像是地上结了一层白白的霜",
    "b2": "地上下雪了",
    "ex2": "疑是地上霜，意思是月光洒在地上，白白的，好像一层霜。",
    "q3": "这首诗里写到了哪些东西？请一个一个选出来。",
    "m1a": "床", "m1b": "小船",
    "m2a": "花朵", "m2b": "白霜",
    "m3a": "故乡", "m3b": "学校",
}
for key, words in VOICES.items():
    say(CLASS / f"{P}{key}_voice.say.json", words)

steps = [
    {"Index": 1, "Type": 1, "Pic": P + "q1", "Question": "“床前明月光”，诗人在床前看到了什么？",
     "QVoice": P + "q1_voice", "AnswerA": P + "sun", "VoiceA": P + "a1_voice",
     "AnswerB": P + "moon", "VoiceB": P + "b1_voice", "Result": "B",
     "AnswerPic": P + "ex1", "AnswerVoice": P + "ex1_voice"},
    {"Index": 2, "Type": 2, "Pic": P + "q2", "Question": "“疑是地上霜”是什么意思？",
     "QVoice": P + "q2_voice", "AnswerA": "好像是地上结了一层白白的霜", "VoiceA": P + "a2_voice",
     "AnswerB": "地上下雪了", "VoiceB": P + "b2_voice", "Result": "A",
     "AnswerPic": P + "ex2", "AnswerVoice": P + "ex2_voice"},
    {"Index": 3, "Type": 3, "Pic": P + "daotu", "Question": "诗里写到了哪些东西？一个一个选出来。",
     "QVoice": P + "q3_voice",
     "AnswerA": "|".join(P + n for n in ("bed", "flower", "home")),
     "VoiceA": "|".join(P + n for n in ("m1a_voice", "m2a_voice", "m3a_voice")),
     "AnswerB": "|".join(P + n for n in ("boat", "frost", "school")),
     "VoiceB": "|".join(P + n for n in ("m1b_voice", "m2b_voice", "m3b_voice")),
     "Result": "A|B|A", "AnswerPic": "", "AnswerVoice": ""},
]
write(CLASS / f"{P}data.json", steps)

pictures = ["q1", "sun", "moon", "ex1", "q2", "ex2", "bed", "boat", "flower", "frost", "home",
            "school", "map"]
ref = lambda address, kind: {"address": address, "type": kind}
write(CLASS / "1001_3.data.json", {"class": "ClassResContainer", "fields": {
    "Ch_Type": 4,
    "Ch_JsonData": ref(P + "data", "text"),
    "CH_PNGSprites": [ref(P + n, "sprite") for n in pictures],
    "CH_AudioResList": [ref(f"{P}{k}_voice", "audio") for k in VOICES],
    "CH_Srts": [], "CH_Videos": [],
    "Others": [ref(P + "daotu", "template")]}})
for stale in ("1001_3_pic.png", "1001_3_voice.say.json"):
    (CLASS / stale).unlink(missing_ok=True)

# The mind map: three nodes over the map picture, each grey until its turn, white while asked,
# with its number and the place the right picture flies to.
def map_node(i, x, y):
    return {"name": f"Node{i}", "rect": {"pos": [x, y], "size": [220, 190]}, "children": [
        {"name": "Gray", "rect": {"pos": [0, 0], "size": [220, 190]},
         "components": [{"type": "Image", "color": "#c8c2b8ff", "raycastTarget": False}]},
        {"name": "White", "active": False, "rect": {"pos": [0, 0], "size": [220, 190]},
         "components": [{"type": "Image", "color": "#ffffffff", "raycastTarget": False}]},
        {"name": "Index", "rect": {"pos": [-85, 70], "size": [50, 50]},
         "components": [{"type": "Text", "text": str(i), "fontSize": 36, "alignment": "Center",
                         "verticalAlignment": "Middle", "color": "#8a4b1fff", "raycastTarget": False}]},
        {"name": "Pic", "active": False, "rect": {"pos": [0, -5], "size": [180, 150]},
         "components": [{"type": "Image", "color": "#ffffffff", "raycastTarget": False}]},
    ]}

write(CLASS / f"{P}daotu.template.json", {
    "name": P + "daotu", "rect": {"pos": [0, 0], "size": [760, 560]},
    "components": [{"type": "Image", "sprite": P + "map", "raycastTarget": False}],
    "children": [map_node(1, -240, 120), map_node(2, 240, 120), map_node(3, 0, -150)]})

# The guided reading opens the class, then the questions, the kind-7 chapter and the fourth.
info = json.loads((CLASS / "1001.data.json").read_text())
order = ["1001_1", "1001_3", "1001_2", "1001_4"]
info["fields"]["ClassCharpterList"] = [ref(a, "data") for a in order]
write(CLASS / "1001.data.json", info)

SOUNDS = ROOT / "sounds"
for name, words in {"3004": "问答时间到了，听一听，选一选。", "04_right": "答对了，真棒！",
                    "04_wrong": "不对哦，听听讲解吧。", "c_num1": "第一题", "c_num2": "第二题",
                    "c_num3": "第三题", "c_num4": "第四题", "c_num5": "第五题",
                    "star1": "一颗星", "star2": "两颗星", "star3": "三颗星，太棒了！"}.items():
    say(SOUNDS / f"{name}.say.json", words, 160)
