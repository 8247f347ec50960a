#!/usr/bin/env python3
"""Writes the narrated chapters of the sample course into content/course/: their steps
("X_data"), the narration of every step made from its text, and their containers; and the start
sounds of the narrated kinds ("3003", "3006", "3007", "3008", "3010").

  1001_2 kind 7 (静夜思)   1002_2 kind 3 (春晓, words)   1002_5 kind 8 (春晓)
  1003_2 kind 9 (咏鹅)     1004_2 kind 10 (三字经)       1005_2 kind 7 (弟子规)
  1005_3 kind 3 (弟子规, words)                          1006_2 kind 8 (千字文)

Explanations are both short and long enough to scroll; the words have 2 to 8 characters and use
every word layout. A red "<#ed1c24>…</color>" marks the verse in an explanation; the narration is
the explanation without it. Each step shows the chapter's picture "X_pic".

    python3 tools/art/make_narrated_content.py content/course
"""
import re
import sys
from pathlib import Path

from content_files import ref, say, write

ROOT = Path(sys.argv[1] if len(sys.argv) > 1 else "content/course")
RED, END = "<#ed1c24>", "</color>"


def red(s):
    return RED + s + END


def spoken(s):
    return re.sub(r"<#ed1c24>|</color>", "", s)


# Each step: its explanation and, for the word kind, its word, layout and position. A step's
# narration is one clip per "||"-separated part of its explanation, so some steps play a list.
CHAPTERS = {
    "1001_2": (7, [
        {"Explain": red("床前明月光") + "：床前洒满了明亮的月光。"},
        {"Explain": red("疑是地上霜") + "：月光白白的，诗人一时以为是地上结了一层霜。"
                    "秋天的夜里很安静，一个人住在外乡，看见这样的月光，||心里就想起了远方的家。"
                    "小朋友，你有没有在晚上看过月亮？月光照在窗前、床前，亮亮的，白白的，真像一层薄薄的霜。"},
        {"Explain": red("举头望明月，低头思故乡") + "：抬起头看看天上的明月，又低下头，想念自己的故乡。"},
    ]),
    "1004_2": (10, [
        {"Explain": red("人之初，性本善") + "：人刚出生的时候，本性都是善良的。"},
        {"Explain": red("性相近，习相远") + "：每个人的本性都差不多，可是因为生活的环境不同，"
                    "学到的习惯不同，||长大以后就慢慢地变得不一样了。所以从小就要学好样子。"
                    "每天早睡早起，认真读书，对人有礼貌，好习惯就会一点一点养成，伴着你慢慢长大。"},
        {"Explain": "想一想：你每天养成了哪些好习惯？"},
    ]),
    "1005_2": (7, [
        {"Explain": red("弟子规，圣人训") + "：这些规矩，是古代圣人教给孩子们的。"},
        {"Explain": red("首孝悌，次谨信") + "：首先要孝顺父母、友爱兄弟姐妹，"
                    "其次说话做事要小心谨慎，答应别人的事情一定要做到，||这样大家才会相信你、喜欢你。"
                    "在家里听爸爸妈妈的话，和哥哥姐姐、弟弟妹妹好好相处，在外面说到做到，就是一个懂事的好孩子。"},
        {"Explain": "孝顺父母，从帮爸爸妈妈做一件小事开始。"},
    ]),
    "1002_5": (8, [
        {"Explain": red("春眠不觉晓") + "：春天的夜里睡得香，不知不觉天就亮了。"},
        {"Explain": red("处处闻啼鸟") + "：醒来的时候，到处都能听到小鸟叽叽喳喳的叫声。"
                    "诗人躺在床上，||听着鸟叫，心里也跟着高兴起来。"
                    "窗外的树上、屋檐下，一只只小鸟跳来跳去，好像在说：春天来啦，快起床吧！"},
        {"Explain": red("夜来风雨声，花落知多少") + "：昨天夜里又是风又是雨，不知道吹落了多少花儿呢？"
                    "诗人喜欢春天，||也心疼被风雨打落的花朵。"
                    "他想走出门去看一看，院子里、小路上，是不是落满了红红白白的花瓣。"},
    ]),
    "1006_2": (8, [
        {"Explain": red("天地玄黄") + "：天是青黑色的，地是黄色的。"},
        {"Explain": red("宇宙洪荒") + "：宇宙刚形成的时候，到处都是一片混沌，又大又空。"
                    "古人抬头看天，低头看地，||想知道世界是怎么来的。"
                    "他们看见白天有太阳，晚上有月亮和星星，春夏秋冬一年一年地轮换，就把这些都写进了书里。"},
        {"Explain": red("日月盈昃，辰宿列张") + "：太阳升起又落下，月亮圆了又缺，满天的星星排列在天空。"},
    ]),
    "1003_2": (9, [
        # 12 characters: centred; 13 or more: justified; past 40: it scrolls.
        {"Content": "鹅，鹅，鹅，曲项向天歌。"},
        {"Content": red("白毛浮绿水") + "，白白的羽毛漂在水面。"},
        {"Content": red("红掌拨清波") + "：红红的脚掌在清清的水里划呀划。小诗人骆宾王七岁的时候，"
                    "在池塘边看见一群白鹅，||就写下了这首诗。"
                    "白鹅伸长脖子向着天空唱歌，白白的羽毛、红红的脚掌、绿绿的池水，颜色多好看呀！"},
    ]),
    "1002_2": (3, [
        {"Word": "春晓", "AlignType": 0, "Explain": red("春晓") + "：春天的早晨。"},
        {"Word": "鸟语花香", "AlignType": 0,
         "Explain": red("鸟语花香") + "：鸟儿在唱歌，花儿散发着香味，形容春天美好的景色。"
                    "读一读，||想一想春天的早晨是什么样子的。"
                    "小草绿了，柳树发芽了，燕子飞回来了，到处都是暖暖的阳光和好闻的花香。"},
        {"Word": "处处闻啼鸟", "AlignType": 0, "Explain": red("处处闻啼鸟") + "：到处都能听到鸟儿的叫声。"},
        {"Word": "一年之计在于春", "AlignType": 4, "AlignParams": "",
         "Explain": red("一年之计在于春") + "：一年的打算要在春天做好，春天是播种的季节。"},
    ]),
    "1005_3": (3, [
        {"Word": "弟子规", "AlignType": 0, "Explain": red("弟子规") + "：孩子们要守的规矩。"},
        {"Word": "首孝悌次谨信", "AlignType": 5,
         "Explain": red("首孝悌，次谨信") + "：先要孝顺父母、友爱兄弟，再要做事谨慎、说话守信。"},
        {"Word": "泛爱众而亲仁", "AlignType": 4, "AlignParams": "-400_60",
         "Explain": red("泛爱众，而亲仁") + "：要爱护身边所有的人，多和有爱心的人做朋友。"
                    "做个有礼貌的孩子，||大家都会喜欢你。"
                    "见到长辈要问好，别人帮助了你要说谢谢，和小伙伴一起玩的时候要互相谦让。"},
        {"Word": "三人行必有我师焉", "AlignType": 2,
         "Explain": red("三人行，必有我师焉") + "：几个人走在一起，其中一定有值得我学习的人。"},
    ]),
}

