#!/usr/bin/env python3
"""Writes the picture sources of the drawn atlas "ChapterIcons" into content/course/ui/: one icon
per chapter kind (a coloured disc with a picture of what the chapter does) and its "_Gray" form
(the same icon in grey under a grey veil), which the chapter list shows for a locked chapter.
The content build draws and packs them (docs/content.md, "Drawn atlases").

    python3 tools/art/make_chapter_icons.py content/course/ui
"""
import json
import sys
from pathlib import Path

KINDS = {"QLQS": (200, 90, 60), "RSHZ": (231, 111, 81), "CYJX": (244, 162, 97),
         "ZSYX": (42, 157, 143), "CKCZ": (86, 140, 200), "JYLJ": (120, 110, 200),
         "GYYW": (190, 110, 180), "GSJS": (138, 177, 125), "KTHD": (233, 196, 106)}
PAPER = ["#ffffff", "#f6ead2"]  # paper, lit from above


def hexof(c):
    return "#%02x%02x%02x" % c


def grey(c):
    v = (c[0] * 30 + c[1] * 59 + c[2] * 11) // 100
    v = 150 + (v - 150) // 3
    return (v, v, v)


def scaled(c, k):
    return tuple(max(0, min(255, int(x * k))) for x in c)


def box(area, color, radius=0.0):
    return {"shape": "box", "area": area, "color": color, "radius": radius}


def line(points, color, width):
    return {"shape": "line", "points": points, "color": color, "width": width}


# What each kind's chapter does, drawn on the disc; `ink` is the disc's own colour.
def glyph(kind, ink):
    if kind == "QLQS":  # guided reading in a book
        return [{"shape": "book", "at": [0.5, 0.52], "size": 0.5}]
    if kind == "RSHZ":  # pictures, narration and a short video
        return [box([0.22, 0.3, 0.78, 0.68], PAPER, 0.05),
                {"shape": "polygon", "points": [[0.44, 0.38], [0.44, 0.6], [0.62, 0.49]], "color": ink},
                box([0.4, 0.7, 0.6, 0.75], PAPER, 0.025)]
    if kind == "CYJX":  # a word in character boxes
        return [box([0.27, 0.27, 0.73, 0.73], PAPER, 0.02),
                line([[0.5, 0.29], [0.5, 0.71]], "#e8a898", 0.012),
                line([[0.29, 0.5], [0.71, 0.5]], "#e8a898", 0.012),
                line([[0.27, 0.27], [0.73, 0.27], [0.73, 0.73], [0.27, 0.73], [0.27, 0.27]], "#c8402f", 0.025),
                line([[0.4, 0.38], [0.6, 0.38]], "#3a2a20", 0.035),
                line([[0.36, 0.5], [0.64, 0.5]], "#3a2a20", 0.035),
                line([[0.5, 0.36], [0.5, 0.64]], "#3a2a20", 0.035),
                line([[0.38, 0.63], [0.62, 0.63]], "#3a2a20", 0.035)]
    if kind == "ZSYX":  # spoken questions
        return [{"shape": "ellipse", "area": [0.2, 0.22, 0.8, 0.66], "color": PAPER},
                {"shape": "polygon", "points": [[0.32, 0.58], [0.27, 0.8], [0.46, 0.64]], "color": PAPER},
                line([[0.43, 0.37], [0.45, 0.32], [0.5, 0.3], [0.55, 0.32], [0.57, 0.37], [0.55, 0.41],
                      [0.5, 0.44], [0.5, 0.49]], ink, 0.05),
                {"shape": "ellipse", "area": [0.47, 0.53, 0.53, 0.59], "color": ink}]
    if kind == "CKCZ":  # reading aloud, recorded
        return [box([0.4, 0.22, 0.6, 0.55], PAPER, 0.1),
                line([[0.32, 0.44], [0.34, 0.53], [0.4, 0.6], [0.5, 0.63], [0.6, 0.6], [0.66, 0.53], [0.68, 0.44]], PAPER, 0.035),
                line([[0.5, 0.63], [0.5, 0.73]], PAPER, 0.035),
                line([[0.39, 0.75], [0.61, 0.75]], PAPER, 0.04)]
    if kind == "JYLJ":  # narrated pictures
        return [box([0.22, 0.28, 0.78, 0.72], PAPER, 0.03),
                box([0.26, 0.32, 0.74, 0.68], ["#8cc8f0", "#d8f0fa"]),
                {"shape": "polygon", "points": [[0.26, 0.68], [0.4, 0.47], [0.5, 0.58], [0.59, 0.5], [0.74, 0.68]],
                 "color": ["#7cb86a", "#4e8a44"]},
                {"shape": "sun", "at": [0.63, 0.41], "size": 0.1}]
    if kind == "GYYW":  # verses on a scroll
        return [{"shape": "scroll", "at": [0.5, 0.5], "size": 0.52}]
    if kind == "GSJS":  # the poem explained by an elder
        return [{"shape": "child", "at": [0.5, 0.84], "size": 0.6, "kind": "elder"}]
    if kind == "KTHD":  # a question with pictures to choose from
        return [box([0.18, 0.32, 0.48, 0.68], PAPER, 0.03),
                {"shape": "sun", "at": [0.33, 0.5], "size": 0.13},
                box([0.52, 0.32, 0.82, 0.68], PAPER, 0.03),
                {"shape": "tree", "at": [0.67, 0.65], "size": 0.28, "kind": "round", "seed": 2}]
    raise KeyError(kind)


def icon(kind, colour, locked):
    disc = grey(colour) if locked else colour
    items = [{"shape": "ellipse", "area": [0, 0, 1, 1], "color": hexof(scaled(disc, 0.75))},
             {"shape": "ellipse", "area": [0.05, 0.05, 0.95, 0.95],
              "color": [hexof(scaled(disc, 1.18)), hexof(disc), hexof(scaled(disc, 0.88))]}]
    items += glyph(kind, hexof(disc))
    if locked:
        items.append({"shape": "ellipse", "area": [0.05, 0.05, 0.95, 0.95],
                      "color": ["#b4b4b4", "#8c8c8c"], "opacity": 0.55})
    return {"size": [160, 160], "items": items}


def main(ui):
    ui = Path(ui)
    folder = ui / "ChapterIcons"
    folder.mkdir(exist_ok=True)
    sprites = []
    for kind, colour in KINDS.items():
        for name, locked in ((kind, False), (kind + "_Gray", True)):
            doc = icon(kind, colour, locked)
            lines = ",\n  ".join(json.dumps(i, ensure_ascii=False) for i in doc["items"])
            (folder / f"{name}.pic.json").write_text(
                '{"size": [160, 160], "items": [\n  ' + lines + "\n]}\n")
            sprites.append({"name": name, "picture": f"ChapterIcons/{name}.pic.json"})
    (ui / "ChapterIcons.atlas.json").write_text(json.dumps({"sprites": sprites}, indent=2) + "\n")


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else "content/course/ui")
