#!/usr/bin/env python3
"""Counts the pixels of a window's own picture that differ from a picture of
the whole screen where the window stands.

Usage: same-pixels.py SCREEN.png WINDOW.png X Y
Prints "DIFFERING TOTAL"; both pictures as scripts/xwd-to-png.py writes them
(8-bit RGB, no row filters).
"""
import struct
import sys
import zlib


def read_png(path):
    with open(path, "rb") as png:
        data = png.read()
    at, width, height, body = 8, 0, 0, b""
    while at < len(data):
        (length,) = struct.unpack(">I", data[at:at + 4])
        kind, chunk = data[at + 4:at + 8], data[at + 8:at + 8 + length]
        at += 12 + length
        if kind == b"IHDR":
            width, height, depth, colour = struct.unpack(">IIBB", chunk[:10])
            if (depth, colour) != (8, 2):
                sys.exit(f"same-pixels: {path} is not 8-bit RGB")
        elif kind == b"IDAT":
            body += chunk
    raw = zlib.decompress(body)
    stride = 1 + 3 * width
    if any(raw[y * stride] != 0 for y in range(height)):
        sys.exit(f"same-pixels: {path} has filtered rows")
    return width, height, [raw[y * stride + 1:(y + 1) * stride] for y in range(height)]


def main():
    if len(sys.argv) != 5:
        sys.exit("usage: same-pixels.py SCREEN.png WINDOW.png X Y")
    screen_width, screen_height, screen = read_png(sys.argv[1])
    width, height, window = read_png(sys.argv[2])
    x, y = int(sys.argv[3]), int(sys.argv[4])
    if x < 0 or y < 0 or x + width > screen_width or y + height > screen_height:
        sys.exit("same-pixels: the window reaches past the screen")
    differing = 0
    for row in range(height):
        seen, own = screen[y + row][3 * x:3 * (x + width)], window[row]
        differing += sum(seen[i:i + 3] != own[i:i + 3] for i in range(0, 3 * width, 3))
    print(differing, width * height)


if __name__ == "__main__":
    main()
