#!/usr/bin/env python3
"""Draws the class study's pictures into content/course/ui/: the atlas "StudyArt" (buttons,
markers, answer frames, stars). The chapter kinds' icons are the drawn atlas "ChapterIcons"
(tools/art/make_chapter_icons.py).
Plain shapes drawn with the hall's art helpers (make_hall_art.py), no dependencies beyond the
standard library. The chapters' own pictures are ".pic.json" sources drawn by the content build
(docs/content.md).

    python3 tools/art/make_study_art.py content/course
"""
import math
import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
from make_hall_art import Sheet, disc, rounded  # noqa: E402


def star(fill):
    def shade(x, y, w, h):
        u, v = (x - w / 2) / (w / 2), (y - h / 2) / (h / 2)
        a = math.atan2(v, u) + math.pi / 2
        r = math.hypot(u, v)
        k = (a % (2 * math.pi / 5)) / (2 * math.pi / 5)
        edge = 0.45 + 0.5 * abs(k - 0.5) * 2
        return fill if r < edge * 0.95 else None
    return shade


def tick(colour, cross=False):
    base = disc((*colour, 255), (255, 255, 255, 255), 5)

    def shade(x, y, w, h):
        c = base(x, y, w, h)
        if not c:
            return None
        u, v = (x - w / 2) / (w / 2), (y - h / 2) / (h / 2)
        if cross:
            on = min(abs(u - v), abs(u + v)) < 0.14 and abs(u) < 0.5
        else:
            on = (abs(v - (u + 0.15)) < 0.14 and -0.45 < u < -0.05) or \
                 (abs(v + 1.2 * u - 0.1) < 0.16 and -0.1 < u < 0.5)
        return (255, 255, 255, 255) if on else c
    return shade


def arrow(left):
    base = disc((255, 250, 240, 255), (160, 110, 70, 255), 6)

    def shade(x, y, w, h):
        c = base(x, y, w, h)
        if not c:
            return None
        u, v = (x - w / 2) / (w / 2), (y - h / 2) / (h / 2)
        if left:
            u = -u
        return (160, 110, 70, 255) if -0.25 < u < 0.35 and abs(v) < 0.4 * (0.35 - u) / 0.6 + 0.05 else c
    return shade


def speaker(x, y, w, h):
    u, v = (x - w / 2) / (w / 2), (y - h / 2) / (h / 2)
    if -0.7 < u < -0.2 and abs(v) < 0.25 + max(0, u + 0.45) * 1.2:
        return (90, 70, 50, 255)
    r = math.hypot(u + 0.2, v)
    if u > 0 and any(abs(r - k) < 0.07 for k in (0.45, 0.7)):
        return (90, 70, 50, 255)
    return None


def frame(colour, edge=8):
    return rounded((0, 0, 0, 0), (*colour, 255), 0.08, edge)


def atlases(ui):
    art = Sheet(1024, 1024)
    art.place("StudyArt_card", 300, 200, rounded((255, 248, 230, 255), (200, 160, 110, 255), 0.1, 6),
              border=(36, 36, 36, 36))
    art.place("StudyArt_round", 96, 96, disc((255, 250, 240, 255), (160, 110, 70, 255), 6))
    art.place("StudyArt_tab_on", 240, 80, rounded((244, 162, 97, 255), (200, 120, 60, 255), 0.3, 4))
    art.place("StudyArt_answer", 300, 80, rounded((255, 252, 245, 255), (42, 157, 143, 255), 0.3, 5))
    art.place("StudyArt_answer_big", 300, 120, rounded((255, 252, 245, 255), (42, 157, 143, 255), 0.2, 5))
    art.place("StudyArt_frame", 180, 150, frame((200, 160, 110)))
    art.place("StudyArt_frame_right", 180, 150, frame((80, 170, 80), 10))
    art.place("StudyArt_frame_wrong", 180, 150, frame((210, 70, 60), 10))
    art.place("StudyArt_right", 72, 72, tick((80, 170, 80)))
    art.place("StudyArt_wrong", 72, 72, tick((210, 70, 60), True))
    art.place("StudyArt_star", 64, 64, star((250, 200, 60, 255)))
    art.place("StudyArt_badge", 60, 60, disc((200, 90, 60, 255), (255, 230, 200, 255)))
    art.place("StudyArt_progress", 64, 64, disc((70, 150, 220, 255), (255, 255, 255, 255), 6))
    art.place("StudyArt_arrow_left", 96, 96, arrow(True))
    art.place("StudyArt_arrow_right", 96, 96, arrow(False))
    art.place("StudyArt_speaker", 96, 80, speaker)
    art.save(ui, "StudyArt")


def main(root):
    root = Path(root)
    atlases(root / "ui")


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else "content/course")
