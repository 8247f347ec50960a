#!/usr/bin/env python3
"""Writes the read-aloud kind's panel template "CKCZ" into content/course/ui/: the start, content
and end parts; under "Content" the step picture, the video display with its two buttons, the
title, the two text boxes, the replay, record and stop controls and the recording's voice button;
the back, forward and return buttons. Sprites come from the atlas "StudyArt"
(tools/art/make_study_art.py).

    python3 tools/art/make_ckcz_templates.py content/course/ui
"""
import sys

from template_nodes import (BTN, STUDY_ART as ART, button, end_part, fill, img, node, start_part,
                            step_buttons, text, write_template)

OUT = sys.argv[1] if len(sys.argv) > 1 else "content/course/ui"

PIC = ((-450, -20), (800, 600))
start = start_part("朗读时间", "听一听，读一读，录一录")
content = fill("Content", [img(None, "#fdf6e6ff", ray=False)], [
    node("TitleBar", (0, 430), (700, 120), [img(ART + "card", ray=False)]),
    node("TitleName", (0, 430), (660, 110), [text("", 60, "#8a4b1fff", rich=True)]),
    node("Frame", PIC[0], (PIC[1][0] + 30, PIC[1][1] + 30), [img(ART + "card", ray=False)]),
    node("Pic", *PIC, [img(None, "#ffffffff", ray=False)]),
    node("Video", *PIC, [{"type": "VideoDisplay", "color": "#ffffff00", "raycastTarget": False}],
         active=False),
    button("PlayVideo", PIC[0], (200, 200), "round", "播放", 44, active=False),
    button("PlayAgain", (PIC[0][0], PIC[0][1] - 360), (300, 100), "tab_on", "再看一遍", 40,
           ccolor="#ffffffff", active=False),
    node("TextCard", (450, 60), (860, 640), [img(ART + "card", ray=False)]),
    node("Question1", (450, 60), (780, 580), [text("", 52, "#5b3a1eff", "Center", rich=True)],
         active=False),
    node("Question4", (450, 60), (780, 580), [text("", 96, "#8a4b1fff", "Center", rich=True)],
         active=False),
    button("QuesBtn", (150, -370), (150, 150), "speaker", "", active=False),
    button("Record", (450, -370), (200, 200), "round", "录音", 48, active=False),
    node("Stop", (450, -370), (220, 200), [{"type": "SkeletonGraphic", "skeleton": "voice_button",
                                            "animation": "play", "loop": True,
                                            "raycastTarget": True}], [
        node("Label", (0, -125), (300, 60), [text("点我停止录音", 36, "#c0392bff")])], active=False),
    node("PlayRecord", (750, -370), (150, 130), [], [
        node("VoiceBtn", (0, 0), (130, 110), [img(ART + "speaker"), BTN]),
        node("VoiceAni", (0, 0), (150, 130), [{"type": "SkeletonGraphic", "skeleton": "voice_button",
                                               "animation": "stop", "loop": True}]),
        node("Label", (0, -95), (300, 60), [text("听我的录音", 32, "#5b3a1eff")]),
    ], active=False),
])
end = end_part("读得真好！")
ckcz = fill("CKCZ", [img(None, "#fdf6e6ff")], [
    start, content, end,
    *step_buttons(),
])

write_template(OUT, "CKCZ", ckcz)
