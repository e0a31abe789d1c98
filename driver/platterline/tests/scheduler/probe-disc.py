#!/usr/bin/env python3
"""Checks one decoded page of a disc (the PNG planes trv-pcl writes) against
what the job asked for.

Usage: probe-disc.py --disc MM --dpi DPI [--ring INNER OUTER] [--colour NAME]
                     [--at X Y NAME]... [--gray] [--black-plane inked|empty]
                     PLANE.png ...
  --disc    the chosen disc's diameter: the page must be that disc's square
  --dpi     the stream's resolution
  --ring    the printable ring in mm (default 24 and the disc's own less the
            printer's rim of 1 mm at its edge: 118 on a 120 mm disc, 78 on an
            80 mm one): no ink outside it or in its hole, ink just inside it
  --at      the colour a point (mm from the page's top left) must show
  --gray    every pixel of the colour plane is grey (R = G = B, within the
            one level the colour compression may lose)
  --black-plane  whether the black plane holds any dot (no black plane is
            an empty one)
  --centred the ink, fitted from its extents, is a ring whose centre lies
            within one device pixel of the page's centre and whose outer
            diameter is the ring's (within 0.5 mm): for a label that fills
            its ring
Ink is anything not white: a black-plane dot or a colour pixel below 245.
"""
import importlib.util
import math
import os
import sys

here = os.path.dirname(os.path.abspath(__file__))
spec = importlib.util.spec_from_file_location("probe_label", os.path.join(here, "probe-label.py"))
probe_label = importlib.util.module_from_spec(spec)
spec.loader.exec_module(probe_label)

EDGE_MM = 0.5  # beyond the edge's anti-aliasing and the compression's loss
RIM_MM = 2.0  # what the printer's ring leaves of any disc, both edges together


def first(lo, hi, holds):
    """The least j in [lo, hi) where `holds` is true, or hi; `holds` is false
    up to some j and true from there on."""
    while lo < hi:
        j = (lo + hi) // 2
        if holds(j):
            hi = j
        else:
            lo = j + 1
    return lo


COLOUR_INK = bytes(1 if v < 245 else 0 for v in range(256))
BLACK_INK = bytes(1 if v < 128 else 0 for v in range(256))


def ink_flags(rgb, black, y, x0, x1, step):
    """A byte for every step-th pixel of row y from x0 to x1 (excluded): 1
    where it has ink (a black-plane dot, or a colour component below 245),
    else 0. Past a plane's width the plane has no ink."""
    count = len(range(x0, x1, step))
    flags = 0
    end = min(x1, rgb.width)
    if x0 < end:
        row = y * rgb.width * 3
        for c in range(3):
            part = rgb.pixels[row + x0 * 3 + c:row + end * 3:3 * step].translate(COLOUR_INK)
            flags |= int.from_bytes(part.ljust(count, b"\0"), "big")
    if black:
        k = black[0]
        end = min(x1, k.width)
        if x0 < end:
            row = y * k.width
            part = k.pixels[row + x0:row + end:step].translate(BLACK_INK)
            flags |= int.from_bytes(part.ljust(count, b"\0"), "big")
    return flags.to_bytes(count, "big")


def ink_extents(rgb, black):
    """The inked pixels' leftmost and rightmost column and top and bottom
    row (left, top, right, bottom), or None when nothing is inked."""
    left, right, top, bottom = None, None, None, None
    for y in range(rgb.height):
        flags = ink_flags(rgb, black, y, 0, rgb.width, 1)
        first = flags.find(1)
        if first < 0:
            continue
        last = flags.rfind(1)
        top = y if top is None else top
        bottom = y
        left = first if left is None else min(left, first)
        right = last if right is None else max(right, last)
    return None if top is None else (left, top, right, bottom)


# Levels halved, rounded down and up: two levels at most one apart are equal
# halved one way or the other (2k and 2k+1 down, 2k+1 and 2k+2 up).
HALF_DOWN = bytes(v >> 1 for v in range(256))
HALF_UP = bytes((v + 1) >> 1 for v in range(256))
NONZERO = bytes([0] + [1] * 255)


def off_grey(reds, greens, blues):
    """The index of the first pixel whose components lie more than one level
    apart, or -1; the components are bytes of equal length."""
    n = len(reds)

    def unequal(halve):  # a byte a pixel: 1 where its halved components differ
        r, g, b = (int.from_bytes(c.translate(halve), "big") for c in (reds, greens, blues))
        return int.from_bytes(((r ^ g) | (r ^ b)).to_bytes(n, "big").translate(NONZERO), "big")

    return (unequal(HALF_DOWN) & unequal(HALF_UP)).to_bytes(n, "big").find(1)


