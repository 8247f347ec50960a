#!/usr/bin/env python3
"""Writes the templates of the narrated chapter kinds into content/course/ui/: "JYLJ", "KTHD",
"GYYW", "SGJS" and "CYJX". Each has the chapter parts "Start", "Content" and "End", the buttons
"Back", "Forward" and "Return"; under "Content" the step picture "Pic", the explanation "Explain"
(short texts in "Text", long ones in the scroll area "ScrollTxt" with "Viewport/Content/Text",
which scrolls itself), the voice button "VoicePos" (inside "Explain" for GYYW and CYJX) and the
fox "Huli". CYJX adds the word layouts under "Words". Sprites come from the atlases "StudyArt" and
"NarrArt" (make_study_art.py, make_narrated_art.py).

Other narrated kinds build on the same pieces: `explain_area`, `huli`, `chapter_panel` (and the
element helpers of template_nodes.py).

    python3 tools/art/make_narrated_templates.py content/course/ui
"""
import sys
from functools import partial

import template_nodes
from template_nodes import (INK, STUDY_ART as ART, end_part, fill, img, node, start_part,
                            step_buttons, voice, write_template)

NARR = "NarrArt:"

# The explanations are long, marked-up texts with room between their lines.
STYLE = {"rich": True, "line_spacing": 1.25}
text = partial(template_nodes.text, **STYLE)


def explain_area(pos, size, voice_inside=False, font=44):
    """The explanation card: "Text" for short texts, "ScrollTxt" (a scroll area that scrolls
    itself) for long ones; with `voice_inside`, the voice button in its top right corner."""
    w, h = size
    inner = (w - 80, h - 80)
    scroll = node("ScrollTxt", (0, 0), inner, [
        {"type": "ScrollArea", "content": "Viewport/Content", "viewport": "Viewport",
         "horizontal": False, "vertical": True},
        {"type": "ScrollRectAutoScroll"},
    ], [
        node("Viewport", (0, 0), (0, 0), [img(None, "#ffffff01"), {"type": "Mask", "showGraphic": False}], [
            node("Content", (0, 0), (0, 100), [
                {"type": "VerticalLayoutGroup", "controlChildHeight": True, "forceExpandHeight": False},
                {"type": "ContentSizeFitter", "verticalFit": "PreferredSize"},
            ], [node("Text", (0, 0), (inner[0], 100), [text("", font, INK, "Justified", "Top")])],
                amin=(0, 1), amax=(1, 1), pivot=(0.5, 1)),
        ], amin=(0, 0), amax=(1, 1)),
    ], active=False)
    children = [node("Text", (0, 0), inner, [text("", font, INK, "Left")]), scroll]
    if voice_inside:
        children.append(voice("VoicePos", (w / 2 - 40, h / 2 - 20)))
    return node("Explain", pos, size, [img(ART + "card", ray=False)], children)


def huli(pos=(-840, -400)):
    return node("Huli", pos, (320, 260), [{"type": "SkeletonGraphic", "skeleton": "Huli",
                                           "animation": "idle", "loop": True,
                                           "raycastTarget": False}])


def picture(pos, size):
    return node("Pic", pos, size, [img(None, "#ffffffff", ray=False)])


def chapter_panel(name, title, sub, content_children, colour="#fbe7c6ff"):
    start = start_part(title, sub, colour, 1400, **STYLE)
    content = fill("Content", [img(None, "#fdf6e6ff", ray=False)], content_children)
    end = end_part(colour=colour, **STYLE)
    return fill(name, [img(None, "#fdf6e6ff")], [
        start, content, end,
        *step_buttons(**STYLE),
    ])


def pictures_with_explanation(voice_inside):
    """The plain layout: the picture on the left, the explanation on the right."""
    kids = [picture((-330, 50), (880, 660)),
            explain_area((470, 90), (600, 560), voice_inside)]
    if not voice_inside:
        kids.append(voice("VoicePos", (470, -280)))
    kids.append(huli())
    return kids


def boxes(name, count, pos, size=130, gap=12, active=False):
    step = size + gap
    x0 = -step * (count - 1) / 2
    return node(name, pos, (step * count, size), [], [
        node(f"Box_{i + 1}", (x0 + i * step, 0), (size, size), [img(NARR + "box", ray=False)], [
            fill("Text", [text("", int(size * 0.62), "#3a2a1aff")])])
        for i in range(count)], active=active)


def word_layout():
    """The word in boxes: up to 4, 5, 6 or 7 boxes in a row, or two rows of five."""
    return fill("Words", [], [
        boxes("Word_4", 4, (-400, 36), 150, 16),
        boxes("Word_5", 5, (-400, 36), 140, 12),
        boxes("Word_6", 6, (-400, 36), 124, 10),
        boxes("Word_7", 7, (-400, 36), 100, 8),
        node("MultiWords", (-400, -10), (760, 290), [], [
            boxes("Word_5_1", 5, (0, 72), 130, 12, True),
            boxes("Word_5_2", 5, (0, -72), 130, 12, True),
        ], active=False),
    ])


KINDS = {
    "JYLJ": ("看图听讲", "看一看，听一听", pictures_with_explanation(False)),
    "KTHD": ("看图回答", "看一看，想一想", pictures_with_explanation(False)),
    "GYYW": ("古韵悠悠", "听一听，读一读", pictures_with_explanation(True)),
    "SGJS": ("诗歌解说", "听一听，懂一懂", pictures_with_explanation(False)),
    "CYJX": ("词语解析", "认一认，学一学", [
        picture((-400, 320), (640, 350)),
        word_layout(),
        explain_area((332, -27), (660, 560), True),
        huli((-820, -390)),
    ]),
}


def main(out):
    for name, (title, sub, kids) in KINDS.items():
        doc = chapter_panel(name, title, sub, kids)
        write_template(out, name, doc)


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else "content/course/ui")
