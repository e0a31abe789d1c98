#!/usr/bin/env python3
"""Checks the printed picture of data/samples/disc-label.pdf at a table of
probe points (millimetres from the label's top left corner; the page is 120
mm square, the disc's centre at 60, 60). The pictures are the PNGs trv-pcl
writes for one page: the 8-bit RGB colour plane (method 10) and, where the
page has one, the 1-bit black plane; a probe sees black where the black
plane has ink, else the colour plane's pixel.

Usage: probe-label.py [--ring INNER OUTER] [--black-ink] PLANE.png ...
  --ring       the printable ring's diameters in millimetres (default 24 118,
               the printer's own): label points outside it must be white, and
               points just inside and outside each edge are probed too
  --black-ink  the label's black must be printed from the black plane
"""
import ctypes
import ctypes.util
import math
import struct
import sys

# (x mm, y mm, the label's colour there, what lies there)
PROBES = [
    (25, 55, "red", "red square"),
    (95, 55, "green", "green square"),
    (60, 95, "blue", "blue square"),
    (33, 25, "yellow", "gradient, left end"),
    (87, 25, "cyan", "gradient, right end"),
    (45, 45, "pale", "background"),
    (60, 54, "pale", "background in the hole"),
    (56, 60, "black", "bar across the hole"),
    (5, 5, "pale", "background, top left corner"),
    (115, 115, "pale", "background, bottom right corner"),
    (0.5, 60, "black", "bar at the page's left edge"),
    (3, 60, "black", "bar near the left rim"),
]

# Between the centre's two diagonals going up, the label is background out
# to 35 mm (the gradient begins there): the ring's edges are probed there.
EDGE_DIRECTIONS = [(-1, -1), (1, -1)]
EDGE_STEP_MM = 1.5  # beyond the edge's anti-aliasing and method 10's loss
DEFAULT_RING = (24.0, 118.0)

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


class PngImage(ctypes.Structure):  # libpng's simplified reading interface
    _fields_ = [("opaque", ctypes.c_void_p), ("version", ctypes.c_uint32),
                ("width", ctypes.c_uint32), ("height", ctypes.c_uint32),
                ("format", ctypes.c_uint32), ("flags", ctypes.c_uint32),
                ("colormap_entries", ctypes.c_uint32), ("warning_or_error", ctypes.c_uint32),
                ("message", ctypes.c_char * 64)]


PNG_FORMAT_GRAY, PNG_FORMAT_RGB = 0, 2


def load_libpng():
    try:
        png = ctypes.CDLL("libpng16.so.16")
    except OSError:
        png = ctypes.CDLL(ctypes.util.find_library("png16") or "libpng16.so")
    png.png_image_begin_read_from_file.argtypes = [ctypes.POINTER(PngImage), ctypes.c_char_p]
    png.png_image_finish_read.argtypes = [ctypes.POINTER(PngImage), ctypes.c_void_p, ctypes.c_void_p,
                                          ctypes.c_int32, ctypes.c_void_p]
    png.png_image_free.argtypes = [ctypes.POINTER(PngImage)]
    return png


