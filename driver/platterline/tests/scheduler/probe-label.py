#!/usr/bin/env python3
"""Checks the printed picture of data/samples/disc-label.pdf at a table of
probe points (millimetres from the label's top left corner; the page is 120
mm square, the disc's centre at 60, 60) in the colour plane of the page,
the 8-bit RGB picture trv-pcl writes for a method-10 plane.
Usage: probe-label.py PLANE.png ..."""
import struct
import sys
import zlib

# (x mm, y mm, expected colour, what lies there)
PROBES = [
    (25, 55, "red", "red square"),
    (95, 55, "green", "green square"),
    (60, 95, "blue", "blue square"),
    (33, 25, "yellow", "gradient, left end"),
    (87, 25, "cyan", "gradient, right end"),
    (45, 45, "pale", "background inside the ring"),
    (60, 54, "white", "hole"),
    (56, 60, "white", "hole, where the bar crosses it"),
    (5, 5, "white", "outside the disc, top left"),
    (115, 115, "white", "outside the disc, bottom right"),
    (0.5, 60, "white", "bar past the rim"),
    (3, 60, "black", "bar inside the rim"),
]

# Method 10 keeps colours within a few levels; the limits are wide enough
# for that and narrow enough to tell the label's colours apart.
def matches(name, r, g, b):
    return {
        "red": r > 180 and g < 90 and b < 90,
        "green": r < 90 and 120 < g and b < 90,
        "blue": r < 90 and g < 90 and b > 150,
        "yellow": r > 180 and g > 180 and b < 110,
        "cyan": r < 110 and g > 180 and b > 180,
        "pale": r > 220 and g > 200 and 150 < b < 235,
        "white": r >= 245 and g >= 245 and b >= 245,
        "black": r < 60 and g < 60 and b < 60,
    }[name]


def read_png(path):
    with open(path, "rb") as f:
        data = f.read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError("not a PNG")
    pos, idat, width = 8, b"", None
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            width, height, depth, colour = struct.unpack(">IIBB", body[:10])
            if depth != 8 or colour != 2:
                return None  # a one-bit plane
        elif kind == b"IDAT":
            idat += body
        pos += 12 + length
    raw = zlib.decompress(idat)
    stride = width * 3
    rows, prev = [], bytearray(stride)
    for y in range(height):
        kind = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            a = line[i - 3] if i >= 3 else 0
            b = prev[i]
            c = prev[i - 3] if i >= 3 else 0
            if kind == 1:
                line[i] = (line[i] + a) & 255
            elif kind == 2:
                line[i] = (line[i] + b) & 255
            elif kind == 3:
                line[i] = (line[i] + (a + b) // 2) & 255
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        rows.append(line)
        prev = line
    return width, height, rows


def main():
    pictures = [p for p in (read_png(path) for path in sys.argv[1:]) if p is not None]
    if len(pictures) != 1:
        print(f"FAIL: {len(pictures)} colour planes on the page, not 1")
        return 1
    width, height, rows = pictures[0]
    failures = 0
    for x_mm, y_mm, colour, what in PROBES:
        x = min(width - 1, int(x_mm / 120 * width))
        y = min(height - 1, int(y_mm / 120 * height))
        r, g, b = rows[y][3 * x:3 * x + 3]
        if not matches(colour, r, g, b):
            print(f"FAIL: {what} at {x_mm},{y_mm} mm (pixel {x},{y} of {width}x{height}) is "
                  f"({r},{g},{b}), not {colour}")
            failures += 1
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
