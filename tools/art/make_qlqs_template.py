#!/usr/bin/env python3
"""Writes the guided-reading chapter's panel template "QLQC" into content/course/ui/: the start
part, the cover (picture, title, description), the page ("Content": title, page number, picture,
the short text "SingleText" and the auto-scrolling "ScrollTxt", the replay area "TextClick", the
extra voices "VoiceArea/VoicePos" and "VoiceArea/MultiVoices", the word with its meaning "Words"
and its backdrop "WordBlack"), the end part, "HandPoint" and the back, forward and return
buttons. Sprites come from the class study's atlas "StudyArt".

    python3 tools/art/make_qlqs_template.py content/course/ui
"""
import sys
from functools import partial

import template_nodes
from template_nodes import (BTN, STUDY_ART as ART, end_part, fill, img, node, start_part,
                            step_buttons, voice, write_template)

OUT = sys.argv[1] if len(sys.argv) > 1 else "content/course/ui"

# Every text of the page may carry markup.
STYLE = {"rich": True}
text = partial(template_nodes.text, **STYLE)
button = partial(template_nodes.button, **STYLE)

TEXT_POS, TEXT_SIZE = (420, -40), (900, 560)

start = start_part("诗文诵读", "听一听，读一读", **STYLE)
cover = fill("Cover", [img(None, "#fbe7c6ff", ray=False)], [
    node("Icon", (-420, 0), (560, 560), [img(None, "#ffffffff", ray=False)]),
    node("Title", (360, 120), (900, 140), [text("《》", 88, "#8a4b1fff")]),
    node("CharCount", (360, -60), (900, 200), [text("", 44, "#5b3a1eff")]),
])
scroll = node("ScrollTxt", TEXT_POS, TEXT_SIZE, [
    img(None, "#ffffff00"),
    {"type": "Mask", "showGraphic": False},
    {"type": "ScrollArea", "content": "Viewport/Content", "viewport": "Viewport",
     "movement": "Clamped", "inertia": False},
    {"type": "ScrollRectAutoScroll"},
], [
    fill("Viewport", [], [
        node("Content", (0, 0), (0, 0), [
            {"type": "VerticalLayoutGroup", "childAlignment": "UpperCenter",
             "controlChildWidth": True, "controlChildHeight": True,
             "forceExpandWidth": True, "forceExpandHeight": False},
            {"type": "ContentSizeFitter", "verticalFit": "PreferredSize"},
        ], [node("Text", (0, 0), (0, 0), [text("", 56, "#3b2410ff", "Left", "Top")])],
             amin=(0, 1), amax=(1, 1), pivot=(0.5, 1)),
    ]),
], active=False)
words = node("Words", (420, -330), (900, 140), [], [
    node("BottomWord", (0, 0), (900, 140), [], [
        node("Image", (-120, 0), (460, 110), [img(ART + "card", ray=False)], [
            fill("Text", [text("", 56, "#8a4b1fff")])]),
        button("Wbtn", (260, 0), (200, 100), "tab_on", "释义", 40, ccolor="#ffffffff"),
    ]),
    node("Word", (0, 460), (900, 260), [], [
        node(str(k), (-330 + k * 220, 0), (200, 200), [img(ART + "card", ray=False)], [
            fill("Text", [text("", 120, "#ed1c24ff")])], active=False) for k in range(4)
    ], active=False),
], active=False)
content = fill("Content", [img(None, "#fdf6e6ff", ray=False)], [
    node("Title", (0, 440), (1400, 110), [text("", 64, "#8a4b1fff")]),
    node("Index", (-140, -60), (220, 70), [text("", 40, "#8a4b1fff")], amin=(1, 1), amax=(1, 1)),
    node("Pic", (-480, -20), (700, 620), [img(None, "#ffffffff", ray=False)]),
    node("SingleText", TEXT_POS, TEXT_SIZE, [text("", 56, "#3b2410ff", "Justified")]),
    scroll,
    node("TextClick", TEXT_POS, TEXT_SIZE, [img(None, "#ffffff00"), BTN]),
    node("WordBlack", (0, 0), (0, 0), [img(None, "#00000099")], active=False,
         amin=(0, 0), amax=(1, 1)),
    words,
    node("VoiceArea", (420, 0), (900, 900), [], [
        voice("VoicePos", (0, 210), active=False),
        node("MultiVoices", (0, -380), (900, 100), [], [
            voice(str(k), (-240 + k * 240, 0)) for k in range(3)], active=False),
    ]),
])
end = end_part(**STYLE)
qlqc = fill("QLQC", [img(None, "#fdf6e6ff")], [
    start, cover, content, end,
    node("HandPoint", (420, -40), (10, 10)),
    *step_buttons(**STYLE),
])

write_template(OUT, "QLQC", qlqc)
