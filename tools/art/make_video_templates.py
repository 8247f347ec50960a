#!/usr/bin/env python3
"""Writes the panels of the two video kinds into content/course/ui/: "RSHZ" (a picture with its
narration, the video the child starts with "Play", a second picture) and "CYJXPlus" (a picture, a
video instead of narration, an explanation that scrolls when long). Both have the chapter parts
("Start", "Content", "End" with "Stars" and "Text") and the back, forward and return buttons.
Sprites come from the atlas "StudyArt" (tools/art/make_study_art.py).

    python3 tools/art/make_video_templates.py content/course/ui
"""
import json
import sys

OUT = sys.argv[1] if len(sys.argv) > 1 else "content/course/ui"
ART = "StudyArt:StudyArt_"


def node(name, pos=(0, 0), size=(0, 0), comps=(), children=(), active=True, amin=None, amax=None):
    r = {"pos": list(pos), "size": list(size)}
    if amin is not None:
        r["anchorMin"] = list(amin)
        r["anchorMax"] = list(amax)
    n = {"name": name}
    if not active:
        n["active"] = False
    n["rect"] = r
    if comps:
        n["components"] = list(comps)
    if children:
        n["children"] = list(children)
    return n


def fill(name, comps=(), children=(), active=True):
    return node(name, (0, 0), (0, 0), comps, children, active, (0, 0), (1, 1))


def img(sprite=None, color=None, ray=True):
    c = {"type": "Image"}
    if sprite:
        c["sprite"] = sprite
    if color:
        c["color"] = color
    if not ray:
        c["raycastTarget"] = False
    return c


def text(t, size=40, color="#5b3a1eff", align="Center", rich=False):
    c = {"type": "Text", "text": t, "fontSize": size, "alignment": align,
         "verticalAlignment": "Middle", "color": color, "raycastTarget": False, "wrap": True}
    if rich:
        c["richText"] = True
    return c


BTN = {"type": "Button"}


def button(name, pos, size, sprite, caption, csize=32, amin=None, amax=None, ccolor="#8a4b1fff"):
    return node(name, pos, size, [img(ART + sprite), BTN],
                [fill("Label", [text(caption, csize, ccolor)])], amin=amin, amax=amax)


def voice(name="VoicePos", pos=(0, 0)):
    return node(name, pos, (110, 90), [], [
        node("VoiceBtn", (0, 0), (96, 80), [img(ART + "speaker"), BTN]),
        node("VoiceAni", (0, 0), (110, 90), [{"type": "SkeletonGraphic", "skeleton": "voice_button",
                                              "animation": "stop", "loop": True}]),
    ])


def video(pos, size):
    # The video keeps its aspect inside the frame; the frame shows around it.
    return node("Video", pos, size, [{"type": "VideoDisplay", "color": "#ffffffff",
                                      "raycastTarget": False}], active=False)


def start(title, sub):
    return fill("Start", [img(None, "#fbe7c6ff", ray=False)], [
        node("Title", (0, 80), (1200, 200), [text(title, 120, "#8a4b1fff")]),
        node("Sub", (0, -80), (1200, 100), [text(sub, 52, "#5b3a1eff")]),
    ])


def end():
    return fill("End", [img(None, "#fbe7c6ff", ray=False)], [
        node("Title", (0, 330), (1200, 140), [text("真棒！", 96, "#8a4b1fff")]),
        node("Stars", (0, 40), (700, 320), [{"type": "SkeletonGraphic", "skeleton": "end_stars",
                                             "animation": "star3", "loop": False}]),
        node("Text", (0, -260), (900, 90), [text("3秒后进入下一节", 52, "#5b3a1eff", rich=True)]),
    ])


def panel(name, parts):
    return fill(name, [img(None, "#fdf6e6ff")], parts + [
        button("Back", (100, 0), (120, 120), "arrow_left", "", amin=(0, 0.5), amax=(0, 0.5)),
        button("Forward", (-100, 0), (120, 120), "arrow_right", "", amin=(1, 0.5), amax=(1, 0.5)),
        button("Return", (90, -80), (120, 120), "round", "返回", amin=(0, 1), amax=(0, 1)),
    ])


# ---- kind 2: picture A, the video, picture B
rshz = panel("RSHZ", [
    start("看一看", "听故事，看视频"),
    fill("Content", [img(None, "#fdf6e6ff", ray=False)], [
        node("Frame", (0, 20), (1400, 840), [img(ART + "card", ray=False)]),
        node("Pic", (0, 20), (1320, 760), [img(None, "#ffffffff", ray=False)]),
        video((0, 20), (1320, 760)),
        node("Play", (0, 20), (300, 300), [img(ART + "round"), BTN], [
            node("Triangle", (12, 0), (150, 150), [img(ART + "arrow_right", ray=False)]),
            node("Label", (0, -190), (400, 80), [text("点一点，看视频", 44, "#8a4b1fff")]),
        ], active=False),
    ]),
    end(),
])

# ---- kind 6: a picture, the video instead of narration, the explanation beside them
explain = node("Explain", (470, -20), (760, 760), [img(ART + "card", ray=False)], [
    node("Text", (0, 0), (660, 640), [text("", 44, "#5b3a1eff", "Left", rich=True)]),
    node("ScrollTxt", (0, 0), (660, 640), [{"type": "ScrollRect", "vertical": True,
                                            "horizontal": False},
                                           {"type": "ScrollRectAutoScroll"}], [
        node("Viewport", (0, 0), (0, 0), [img(None, "#ffffffff"), {"type": "Mask",
                                                                   "showGraphic": False}], [
            node("Content", (0, 0), (660, 0), [{"type": "VerticalLayoutGroup"},
                                               {"type": "ContentSizeFitter", "vertical": "PreferredSize"}], [
                node("Text", (0, 0), (660, 0), [text("", 44, "#5b3a1eff", "Left", rich=True)]),
            ], amin=(0, 1), amax=(1, 1)),
        ], amin=(0, 0), amax=(1, 1)),
    ], active=False),
    voice("VoicePos", (300, 330)),
])
cyjxplus = panel("CYJXPlus", [
    start("看一看", "看视频，学一学"),
    fill("Content", [img(None, "#fdf6e6ff", ray=False)], [
        node("Frame", (-380, 20), (1000, 700), [img(ART + "card", ray=False)]),
        node("Pic", (-380, 20), (940, 640), [img(None, "#ffffffff", ray=False)]),
        video((-380, 20), (940, 640)),
        explain,
        node("Huli", (-780, -380), (260, 260), [{"type": "SkeletonGraphic", "skeleton": "duck",
                                                 "animation": "idle", "loop": True}]),
    ]),
    end(),
])

if __name__ == "__main__":
    for name, doc in (("RSHZ", rshz), ("CYJXPlus", cyjxplus)):
        if name == "CYJXPlus" and "--with-plus" not in sys.argv:
            continue
        with open(f"{OUT}/{name}.template.json", "w") as f:
            json.dump(doc, f, ensure_ascii=False, indent=1)
            f.write("\n")
