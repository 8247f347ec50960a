#!/usr/bin/env python3
"""Writes the class study's templates into content/course/ui/: the chapter list "ClassStudy"
(Layout1 with 4 chapter icons, Layout2 with 5) and the questions kind's panel "ZSYX" (start,
content and end parts; back, forward and return buttons; the explanation overlay). Sprites come
from the atlases "ChapterIcons" (tools/art/make_chapter_icons.py) and "StudyArt"
(tools/art/make_study_art.py).

    python3 tools/art/make_study_templates.py content/course/ui
"""
import sys

from template_nodes import (BTN, STUDY_ART as ART, button, end_part, fill, img, node,
                            return_button, start_part, step_buttons, text, voice, write_template)

OUT = sys.argv[1] if len(sys.argv) > 1 else "content/course/ui"
ICON = "ChapterIcons:"


# ---- the chapter list

def chapter_icon(i, x, y):
    stars = [node(f"Star_{k}", (-60 + (k - 1) * 60, -130), (56, 56), [img(ART + "star", ray=False)])
             for k in (1, 2, 3)]
    return node(f"Class_{i}", (x, y), (220, 220), [img(ICON + "ZSYX_Gray"), BTN], [
        node("Number", (-80, 80), (60, 60), [img(ART + "badge", ray=False)],
             [fill("Label", [text(str(i), 32, "#ffffffff")])]),
        node("Status", (85, 85), (64, 64), [img(ART + "progress", ray=False)]),
    ] + stars)


def layout(name, count):
    gap = 330 if count == 4 else 300
    x0 = -gap * (count - 1) / 2
    icons = [chapter_icon(i + 1, x0 + i * gap, 60 if i % 2 == 0 else -60) for i in range(count)]
    return node(name, (0, -170), (1700, 560), [], icons, active=False)


study = fill("ClassStudy", [img(None, "#f6ecd6ff")], [
    node("Title", (0, 300), (1600, 340), [img(ART + "card", ray=False, sliced=True)], [
        node("Icon", (-560, 0), (300, 300), [img(None, "#ffffffff", ray=False)]),
        node("TitleText", (120, 80), (1000, 110), [text("《》", 72, "#8a4b1fff", rich=True)]),
        node("Des", (120, -60), (1000, 110), [text("", 40, "#5b3a1eff", rich=True)]),
    ]),
    layout("Layout1", 4),
    layout("Layout2", 5),
    return_button(),
])


# ---- the questions kind


def text_answer(name, pos, size):
    return node(name, pos, size, [img(ART + ("answer_big" if "big" in name else "answer")), BTN], [
        node("Text", (-40, 0), (size[0] - 200, size[1] - 20), [text("", 40, "#5b3a1eff", rich=True)]),
        node("Right", (size[0] / 2 - 40, size[1] / 2 - 20), (72, 72), [img(ART + "right", ray=False)], active=False),
        node("Wrong", (size[0] / 2 - 40, size[1] / 2 - 20), (72, 72), [img(ART + "wrong", ray=False)], active=False),
        voice("VoicePos", (size[0] / 2 - 80, 0)),
    ])


def picture_answer(name, pos):
    return node(name, pos, (360, 300), [], [
        node("GridMask", (0, 0), (340, 280), [img(None, "#ffffffff"), {"type": "Mask", "showGraphic": False}], [
            node("Pic", (0, 0), (320, 260), [img(None, "#ffffffff"), BTN])]),
        node("normal", (0, 0), (360, 300), [img(ART + "frame", ray=False)]),
        node("right", (0, 0), (360, 300), [img(ART + "frame_right", ray=False)], [
            node("Mark", (150, 120), (72, 72), [img(ART + "right", ray=False)])], active=False),
        node("wrong", (0, 0), (360, 300), [img(ART + "frame_wrong", ray=False)], [
            node("Mark", (150, 120), (72, 72), [img(ART + "wrong", ray=False)])], active=False),
    ])


start = start_part("问答时间", "听一听，选一选")
content = fill("Content", [img(None, "#fdf6e6ff", ray=False)], [
    node("Pic", (-450, 40), (760, 560), [img(None, "#ffffffff", ray=False)]),
    node("Question", (0, 400), (1500, 140), [img(ART + "card", ray=False, sliced=True)], [
        node("Content", (-60, 0), (1260, 120), [text("", 48, "#5b3a1eff", "Left", rich=True)]),
        voice("VoicePos", (680, 0)),
    ]),
    node("T1", (450, 0), (800, 700), [], [
        text_answer("Answer1", (0, 170), (700, 150)),
        text_answer("Answer1_big", (0, 150), (780, 240)),
        text_answer("Answer2", (0, -130), (700, 150)),
        text_answer("Answer2_big", (0, -170), (780, 240)),
    ], active=False),
    node("T2", (450, 0), (800, 700), [], [
        picture_answer("Answer1", (-200, -20)),
        picture_answer("Answer2", (200, -20)),
    ], active=False),
    node("T3", (450, -180), (800, 400), [], [
        picture_answer("Answer1", (-200, -60)),
        picture_answer("Answer2", (200, -60)),
        node("Index", (0, 160), (600, 70), [], [
            node(str(k), (0, 0), (600, 70), [text(f"第{k}题：选出正确的图片", 40, "#8a4b1fff")], active=False)
            for k in (1, 2, 3)]),
    ], active=False),
    node("D_Point", (-450, 40), (760, 560), [], [], active=False),
])
end = end_part()
ex = fill("ExAnswer", [img(None, "#00000099")], [
    node("Card", (0, 0), (1300, 860), [img(ART + "card", ray=False, sliced=True)]),
    node("Title", (0, 360), (1000, 90), [text("听听讲解", 56, "#8a4b1fff")]),
    node("Pic", (0, 20), (900, 560), [img(None, "#ffffffff", ray=False)]),
    voice("VoicePos", (520, 300)),
    button("Next", (0, -340), (300, 110), "tab_on", "下一题", 44, ccolor="#ffffffff"),
], active=False)
zsyx = fill("ZSYX", [img(None, "#fdf6e6ff")], [
    start, content, end, ex,
    *step_buttons(),
])

for name, doc in (("ClassStudy", study), ("ZSYX", zsyx)):
    write_template(OUT, name, doc)
