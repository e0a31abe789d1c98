#!/usr/bin/env python3
"""Writes the small PDF files of the option tests:
  pages.pdf  three 120 mm square pages filled red, green and blue (the page
             a decoded disc shows tells which page it was)
  a4.pdf     one A4 page filled blue (fit-to-page shrinks it into the disc's
             square; unscaled, its centre fills the whole disc)
  patch.pdf  one 120 mm square page filled with a single mid colour
  black.pdf  one 120 mm square page filled black
Usage: make-test-pdf.py FOLDER
"""
import os
import sys

DISC = 340.17  # 120 mm in points


def pdf(pages):
    """pages: (width, height, content stream); the bytes of a PDF."""
    objects = []
    kids = []
    for i, (w, h, content) in enumerate(pages):
        page_no = 3 + 2 * i
        kids.append(f"{page_no} 0 R")
        objects.append((page_no, f"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 {w:.2f} {h:.2f}] "
                                  f"/Contents {page_no + 1} 0 R >>".encode()))
        data = content.encode()
        objects.append((page_no + 1, b"<< /Length %d >>\nstream\n" % len(data) + data + b"\nendstream"))
    objects.insert(0, (2, f"<< /Type /Pages /Kids [{' '.join(kids)}] /Count {len(pages)} >>".encode()))
    objects.insert(0, (1, b"<< /Type /Catalog /Pages 2 0 R >>"))
    out = bytearray(b"%PDF-1.4\n")
    offsets = {}
    for number, body in sorted(objects):
        offsets[number] = len(out)
        out += b"%d 0 obj\n" % number + body + b"\nendobj\n"
    xref = len(out)
    count = len(objects) + 1
    out += b"xref\n0 %d\n0000000000 65535 f \n" % count
    for number in range(1, count):
        out += b"%010d 00000 n \n" % offsets[number]
    out += b"trailer\n<< /Size %d /Root 1 0 R >>\nstartxref\n%d\n%%%%EOF\n" % (count, xref)
    return bytes(out)


def fill(w, h, rgb):
    return f"{rgb[0]} {rgb[1]} {rgb[2]} rg 0 0 {w:.2f} {h:.2f} re f"


def main(folder):
    files = {
        "pages.pdf": [(DISC, DISC, fill(DISC, DISC, c)) for c in ((1, 0, 0), (0, 1, 0), (0, 0, 1))],
        "a4.pdf": [(595.28, 841.89, fill(595.28, 841.89, (0, 0, 1)))],
        "patch.pdf": [(DISC, DISC, fill(DISC, DISC, (0.2, 0.6, 0.4)))],
        "black.pdf": [(DISC, DISC, fill(DISC, DISC, (0, 0, 0)))],
    }
    for name, pages in files.items():
        with open(os.path.join(folder, name), "wb") as f:
            f.write(pdf(pages))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
