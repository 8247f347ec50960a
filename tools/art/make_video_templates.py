#!/usr/bin/env python3
"""Writes the panels of the two video kinds into content/course/ui/: "RSHZ" (a picture with its
narration, the video the child starts with "Play", a second picture) and "CYJXPlus" (a picture,
the video that plays instead of narration, and the explanation beside it, which scrolls when long,
with the voice button that replays the video inside it). Both are chapter panels like the
narrated kinds' ("Start", "Content", "End" with "Stars" and "Text"; "Back", "Forward",
"Return"), built from the pieces of make_narrated_templates.py; the video display "Video" sits
over the picture, hidden at start.

    python3 tools/art/make_video_templates.py content/course/ui
"""
import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
from make_narrated_templates import chapter_panel, explain_area, huli, picture, text  # noqa: E402
from template_nodes import BTN, STUDY_ART as ART, img, node, write_template  # noqa: E402


def video(pos, size):
    # The video keeps its aspect inside the frame.
    return node("Video", pos, size, [{"type": "VideoDisplay", "color": "#ffffffff",
                                      "raycastTarget": False}], active=False)


def frame(pos, size):
    return node("Frame", pos, size, [img(ART + "card", ray=False)])


rshz = chapter_panel("RSHZ", "看一看", "听故事，看视频", [
    frame((0, 20), (1400, 840)),
    picture((0, 20), (1320, 760)),
    video((0, 20), (1320, 760)),
    node("Play", (0, 20), (300, 300), [img(ART + "round"), BTN], [
        node("Triangle", (12, 0), (150, 150), [img(ART + "arrow_right", ray=False)]),
        node("Label", (0, -190), (400, 80), [text("点一点，看视频", 44, "#8a4b1fff")]),
    ], active=False),
])

cyjxplus = chapter_panel("CYJXPlus", "看视频", "看一看，学一学", [
    frame((-360, 60), (1040, 740)),
    picture((-360, 60), (980, 680)),
    video((-360, 60), (980, 680)),
    explain_area((560, 60), (620, 740), voice_inside=True),
    huli(),
])


def main(out):
    for name, doc in (("RSHZ", rshz), ("CYJXPlus", cyjxplus)):
        write_template(out, name, doc)


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else "content/course/ui")