class Plane:
    """One decoded plane: `channels` bytes a pixel (3 colour, 1 black)."""

    def __init__(self, png, path):
        with open(path, "rb") as f:
            head = f.read(26)
        if head[:8] != b"\x89PNG\r\n\x1a\n" or head[12:16] != b"IHDR":
            raise ValueError(f"{path}: not a PNG")
        depth, colour = struct.unpack(">BB", head[24:26])
        self.is_black = depth == 1 and colour == 0
        if not self.is_black and (depth, colour) != (8, 2):
            raise ValueError(f"{path}: neither a 1-bit black plane nor an 8-bit RGB plane")
        image = PngImage(version=1)
        if not png.png_image_begin_read_from_file(ctypes.byref(image), path.encode()):
            raise ValueError(f"{path}: {image.message.decode(errors='replace')}")
        self.channels = 1 if self.is_black else 3
        image.format = PNG_FORMAT_GRAY if self.is_black else PNG_FORMAT_RGB
        self.width, self.height = image.width, image.height
        # Read straight into the plane's own buffer (no copy of a page).
        pixels = bytearray(self.width * self.height * self.channels)
        buffer = (ctypes.c_char * len(pixels)).from_buffer(pixels)
        if not png.png_image_finish_read(ctypes.byref(image), None, buffer, 0, None):
            png.png_image_free(ctypes.byref(image))
            raise ValueError(f"{path}: {image.message.decode(errors='replace')}")
        del buffer
        self.pixels = pixels

    def at(self, x_mm, y_mm):
        """The pixel at a point, or None past the plane's width (a plane
        with nothing on it is written one pixel wide). Rows give the scale:
        every plane of a page has all its rows."""
        x = int(x_mm / 120 * self.height)
        y = min(self.height - 1, int(y_mm / 120 * self.height))
        if x >= self.width:
            return None
        i = (y * self.width + x) * self.channels
        return tuple(self.pixels[i:i + self.channels])


def expected(colour, x_mm, y_mm, ring):
    """What the printed disc shows at a point: the label's colour inside the
    ring, white in the hole and outside the disc; None close to an edge."""
    r = math.hypot(x_mm - 60, y_mm - 60)
    inner, outer = ring[0] / 2, ring[1] / 2
    if abs(r - inner) < EDGE_STEP_MM or abs(r - outer) < EDGE_STEP_MM:
        return None
    return colour if inner < r < outer else "white"


def probe_table(ring):
    table = [(x, y, expected(c, x, y, ring), what) for x, y, c, what in PROBES]
    rings = [(ring, "")] + ([(DEFAULT_RING, "the printer's own ")] if ring != DEFAULT_RING else [])
    for diameters, name in rings:
        for edge, kind in ((diameters[0] / 2, "hole"), (diameters[1] / 2, "rim")):
            for side, offset in (("inside", -EDGE_STEP_MM), ("outside", EDGE_STEP_MM)):
                r = edge + offset
                for dx, dy in EDGE_DIRECTIONS:
                    x, y = 60 + dx * r / math.sqrt(2), 60 + dy * r / math.sqrt(2)
                    table.append((x, y, expected("pale", x, y, ring),
                                  f"just {side} {name}{kind} edge ({edge * 2:g} mm)"))
    return [p for p in table if p[2] is not None]


def main(argv):
    ring, black_ink, paths = DEFAULT_RING, False, []
    i = 0
    while i < len(argv):
        if argv[i] == "--ring" and i + 2 < len(argv):
            ring = (float(argv[i + 1]), float(argv[i + 2]))
            i += 3
        elif argv[i] == "--black-ink":
            black_ink = True
            i += 1
        else:
            paths.append(argv[i])
            i += 1
    png = load_libpng()
    planes = [Plane(png, path) for path in paths]
    colour = [p for p in planes if not p.is_black]
    black = [p for p in planes if p.is_black]
    if len(colour) != 1 or len(black) > 1:
        print(f"FAIL: {len(colour)} colour and {len(black)} black planes on the page, not 1 and at most 1")
        return 1
    failures = 0
    for x_mm, y_mm, want, what in probe_table(ring):
        rgb = colour[0].at(x_mm, y_mm)
        ink = black[0].at(x_mm, y_mm) if black else None
        seen = (0, 0, 0) if ink is not None and ink[0] < 128 else rgb
        wrong = not matches(want, *seen)
        if black_ink and want == "black" and (ink is None or ink[0] >= 128):
            wrong, what = True, what + " (from the black plane)"
        if wrong:
            print(f"FAIL: {what} at {x_mm:.1f},{y_mm:.1f} mm is {seen} "
                  f"(colour plane {rgb}, black plane {'ink' if seen != rgb else 'none'}), not {want}")
            failures += 1
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
