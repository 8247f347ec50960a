#!/usr/bin/env python3
"""Writes the guided-reading chapter of class 1001 into content/course/class_1001/: its container
"1001_1" (the class's third chapter), its pages "1001_1_data" and, for every page, the
narration made from the page's text at content-build time with subtitles timed from it; the extra
voices of the three kinds of extras ("T1" one voice button, "T2" a word with its meaning, "T4" a
row of voice buttons); and the class's cover narration. The second page is long enough to scroll.

    python3 tools/art/make_qlqs_content.py content/course
"""
import sys
from pathlib import Path

from content_files import say, write

ROOT = Path(sys.argv[1] if len(sys.argv) > 1 else "content/course")
CLASS = ROOT / "class_1001"
P = "1001_1_"


def narration(name, words):
    """The class's narration `name`, read slowly."""
    say(CLASS / f"{name}.say.json", words, 140)


PAGES = [
    # (title kind, alignment, text, extra kind, extra parameters)
    (0, 1, "床前明月光，\n疑是地上霜。\n举头望明月，\n低头思故乡。", "T1", P + "ex_voice|120_-40"),
    (2, 0, "李白，字太白，号青莲居士，是唐代伟大的浪漫主义诗人，被后人誉为诗仙。"
           "他一生游历了许多地方，写下了很多歌咏山水和月亮的诗篇。"
           "这首诗写于他远离家乡的时候。一个安静的夜晚，明亮的月光照在床前，"
           "诗人抬头望着天上的明月，不由得低下头，想起了远方的故乡。", "T2",
     "明月|" + P + "word_voice"),
    (4, 1, "月光像霜一样洁白，\n诗人望月思乡，\n写出了每个离家的人\n心中的思念。", "T4",
     "|".join(P + f"m{k}_voice" for k in (1, 2, 3))),
]

steps, audios, srts = [], [], []
for i, (chtype, align, text, extra, params) in enumerate(PAGES, start=1):
    # The first page keeps the chapter's narration of old ("1001_1_voice").
    voice, srt = (f"{P}p{i}_voice" if i > 1 else P + "voice"), f"{P}p{i}_srt"
    narration(voice, text)
    write(CLASS / f"{srt}.srt.json", {"narration": voice})
    audios.append(voice)
    srts.append(srt)
    steps.append({"Index": i, "ChType": chtype, "AlignType": align, "PicPath": P + "pic",
                  "StrContent": text, "Voice": voice, "Srt": srt, "ExtraType": extra,
                  "ExtraParams": params})
write(CLASS / f"{P}data.json", steps)

EXTRAS = {
    "ex_voice": "举头望明月，低头思故乡。抬起头看看月亮，又低下头想念家乡。",
    "word_voice": "明月，就是明亮的月亮。",
    "m1_voice": "床前明月光。",
    "m2_voice": "举头望明月。",
    "m3_voice": "低头思故乡。",
}
for key, words in EXTRAS.items():
    narration(P + key, words)
    audios.append(P + key)

ref = lambda address, kind: {"address": address, "type": kind}
write(CLASS / "1001_1.data.json", {"class": "ClassResContainer", "fields": {
    "Ch_Type": 1,
    "Ch_JsonData": ref(P + "data", "text"),
    "CH_PNGSprites": [ref(P + "pic", "sprite")],
    "CH_AudioResList": [ref(a, "audio") for a in audios],
    "CH_Srts": [ref(s, "text") for s in srts],
    "CH_Videos": [],
    "Others": [],
}})

narration("1001_title_voice", "静夜思。唐，李白。一首在月光下想念家乡的诗。")
