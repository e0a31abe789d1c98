#!/usr/bin/env python3
"""Writes disc-label.pdf: a 120 mm square disc label with a few colour areas,
a line of text and a gradient (see README.md for where each mark lies).

Run it from anywhere; the PDF is written next to this script. The output is
the same bytes on every run."""

import os

MM = 72 / 25.4
SIDE = 120 * MM


def box(left_mm, top_mm, width_mm, height_mm):
    """A rectangle given from the page's top left corner, in PDF points."""
    x = left_mm * MM
    y = SIDE - (top_mm + height_mm) * MM
    return "%.3f %.3f %.3f %.3f re" % (x, y, width_mm * MM, height_mm * MM)


def content():
    ops = [
        # Pale yellow over the whole page, hole and corners included.
        "1 0.95 0.8 rg", box(0, 0, 120, 120), "f",
        # A black bar across the page through the centre.
        "0 0 0 rg", box(0, 58, 120, 4), "f",
        # Red, green and blue squares.
        "1 0 0 rg", box(15, 52, 20, 16), "f",
        "0 0.7 0 rg", box(85, 52, 20, 16), "f",
        "0 0 1 rg", box(52, 85, 16, 20), "f",
        # Yellow to cyan from left to right.
        "q", box(30, 15, 60, 20), "W n", "/Sh0 sh", "Q",
        # Black text, baseline 80 mm from the top.
        "BT", "/F1 14 Tf", "0 0 0 rg",
        "%.3f %.3f Td" % (36 * MM, SIDE - 80 * MM), "(TRV DISC LABEL) Tj", "ET",
    ]
    return "\n".join(ops).encode("ascii") + b"\n"


def pdf(objects):
    """The bytes of a PDF of the objects (numbered from 1; the catalog
    first) with its cross-reference table."""
    out = bytearray(b"%PDF-1.4\n%\xe2\xe3\xcf\xd3\n")
    offsets = []
    for number, body in enumerate(objects, start=1):
        offsets.append(len(out))
        out += b"%d 0 obj\n" % number + body + b"\nendobj\n"
    xref = len(out)
    out += b"xref\n0 %d\n0000000000 65535 f \n" % (len(objects) + 1)
    for offset in offsets:
        out += b"%010d 00000 n \n" % offset
    out += b"trailer\n<< /Size %d /Root 1 0 R >>\nstartxref\n%d\n%%%%EOF\n" % (len(objects) + 1, xref)
    return bytes(out)


def main():
    stream = content()
    shading = ("<< /ShadingType 2 /ColorSpace /DeviceRGB /Coords [%.3f 0 %.3f 0] "
               "/Function << /FunctionType 2 /Domain [0 1] /C0 [1 1 0] /C1 [0 1 1] /N 1 >> "
               "/Extend [false false] >>" % (30 * MM, 90 * MM))
    objects = [
        b"<< /Type /Catalog /Pages 2 0 R >>",
        b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        ("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 %.3f %.3f] /Contents 4 0 R "
         "/Resources << /Font << /F1 5 0 R >> /Shading << /Sh0 6 0 R >> >> >>" % (SIDE, SIDE)).encode("ascii"),
        b"<< /Length %d >>\nstream\n" % len(stream) + stream + b"endstream",
        b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>",
        shading.encode("ascii"),
    ]
    path = os.path.join(os.path.dirname(os.path.abspath(__file__)), "disc-label.pdf")
    with open(path, "wb") as f:
        f.write(pdf(objects))


if __name__ == "__main__":
    main()
