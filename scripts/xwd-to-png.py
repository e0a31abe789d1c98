#!/usr/bin/env python3
"""Writes an X window dump (xwd, ZPixmap of 24 or 32 bits a pixel) as a PNG.

Usage: xwd -root -display :N | xwd-to-png.py OUT.png
The demonstrations take their screenshots so; nothing beyond Python's
standard library is needed.
"""
import struct
import sys
import zlib


def shift_of(mask):
    shift = 0
    while mask and not mask & 1:
        mask >>= 1
        shift += 1
    return shift, mask


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: xwd-to-png.py OUT.png < dump.xwd")
    data = sys.stdin.buffer.read()
    if len(data) < 100:
        sys.exit("xwd-to-png: no window dump on standard input")
    fields = struct.unpack(">25I", data[:100])
    (header_size, version, pixmap_format, _depth, width, height, _xoffset, byte_order, _unit, _bit_order, _pad,
     bits_per_pixel, bytes_per_line, _visual, red_mask, green_mask, blue_mask, _bits_rgb, _entries, ncolors) = fields[:20]
    if version != 7 or pixmap_format != 2 or bits_per_pixel not in (24, 32):
        sys.exit("xwd-to-png: only ZPixmap dumps of 24 or 32 bits a pixel")
    if width > 16384 or height > 16384:
        sys.exit("xwd-to-png: dump too large")
    start = header_size + ncolors * 12
    if len(data) < start + bytes_per_line * height:
        sys.exit("xwd-to-png: dump cut short")
    step = bits_per_pixel // 8
    order = "little" if byte_order == 0 else "big"
    channels = [shift_of(m) for m in (red_mask, green_mask, blue_mask)]
    rows = bytearray()
    for y in range(height):
        line = data[start + y * bytes_per_line:start + y * bytes_per_line + width * step]
        rows.append(0)
        for x in range(0, width * step, step):
            pixel = int.from_bytes(line[x:x + step], order)
            for shift, mask in channels:
                rows.append(((pixel >> shift) & mask) * 255 // mask if mask else 0)

    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF)

    png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(bytes(rows), 9)) + chunk(b"IEND", b"")
    with open(sys.argv[1], "wb") as out:
        out.write(png)


if __name__ == "__main__":
    main()
