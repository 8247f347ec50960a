#!/usr/bin/env python3
"""Pixel probes for the guided-reading run's screenshots (PNG, 8-bit RGB or RGBA).

    probe_png.py red SHOT.png "PROPS LINE"   one character of the text is red, the rest is not
    probe_png.py fold FINAL.png A.png B.png C.png   the page turn's shadow moves to the left
"""
import re
import struct
import sys
import zlib


def read_png(path):
    data = open(path, "rb").read()
    assert data[:8] == b"\x89PNG\r\n\x1a\n", path + " is no PNG"
    pos, idat, width = 8, b"", 0
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            width, height, depth, colour = struct.unpack(">IIBB", body[:10])
            assert depth == 8 and colour in (2, 6), "8-bit RGB(A) expected"
            bpp = 3 if colour == 2 else 4
        elif kind == b"IDAT":
            idat += body
        pos += 12 + length
    raw = zlib.decompress(idat)
    stride = width * bpp
    rows, prev, i = [], bytearray(stride), 0
    for _ in range(height):
        f, line = raw[i], bytearray(raw[i + 1:i + 1 + stride])
        i += 1 + stride
        for x in range(stride):
            a = line[x - bpp] if x >= bpp else 0
            b = prev[x]
            c = prev[x - bpp] if x >= bpp else 0
            if f == 1:
                line[x] = (line[x] + a) & 255
            elif f == 2:
                line[x] = (line[x] + b) & 255
            elif f == 3:
                line[x] = (line[x] + (a + b) // 2) & 255
            elif f == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[x] = (line[x] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        rows.append(line)
        prev = line
    return width, height, bpp, rows


def pixel(img, x, y):
    _, _, bpp, rows = img
    r = rows[y]
    return r[x * bpp], r[x * bpp + 1], r[x * bpp + 2]


def red(shot, props):
    img = read_png(shot)
    w, h = img[0], img[1]
    m = re.search(r"rect=(-?[\d.]+),(-?[\d.]+),([\d.]+),([\d.]+)", props)
    assert m, "no rect in: " + props
    x0, y0, rw, rh = (float(v) for v in m.groups())
    assert "<#ed1c24>" in props, "no character is lit in: " + props
    xs, ys = [], []
    for y in range(max(0, int(y0)), min(h, int(y0 + rh))):
        for x in range(max(0, int(x0)), min(w, int(x0 + rw))):
            r, g, b = pixel(img, x, y)
            if r > 170 and g < 90 and b < 90:
                xs.append(x)
                ys.append(y)
    assert len(xs) > 30, f"only {len(xs)} red pixels over the text"
    bw, bh = max(xs) - min(xs) + 1, max(ys) - min(ys) + 1
    assert bw <= 80 and bh <= 80, f"red spreads over {bw} x {bh} pixels: more than one character"
    print(f"red: {len(xs)} pixels in {bw} x {bh} at ({min(xs)}, {min(ys)})")


def fold(final, *shots):
    ref = read_png(final)
    w, h = ref[0], ref[1]
    centres = []
    for shot in shots:
        img = read_png(shot)
        total = count = 0
        for y in range(0, h, 6):
            for x in range(0, w, 6):
                a, b = sum(pixel(img, x, y)), sum(pixel(ref, x, y))
                if b - a > 45:  # darker than the page at rest: the shadow along the fold
                    total += x
                    count += 1
        assert count > 50, f"{shot}: no shadow of the fold"
        centres.append(total / count)
    print("fold shadow centres:", ", ".join(f"{c:.0f}" for c in centres))
    assert all(a > b + 40 for a, b in zip(centres, centres[1:])), "the fold does not move left"


if __name__ == "__main__":
    {"red": red, "fold": fold}[sys.argv[1]](*sys.argv[2:])