def main(argv):
    disc = dpi = None
    ring = None
    points = []
    gray = False
    black_plane = None
    centred = False
    paths = []
    i = 0
    while i < len(argv):
        a = argv[i]
        if a == "--disc":
            disc = float(argv[i + 1]); i += 2
        elif a == "--dpi":
            dpi = float(argv[i + 1]); i += 2
        elif a == "--ring":
            ring = (float(argv[i + 1]), float(argv[i + 2])); i += 3
        elif a == "--at":
            points.append((float(argv[i + 1]), float(argv[i + 2]), argv[i + 3])); i += 4
        elif a == "--gray":
            gray = True; i += 1
        elif a == "--centred":
            centred = True; i += 1
        elif a == "--black-plane" and argv[i + 1] in ("inked", "empty"):
            black_plane = argv[i + 1]; i += 2
        else:
            paths.append(a); i += 1
    if disc is None or dpi is None:
        print("FAIL: usage: probe-disc.py --disc MM --dpi DPI ... PLANE.png ...")
        return 1
    inner, outer = ring if ring else (24.0, disc - RIM_MM)
    png = probe_label.load_libpng()
    planes = [probe_label.Plane(png, p) for p in paths]
    colour = [p for p in planes if not p.is_black]
    black = [p for p in planes if p.is_black]
    if len(colour) != 1 or len(black) > 1:
        print(f"FAIL: {len(colour)} colour and {len(black)} black planes, not 1 and at most 1")
        return 1
    rgb = colour[0]
    failures = []
    side = disc / 25.4 * dpi
    if abs(rgb.height - side) > 2:
        failures.append(f"the page has {rgb.height} rows, not the {disc:g} mm disc's {side:.0f}")
    px = rgb.height / disc  # pixels per millimetre
    centre = rgb.height / 2

    # Every third pixel of the page: none inked outside the ring or in its
    # hole; some inked inside it. Along a row the distance to the centre
    # falls, then rises, so each region of a row is one or two runs of
    # pixels, found by bisection; each run is read a plane at a time.
    stray = []
    inside = 0
    r_in, r_out = inner / 2 * px, outer / 2 * px
    margin = EDGE_MM * px
    step = 3
    n = len(range(0, rgb.height, step))
    mid = first(0, n, lambda j: j * step + 0.5 - centre >= 0)
    for y in range(0, rgb.height, step):
        dy = y + 0.5 - centre

        def r(j):
            return math.hypot(j * step + 0.5 - centre, dy)

        # Falling on [0, mid), rising on [mid, n).
        rim_l = first(0, mid, lambda j: not r(j) > r_out + margin)
        hole_l = max(rim_l, first(0, mid, lambda j: r(j) < r_in - margin))
        hole_r = first(mid, n, lambda j: not r(j) < r_in - margin)
        rim_r = first(mid, n, lambda j: r(j) > r_out + margin)
        for j0, j1 in ((0, rim_l), (hole_l, mid), (mid, min(hole_r, rim_r)), (rim_r, n)):
            j = j0
            while j < j1 and len(stray) < 5:
                found = ink_flags(rgb, black, y, j * step, j1 * step, step).find(1)
                if found < 0:
                    break
                j += found
                stray.append((j * step / px, y / px, r(j) / px * 2))
                j += 1
        if inside == 0:
            ring_l = (first(0, mid, lambda j: r(j) < r_out - margin), first(0, mid, lambda j: not r(j) > r_in + margin))
            ring_r = (first(mid, n, lambda j: r(j) > r_in + margin), first(mid, n, lambda j: not r(j) < r_out - margin))
            for j0, j1 in (ring_l, ring_r):
                if j0 < j1 and ink_flags(rgb, black, y, j0 * step, j1 * step, step).find(1) >= 0:
                    inside += 1
                    break
    for x_mm, y_mm, d in stray:
        failures.append(f"ink at {x_mm:.1f},{y_mm:.1f} mm ({d:.1f} mm across), outside the ring {inner:g}-{outer:g} mm")
    if inside == 0:
        failures.append(f"no ink inside the ring {inner:g}-{outer:g} mm")
    for x_mm, y_mm, name in points:
        x, y = int(x_mm * px), int(y_mm * px)
        seen = (0, 0, 0) if black and x < black[0].width and black[0].pixels[y * black[0].width + x] < 128 \
            else rgb.at(x_mm * 120 / disc, y_mm * 120 / disc)
        if seen is None or not probe_label.matches(name, *seen):
            failures.append(f"{x_mm:g},{y_mm:g} mm is {seen}, not {name}")
    if gray:
        # Every seventh pixel.
        data = rgb.pixels
        pixel = off_grey(data[0::21], data[1::21], data[2::21])
        if pixel >= 0:
            p = pixel * 7
            failures.append(f"colour {tuple(data[p * 3:p * 3 + 3])} at pixel {p % rgb.width},{p // rgb.width}")
    if centred:
        extents = ink_extents(rgb, black)
        if extents is None:
            failures.append("no ink to fit a ring to")
        else:
            left, top, right, bottom = extents
            cx, cy = (left + right + 1) / 2, (top + bottom + 1) / 2
            across = (right - left + 1 + bottom - top + 1) / 2 / px
            print(f"ring fitted: centre {cx - rgb.width / 2:+.1f},{cy - rgb.height / 2:+.1f} px from the page's, "
                  f"outer diameter {across:.2f} mm")
            if abs(cx - rgb.width / 2) > 1 or abs(cy - rgb.height / 2) > 1:
                failures.append(f"the ring's centre is {cx - rgb.width / 2:+.1f},{cy - rgb.height / 2:+.1f} px "
                                "from the page's centre (at most 1)")
            if abs(across - outer) > EDGE_MM:
                failures.append(f"the ring's outer diameter is {across:.2f} mm, not {outer:g} mm")
    if black_plane is not None:
        dots = bool(black) and black[0].pixels.translate(BLACK_INK).find(1) >= 0
        if dots != (black_plane == "inked"):
            failures.append("the black plane holds dots" if dots else "the black plane holds no dot")
    for f in failures:
        print("FAIL: " + f)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
