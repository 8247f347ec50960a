#!/usr/bin/env python3
"""Draws the reading hall's pictures into content/course/hall/: the atlas "HallArt" (item card,
status markers, progress bar, navigation, system buttons, settings tabs and sliders; the
class-type buttons are the drawn atlas "HallTypes", picture sources in hall/HallTypes/). Plain shapes, no dependencies beyond the standard library. The hall's music "bgm1.ogg"
beside it was made with sox (a plucked pentatonic phrase).

    python3 tools/art/make_hall_art.py content/course/hall
"""
import json
import math
import struct
import sys
import zlib
from pathlib import Path


def png(width, height, pixels):
    raw = b"".join(b"\0" + bytes(pixels[y * width * 4:(y + 1) * width * 4]) for y in range(height))

    def chunk(kind, data):
        return (struct.pack(">I", len(data)) + kind + data +
                struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF))

    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


class Sheet:
    def __init__(self, width, height):
        self.w, self.h = width, height
        self.px = bytearray(width * height * 4)
        self.sprites = []
        self.x = self.y = self.row = 0

    def place(self, name, w, h, shade, border=None):
        if self.x + w > self.w:
            self.x, self.y, self.row = 0, self.y + self.row + 2, 0
        x0, y0 = self.x, self.y
        assert y0 + h <= self.h, name
        for y in range(h):
            for x in range(w):
                c = shade(x, y, w, h)
                if c:
                    i = ((y0 + y) * self.w + x0 + x) * 4
                    self.px[i:i + 4] = bytes(c)
        sprite = {"name": name, "rect": [x0, y0, w, h]}
        if border:
            sprite["border"] = list(border)
        self.sprites.append(sprite)
        self.x += w + 2
        self.row = max(self.row, h)

    def save(self, folder, name):
        (folder / f"{name}.png").write_bytes(png(self.w, self.h, self.px))
        doc = {"image": f"{name}.png", "sprites": self.sprites}
        (folder / f"{name}.atlas.json").write_text(json.dumps(doc, indent=2) + "\n")


def rounded(fill, border=None, radius=0.25, edge=4):
    """A rounded rectangle with an optional border, antialiased: edge pixels get the share of
    the shape (and of the border) that covers them."""
    def shade(x, y, w, h):
        r = radius * min(w, h)
        # Signed distance from the pixel's centre to the outline (negative inside).
        px, py = x + 0.5, y + 0.5
        qx = max(r - px, 0, px - (w - r))
        qy = max(r - py, 0, py - (h - r))
        if qx > 0 and qy > 0:
            d = math.hypot(qx, qy) - r
        else:
            d = max(qx, qy) - r if r > 0 else max(qx, qy)
            d = max(d, -min(px, py, w - px, h - py))
        cover = min(1.0, max(0.0, 0.5 - d))
        if cover <= 0:
            return None
        c = fill
        if border:
            t = min(1.0, max(0.0, d + edge + 0.5))
            c = tuple(round(f + (b - f) * t) for f, b in zip(fill, border))
        return (c[0], c[1], c[2], round(c[3] * cover))
    return shade


def disc(fill, border=None, edge=4):
    return rounded(fill, border, 0.5, edge)


def lock(x, y, w, h):
    if y < h * 0.45:
        cx, cy, r = w / 2, h * 0.45, w * 0.28
        d = math.hypot(x - cx, y - cy)
        return (90, 90, 100, 255) if r - 6 < d < r and y < cy else None
    return rounded((120, 120, 135, 255), (80, 80, 90, 255), 0.15)(x, y - int(h * 0.45), w, h - int(h * 0.45))


def wait(x, y, w, h):
    c = disc((70, 150, 220, 255), (40, 100, 170, 255))(x, y, w, h)
    if not c:
        return None
    ax = abs(x - w / 2)
    arrow = (ax < 5 and h * 0.2 < y < h * 0.6) or (h * 0.5 < y < h * 0.75 and ax < (h * 0.75 - y))
    return (255, 255, 255, 255) if arrow else c


def spark(x, y, w, h):
    d = abs(x - w / 2) / (w / 2) + abs(y - h / 2) / (h / 2)
    return (255, 230, 90, 255) if d < 1 else None


def main(folder):
    folder = Path(folder)
    art = Sheet(1024, 512)
    # Drawn with 9-slice borders: panels stretch it, its corners keep their size.
    art.place("HallArt_card", 360, 260, rounded((255, 248, 230, 255), (200, 160, 110, 255), 0.1, 6),
              border=(40, 40, 40, 40))
    art.place("HallArt_lock", 64, 64, lock)
    art.place("HallArt_wait", 64, 64, wait)
    art.place("HallArt_barbg", 200, 24, rounded((230, 220, 200, 255), (180, 160, 130, 255), 0.5, 3))
    art.place("HallArt_barfill", 200, 24, rounded((120, 190, 90, 255), None, 0.5))
    art.place("HallArt_select", 48, 48, disc((90, 180, 90, 255), (255, 255, 255, 255)))
    art.place("HallArt_spark", 48, 48, spark)
    art.place("HallArt_indexbg", 64, 64, disc((200, 90, 60, 255), (255, 230, 200, 255)))
    art.place("HallArt_round", 96, 96, disc((255, 250, 240, 255), (160, 110, 70, 255), 6))
    art.place("HallArt_navbg", 240, 160, rounded((255, 250, 240, 240), (160, 110, 70, 255), 0.12, 5))
    art.place("HallArt_tab_on", 240, 80, rounded((244, 162, 97, 255), (200, 120, 60, 255), 0.3, 4))
    art.place("HallArt_tab_off", 240, 80, rounded((225, 215, 200, 255), (170, 160, 150, 255), 0.3, 4))
    art.place("HallArt_groove", 400, 20, rounded((225, 215, 200, 255), None, 0.5))
    art.place("HallArt_fill", 400, 20, rounded((244, 162, 97, 255), None, 0.5))
    art.place("HallArt_knob", 48, 48, disc((255, 255, 255, 255), (200, 120, 60, 255), 5))
    art.save(folder, "HallArt")

if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else "content/course/hall")
