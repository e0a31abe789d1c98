#!/usr/bin/env python3
"""Writes a photo-like disc label: one 120 mm square page covered by a
300-dpi RGB image (1417 x 1417 pixels) of smooth colour waves with noise on
every pixel, as a photograph scanned or taken in low light has. The page
work of such a label is the driver's slowest: no run of one colour, no row
like the one before it. The file is the same byte for byte on every run.
Usage: make-photo-label.py OUT.pdf
"""
import importlib.util
import math
import os
import random
import sys
import zlib

DISC = 340.17  # 120 mm in points
SIDE = 1417  # 120 mm at 300 dpi
NOISE = 32  # each sample gets 0 to NOISE - 1 on top of its smooth value


def wave(length, periods, phase):
    """Smooth RGB bytes of `length` pixels, each component 0 to 111."""
    out = bytearray()
    for i in range(length):
        for c in range(3):
            t = 2 * math.pi * (i / length * periods[c] + phase[c])
            out.append(int(55.5 + 55.5 * math.sin(t)))
    return bytes(out)


def pixels():
    rng = random.Random(92)
    row_bytes = SIDE * 3
    # Two waves slid across each other: one along the diagonal, one swaying
    # from row to row. Their sum (0 to 222) plus the noise (0 to 31) never
    # carries out of a byte, so rows add as whole integers.
    diagonal = wave(2 * SIDE, (3.0, 4.5, 2.2), (0.1, 0.6, 0.35))
    sway = wave(2 * SIDE, (5.0, 2.0, 7.0), (0.8, 0.2, 0.5))
    low = bytes(b % NOISE for b in range(256))
    rows = []
    for y in range(SIDE):
        a = diagonal[3 * y:3 * y + row_bytes]
        shift = int(SIDE / 2 * (1 + math.sin(y / SIDE * 2 * math.pi * 1.5)))
        b = sway[3 * shift:3 * shift + row_bytes]
        noise = rng.randbytes(row_bytes).translate(low)
        total = int.from_bytes(a, "big") + int.from_bytes(b, "big") + int.from_bytes(noise, "big")
        rows.append(total.to_bytes(row_bytes, "big"))
    return b"".join(rows)


def sample_label():
    """The sample label's maker, whose PDF writer this label's page shares."""
    path = os.path.join(os.path.dirname(os.path.abspath(__file__)), "../../data/samples/make-disc-label.py")
    spec = importlib.util.spec_from_file_location("make_disc_label", path)
    module = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(module)
    return module


def pdf(image):
    data = zlib.compress(image, 6)
    content = f"q {DISC} 0 0 {DISC} 0 0 cm /Im0 Do Q".encode()
    objects = [
        b"<< /Type /Catalog /Pages 2 0 R >>",
        b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        f"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 {DISC} {DISC}] "
        f"/Resources << /XObject << /Im0 5 0 R >> >> /Contents 4 0 R >>".encode(),
        b"<< /Length %d >>\nstream\n" % len(content) + content + b"\nendstream",
        f"<< /Type /XObject /Subtype /Image /Width {SIDE} /Height {SIDE} /ColorSpace /DeviceRGB "
        f"/BitsPerComponent 8 /Filter /FlateDecode /Length {len(data)} >>\nstream\n".encode() + data +
        b"\nendstream",
    ]
    return sample_label().pdf(objects)


def main(path):
    with open(path, "wb") as f:
        f.write(pdf(pixels()))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
