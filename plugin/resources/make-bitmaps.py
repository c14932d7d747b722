#!/usr/bin/env python3
"""Draws the splash screen and about box pictures once; the .bmp files are committed.

24 bits per pixel, uncompressed, bottom-up rows padded to 4 bytes: what the host expects of a
bitmap resource. Shapes are drawn on a 48-unit canvas and sampled 4 x 4 times per pixel.
"""
import struct

def lerp(a, b, t):
    return tuple(round(x + (y - x) * t) for x, y in zip(a, b))

def inside_round_rect(x, y, x0, y0, x1, y1, r):
    if not (x0 <= x <= x1 and y0 <= y <= y1):
        return False
    cx = min(max(x, x0 + r), x1 - r)
    cy = min(max(y, y0 + r), y1 - r)
    return (x - cx) ** 2 + (y - cy) ** 2 <= r * r

# Log lines in category colours, as the log window paints its rows.
LINES = [((0x80, 0x00, 0x00), 30), ((0x00, 0x80, 0x00), 24), ((0xC0, 0x60, 0x00), 28),
         ((0x80, 0x00, 0x80), 20), ((0x00, 0x60, 0xA0), 26)]

def colour(x, y):
    c = lerp((0x2F, 0x5F, 0xA8), (0x14, 0x28, 0x50), (x + y) / 96)  # background
    if inside_round_rect(x, y, 8.5, 8, 33.5, 42, 2.5):               # shadow of the page
        c = lerp(c, (0, 0, 0), 0.35)
    if inside_round_rect(x, y, 7, 6, 32, 40, 2.5):                   # the log page
        c = (0xF8, 0xF8, 0xF4)
        for i, (lc, length) in enumerate(LINES):
            ly = 12 + i * 5.5
            if ly <= y <= ly + 2.6 and 11 <= x <= 11 + length * 0.62:
                c = lc
    bx, by = 35.5, 13.5                                               # notification badge
    d = (x - bx) ** 2 + (y - by) ** 2
    if d <= 10.5 ** 2:
        c = (0xFF, 0xFF, 0xFF)
    if d <= 9 ** 2:
        c = (0xF0, 0x8C, 0x00)
        if (34 <= x <= 37 and 7.5 <= y <= 15.5) or (x - bx) ** 2 + (y - 18.5) ** 2 <= 1.9 ** 2:
            c = (0xFF, 0xFF, 0xFF)
    return c

def draw(size):
    rows, n, scale = [], 4, 48 / size
    for py in range(size):
        row = []
        for px in range(size):
            acc = [0, 0, 0]
            for sy in range(n):
                for sx in range(n):
                    c = colour((px + (sx + 0.5) / n) * scale, (py + (sy + 0.5) / n) * scale)
                    acc = [a + b for a, b in zip(acc, c)]
            row.append(tuple(round(a / (n * n)) for a in acc))
        rows.append(row)
    return rows

def write_bmp(path, rows):
    h, w = len(rows), len(rows[0])
    stride = (w * 3 + 3) & ~3
    pixels = b""
    for row in reversed(rows):
        line = b"".join(bytes((b, g, r)) for r, g, b in row)
        pixels += line + b"\0" * (stride - len(line))
    info = struct.pack("<IiiHHIIiiII", 40, w, h, 1, 24, 0, len(pixels), 2835, 2835, 0, 0)
    head = struct.pack("<2sIHHI", b"BM", 14 + len(info) + len(pixels), 0, 0, 14 + len(info))
    with open(path, "wb") as f:
        f.write(head + info + pixels)

for size in (24, 48):
    write_bmp(f"TrelIDENotificationsSplashScreenBitMap{size}x{size}.bmp", draw(size))
