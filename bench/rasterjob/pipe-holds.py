#!/usr/bin/env python3
"""Per page, how long pdftoraster was held writing into the raster pipe and
how long the driver worked on each band, from `perf script -F
comm,tid,time,event,trace --ns` of the syscall tracepoints that
pipe-holds.sh records (pdftoraster's writes to fd 1, the driver's reads of
fd 0).

A write call of pdftoraster longer than --held seconds counts as held: it
slept on the full pipe (a write that finds room copies a row in
microseconds). The driver's band work is a gap between two of its reads
longer than --gap seconds: the reads of one band follow one another
without work between them (gaps before a page's first row is read are its
start: the header read ahead while the page renders). Pages are told apart by the bytes of the stream:
pdftoraster writes each page header (1796 bytes) in one call, and a read or
a gap belongs to the page whose bytes it reads next.

    pipe-holds.py [--driver COMM] [--held S] [--gap S] EVENTS
"""
import argparse
import bisect
import re
import sys

HEADER_BYTES = 1796
LINE = re.compile(r"^\s*(.+?)\s+(\d+)\s+(\d+\.\d+):\s+syscalls:sys_(enter|exit)_(read|write):\s+(.*)$")


def calls(path, driver):
    """(who, start, end, bytes) of each traced call that returned, in order
    of its start; who is "raster" (pdftoraster's writes) or "driver"."""
    pending = {}
    out = []
    with open(path, errors="replace") as events:
        for line in events:
            m = LINE.match(line)
            if not m:
                continue
            comm, tid, t, phase, kind, rest = m.groups()
            t = float(t)
            if phase == "enter":
                who = None
                if kind == "write" and comm == "pdftoraster":
                    who = "raster"
                elif kind == "read" and comm == driver:
                    who = "driver"
                pending[tid] = (who, t) if who else None
                continue
            started = pending.pop(tid, None)
            if not started:
                continue
            ret = int(rest.split()[0], 16)
            if ret >= 1 << 63:
                continue  # an error
            out.append((started[0], started[1], t, ret))
    out.sort(key=lambda c: c[1])
    return out


def quantile(values, q):
    if not values:
        return float("nan")
    v = sorted(values)
    return v[min(len(v) - 1, int(q * len(v)))]


def ms(s):
    return "%7.2f" % (s * 1e3) if s == s else "      -"


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--driver", default="PlatterlineDriv")
    parser.add_argument("--held", type=float, default=1e-4)
    parser.add_argument("--gap", type=float, default=2e-4)
    parser.add_argument("events")
    args = parser.parse_args()
    every = calls(args.events, args.driver)
    writes = [c for c in every if c[0] == "raster"]
    reads = [c for c in every if c[0] == "driver"]
    if not writes or not reads:
        sys.exit("pipe-holds: no writes of pdftoraster or reads of %s in %s" % (args.driver, args.events))

    # The stream offsets where pages begin (their headers), from the writes.
    starts, offset = [], 0
    for w in writes:
        if w[3] == HEADER_BYTES:
            starts.append(offset)
        offset += w[3]
    total = offset
    if not starts:
        sys.exit("pipe-holds: no page header among pdftoraster's writes")
    page_of = lambda at: max(1, bisect.bisect_right(starts, at))  # noqa: E731
    t0 = min(writes[0][1], reads[0][1])

    holds = {}
    offset = 0
    for w in writes:
        if w[2] - w[1] > args.held:
            holds.setdefault(page_of(offset), []).append((w[2] - w[1], w[1], offset))
        offset += w[3]
    # Gaps before a page's first row is read are its start (the header read
    # ahead while the page renders), not a band's work.
    work, opening = {}, {}
    offset = reads[0][3]
    for prev, cur in zip(reads, reads[1:]):
        gap = cur[1] - prev[2]
        page = page_of(offset)
        if offset <= starts[page - 1] + HEADER_BYTES:
            opening[page] = opening.get(page, 0) + max(gap, 0)
        elif gap > args.gap:
            work.setdefault(page, []).append(gap)
        offset += cur[3]
    read_total = offset
    every_work = sorted(x for v in work.values() for x in v)
    band_p90 = quantile(every_work, 0.9)

    print("page  start  bands  work p50     p90     max  holds  held p50     p90     max   total  "
          "over p90  longest hold at")
    for page in range(1, len(starts) + 1):
        h = [x[0] for x in holds.get(page, [])]
        b = work.get(page, [])
        end = starts[page] if page < len(starts) else total
        where = "-"
        if h:
            longest = max(holds[page])
            where = "%5.1f %% into the page, %.3f s" % (
                100.0 * (longest[2] - starts[page - 1]) / max(1, end - starts[page - 1]), longest[1] - t0)
        print("%4d %s %6d %s %s %s %6d %s %s %s %s %9d  %s" % (
            page, ms(opening.get(page, 0)), len(b), ms(quantile(b, 0.5)), ms(quantile(b, 0.9)),
            ms(max(b) if b else float("nan")), len(h), ms(quantile(h, 0.5)),
            ms(quantile(h, 0.9)), ms(max(h) if h else float("nan")), ms(sum(h)), sum(1 for x in h if x > band_p90),
            where))
    all_h = [x[0] for v in holds.values() for x in v]
    print("job: band work p50 %s p90 %s max %s ms; held %d times, longest %s ms, %d over the band work's p90, "
          "%.3f s in all" % (ms(quantile(every_work, 0.5)).strip(), ms(band_p90).strip(),
                             ms(every_work[-1] if every_work else float("nan")).strip(), len(all_h),
                             ms(max(all_h) if all_h else 0).strip(), sum(1 for x in all_h if x > band_p90),
                             sum(all_h)))
    print("stream %d bytes written, %d read; first write %.3f s, last read %.3f s"
          % (total, read_total, writes[0][1] - t0, reads[-1][2] - t0))


if __name__ == "__main__":
    main()
