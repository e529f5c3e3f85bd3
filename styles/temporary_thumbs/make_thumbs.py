#!/usr/bin/env python3
# TEMPORARY: stands in for the editor artwork's thumb pictures until that
# branch is merged, then this folder goes. Writes the two 40 x 40 RGBA
# capsules the linear-slider styles load: "flatThumbPng" (lying flat, the
# thumb of vertical sliders) and "uprightThumbPng" (standing, horizontal
# sliders). Usage: make_thumbs.py <output folder>
import math
import os
import struct
import sys
import zlib

FACE = (133, 229, 239, 255)
EDGE = (146, 146, 146, 255)
SLOT = (60, 120, 126, 255)
CLEAR = (0, 0, 0, 0)


def flat_pixel(col, row):
    # Capsule over columns 0..39, rows 10..29; slot outline columns 13..27, rows 18..21.
    x, y = col + 0.5, row + 0.5
    nearest = min(max(x, 10.0), 30.0)
    distance = math.hypot(x - nearest, y - 20.0)
    if distance > 10.0:
        return CLEAR
    if distance > 9.0:
        return EDGE
    if 13 <= col <= 27 and 18 <= row <= 21:
        inside = 14 <= col <= 26 and 19 <= row <= 20
        return CLEAR if inside else SLOT
    return FACE


def write_png(path, pixel):
    rows = b"".join(b"\x00" + b"".join(bytes(pixel(c, r)) for c in range(40)) for r in range(40))

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xffffffff)

    header = struct.pack(">IIBBBBB", 40, 40, 8, 6, 0, 0, 0)
    with open(path, "wb") as out:
        out.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header)
                  + chunk(b"IDAT", zlib.compress(rows, 9)) + chunk(b"IEND", b""))


folder = sys.argv[1]
os.makedirs(folder, exist_ok=True)
write_png(os.path.join(folder, "flatThumbPng"), flat_pixel)
write_png(os.path.join(folder, "uprightThumbPng"), lambda col, row: flat_pixel(row, col))
