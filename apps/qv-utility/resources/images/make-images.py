#!/usr/bin/env python3
"""Draws the device list's status images and the smart-group image into
this folder (PNG, written the same on every run): a round lamp, green when
the device answers and grey when it does not, with a white tray mark for a
device that has a print queue here, and a white ring for the highlighted
row; the smart group is a folder with a gear-like dot."""
import math
import os
import struct
import zlib


def png(path, width, height, pixel):
    rows = b""
    for y in range(height):
        rows += b"\x00" + b"".join(bytes(pixel(x + 0.5, y + 0.5)) for x in range(width))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    with open(path, "wb") as out:
        out.write(b"\x89PNG\r\n\x1a\n")
        out.write(chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)))
        out.write(chunk(b"IDAT", zlib.compress(rows, 9)))
        out.write(chunk(b"IEND", b""))


def coverage(distance):
    return max(0.0, min(1.0, 0.5 - distance))


def lamp(available, local, selected):
    size, centre, radius = 14, 7.0, 5.5
    fill = (46, 170, 64) if available else (150, 150, 150)
    edge = (20, 110, 36) if available else (100, 100, 100)

    def pixel(x, y):
        d = math.hypot(x - centre, y - centre)
        alpha = coverage(d - radius)
        if alpha == 0.0:
            return (0, 0, 0, 0)
        colour = fill if d < radius - 1.2 else edge
        if selected and d > radius - 1.2:
            colour = (255, 255, 255)
        if local and 4.5 <= x <= 9.5 and 6.0 <= y <= 8.5:
            colour = (255, 255, 255)
        return (*colour, int(round(255 * alpha)))

    return size, size, pixel


def folder():
    def pixel(x, y):
        inside_tab = 1.5 <= x <= 7.5 and 2.5 <= y <= 5.0
        inside_body = 1.5 <= x <= 14.5 and 4.0 <= y <= 13.5
        if not (inside_tab or inside_body):
            return (0, 0, 0, 0)
        if math.hypot(x - 8.0, y - 9.0) <= 2.2:
            return (255, 255, 255, 255)
        border = x < 2.5 or x > 13.5 or y > 12.5 or (inside_tab and y < 3.5)
        return (70, 90, 170, 255) if border else (120, 140, 220, 255)

    return 16, 16, pixel


if __name__ == "__main__":
    here = os.path.dirname(os.path.abspath(__file__))
    names = ["Available_NotLocal", "NotAvailable_NotLocal", "Available_Local", "NotAvailable_Local",
             "Available_NotLocal_Selected", "NotAvailable_NotLocal_Selected", "Available_Local_Selected",
             "NotAvailable_Local_Selected"]
    for index, name in enumerate(names):
        png(os.path.join(here, name + ".png"), *lamp(index % 2 == 0, index % 4 >= 2, index >= 4))
    png(os.path.join(here, "SmartFolder.png"), *folder())
