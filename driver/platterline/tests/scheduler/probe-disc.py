#!/usr/bin/env python3
"""Checks one decoded page of a disc (the PNG planes trv-pcl writes) against
what the job asked for.

Usage: probe-disc.py --disc MM --dpi DPI [--ring INNER OUTER] [--colour NAME]
                     [--at X Y NAME]... [--gray] PLANE.png ...
  --disc    the chosen disc's diameter: the page must be that disc's square
  --dpi     the stream's resolution
  --ring    the printable ring in mm (default 24 and the disc's own, at most
            118): no ink outside it or in its hole, ink just inside it
  --at      the colour a point (mm from the page's top left) must show
  --gray    every pixel of the colour plane is grey (R = G = B, within the
            one level the colour compression may lose)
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

EDGE_MM = 1.0  # beyond the edge's anti-aliasing and the compression's loss


def main(argv):
    disc = dpi = None
    ring = None
    points = []
    gray = False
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
        else:
            paths.append(a); i += 1
    if disc is None or dpi is None:
        print("FAIL: usage: probe-disc.py --disc MM --dpi DPI ... PLANE.png ...")
        return 1
    inner, outer = ring if ring else (24.0, min(disc, 118.0))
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

    def ink(x, y):
        if black:
            k = black[0]
            if x < k.width:
                i = y * k.width + x
                if k.pixels[i] < 128:
                    return True
        if x >= rgb.width:
            return False
        i = (y * rgb.width + x) * 3
        return min(rgb.pixels[i:i + 3]) < 245

    # Every third pixel of the page: none inked outside the ring or in its
    # hole; some inked inside it.
    stray = []
    inside = 0
    r_in, r_out = inner / 2 * px, outer / 2 * px
    margin = EDGE_MM * px
    step = 3
    for y in range(0, rgb.height, step):
        dy = y + 0.5 - centre
        for x in range(0, rgb.height, step):
            r = math.hypot(x + 0.5 - centre, dy)
            if r > r_out + margin or r < r_in - margin:
                if len(stray) < 5 and ink(x, y):
                    stray.append((x / px, y / px, r / px * 2))
            elif r_in + margin < r < r_out - margin and inside == 0 and ink(x, y):
                inside += 1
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
        data = rgb.pixels
        for i in range(0, len(data), 3 * 7):
            if max(data[i:i + 3]) - min(data[i:i + 3]) > 1:
                p = i // 3
                failures.append(f"colour {tuple(data[i:i + 3])} at pixel {p % rgb.width},{p // rgb.width}")
                break
    for f in failures:
        print("FAIL: " + f)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