SOUNDS = {"3003": "词语时间到了，认一认，学一学。", "3006": "诗歌解说开始了，听一听，懂一懂。",
          "3007": "古韵悠悠，听一听，读一读。", "3008": "看图听讲开始了，看一看，听一听。",
          "3010": "看图回答开始了，看一看，想一想。"}


def chapter(address, kind, steps):
    folder = ROOT / f"class_{address.split('_')[0]}"
    pic = f"{address}_pic"
    voices, records = [], []
    for i, step in enumerate(steps, 1):
        field = "Content" if kind == 9 else "Explain"
        parts = step[field].split("||")
        clips = []
        for k, part in enumerate(parts, 1):
            clip = f"{address}_s{i}_{k}" if len(parts) > 1 else f"{address}_s{i}"
            say(folder / f"{clip}.say.json", spoken(part))
            clips.append(clip)
        voices += clips
        record = {"Index": i, "Pic": pic, "Voice": "|".join(clips), field: "".join(parts)}
        if kind == 3:
            record.update(Word=step["Word"], AlignType=step["AlignType"],
                          AlignParams=step.get("AlignParams", ""))
        elif kind == 8:
            record.update(AlignType=0, AlignParams="")
        records.append(record)
    write(folder / f"{address}_data.json", records)
    write(folder / f"{address}.data.json", {"class": "ClassResContainer", "fields": {
        "Ch_Type": kind,
        "Ch_JsonData": ref(f"{address}_data", "text"),
        "CH_PNGSprites": [ref(pic, "sprite")],
        "CH_AudioResList": [ref(v, "audio") for v in voices],
        "CH_Srts": [], "CH_Videos": [], "Others": []}})
    # The single narration of the placeholder chapter is replaced by the steps' own.
    (folder / f"{address}_voice.say.json").unlink(missing_ok=True)


for address, (kind, steps) in CHAPTERS.items():
    chapter(address, kind, steps)
for name, words in SOUNDS.items():
    say(ROOT / "sounds" / f"{name}.say.json", words, 160)
