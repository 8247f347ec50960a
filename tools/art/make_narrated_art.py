#!/usr/bin/env python3
"""Draws the narrated chapter kinds' pictures into content/course/ui/: the atlas "NarrArt" with
the character box (a red square with the dashed cross of a writing grid) and the parts of the
fox "Huli" that sits beside the explanation, and the fox's skeleton "Huli" (a gently swaying
tail, a nodding head and blinking eyes, on a loop "idle"). Plain shapes drawn with the hall's art
helpers (make_hall_art.py), no dependencies beyond the standard library.

    python3 tools/art/make_narrated_art.py content/course/ui
"""
import json
import math
import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
from make_hall_art import Sheet  # noqa: E402

FUR, FUR_DARK, CREAM, INK = (236, 130, 50, 255), (190, 95, 35, 255), (255, 244, 228, 255), (60, 40, 30, 255)


def ellipse(fill, border=None, edge=4):
    def shade(x, y, w, h):
        u, v = (x + 0.5 - w / 2) / (w / 2), (y + 0.5 - h / 2) / (h / 2)
        d = math.hypot(u, v)
        if d > 1:
            return None
        if border and d > 1 - edge / (min(w, h) / 2):
            return border
        return fill
    return shade


def box(x, y, w, h):
    """A writing-grid box: cream inside, a red frame, a dashed cross through the middle."""
    edge = 6
    if min(x, y, w - 1 - x, h - 1 - y) < edge:
        return (200, 60, 50, 255)
    cx, cy = w / 2, h / 2
    on_cross = abs(x - cx) < 1.5 or abs(y - cy) < 1.5
    dash = ((x + y) // 8) % 2 == 0
    if on_cross and dash:
        return (225, 130, 120, 255)
    return (255, 252, 240, 255)


def head(x, y, w, h):
    u, v = (x + 0.5 - w / 2) / (w / 2), (y + 0.5 - h / 2) / (h / 2)
    # A rounded face narrowing to the chin, cream cheeks and a dark nose.
    if math.hypot(u, v * 1.1) > 1 and not (v > 0 and abs(u) < 1 - v * 0.6 and v < 1):
        return None
    if math.hypot(u, v - 0.95) < 0.14:
        return INK
    if v > 0.15 and abs(u) < 0.85 - (v - 0.15) * 0.5:
        return CREAM
    return FUR


def ear(x, y, w, h):
    u, v = (x + 0.5) / w, (y + 0.5) / h  # 0..1, v downwards
    half = 0.5 * v
    if abs(u - 0.5) > half:
        return None
    return INK if v < 0.3 else (FUR if abs(u - 0.5) > half * 0.5 else FUR_DARK)


def tail(x, y, w, h):
    u, v = (x + 0.5) / w, (y + 0.5 - h / 2) / (h / 2)
    # Thick in the middle, a pointed cream tip on the right.
    width = math.sin(math.pi * min(max(u, 0), 1)) ** 0.7
    if abs(v) > width:
        return None
    return CREAM if u > 0.78 else FUR


def eye(x, y, w, h):
    c = ellipse(INK)(x, y, w, h)
    if c and math.hypot(x - w * 0.35, y - h * 0.3) < w * 0.18:
        return (255, 255, 255, 255)
    return c


def atlas(ui):
    art = Sheet(512, 256)
    art.place("box", 140, 140, box)
    art.place("huli_body", 170, 120, ellipse(FUR, FUR_DARK, 4))
    art.place("huli_head", 120, 110, head)
    art.place("huli_ear", 44, 56, ear)
    art.place("huli_tail", 170, 80, tail)
    art.place("huli_eye", 18, 18, eye)
    art.place("huli_belly", 90, 70, ellipse(CREAM))
    art.save(ui, "NarrArt")


def key(time, **values):
    k = {"time": time}
    k.update(values)
    k["curve"] = [0.4, 0, 0.6, 1]
    return k


def skeleton(ui):
    att = lambda sprite, w, h, **extra: dict({"sprite": "NarrArt:" + sprite, "width": w, "height": h}, **extra)
    doc = {
        "skeleton": {"width": 320, "height": 260},
        "bones": [
            {"name": "root"},
            {"name": "tail", "parent": "root", "x": 70, "y": -20},
            {"name": "body", "parent": "root", "y": -30},
            {"name": "head", "parent": "body", "x": -40, "y": 80},
            {"name": "ear_l", "parent": "head", "x": -34, "y": 52, "rotation": 14},
            {"name": "ear_r", "parent": "head", "x": 30, "y": 54, "rotation": -14},
            {"name": "eye_l", "parent": "head", "x": -22, "y": 8},
            {"name": "eye_r", "parent": "head", "x": 20, "y": 8},
        ],
        "slots": [
            {"name": s, "bone": b, "attachment": a} for s, b, a in (
                ("tail", "tail", "tail"), ("body", "body", "body"), ("belly", "body", "belly"),
                ("ear_l", "ear_l", "ear"), ("ear_r", "ear_r", "ear"), ("head", "head", "head"),
                ("eye_l", "eye_l", "eye"), ("eye_r", "eye_r", "eye"))
        ],
        "skins": {"default": {
            "tail": {"tail": att("huli_tail", 170, 80, x=70, rotation=25)},
            "body": {"body": att("huli_body", 170, 120)},
            "belly": {"belly": att("huli_belly", 90, 70, x=-30, y=-10)},
            "ear_l": {"ear": att("huli_ear", 44, 56)},
            "ear_r": {"ear": att("huli_ear", 44, 56)},
            "head": {"head": att("huli_head", 120, 110)},
            "eye_l": {"eye": att("huli_eye", 18, 18)},
            "eye_r": {"eye": att("huli_eye", 18, 18)},
        }},
        "animations": {"idle": {"bones": {
            "tail": {"rotate": [key(0, angle=-8), key(1.2, angle=14), key(2.4, angle=-8)]},
            "head": {"rotate": [key(0, angle=-4), key(0.8, angle=5), key(1.6, angle=-2), key(2.4, angle=-4)]},
            "body": {"translate": [key(0, x=0, y=0), key(1.2, x=0, y=4), key(2.4, x=0, y=0)]},
            "ear_r": {"rotate": [key(0, angle=-14), key(1.8, angle=-14), key(2.0, angle=-26), key(2.4, angle=-14)]},
            "eye_l": {"scale": [key(0, x=1, y=1), key(1.9, x=1, y=1), key(2.0, x=1, y=0.1), key(2.1, x=1, y=1)]},
            "eye_r": {"scale": [key(0, x=1, y=1), key(1.9, x=1, y=1), key(2.0, x=1, y=0.1), key(2.1, x=1, y=1)]},
        }}},
    }
    (ui / "Huli.skel.json").write_text(json.dumps(doc, indent=1) + "\n")


def main(ui):
    ui = Path(ui)
    atlas(ui)
    skeleton(ui)


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else "content/course/ui")
