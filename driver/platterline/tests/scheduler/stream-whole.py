#!/usr/bin/env python3
"""Whether a recorded printer stream is a whole job, read from its bytes
alone (not through trv-pcl, whose listing ends a page the bytes leave open).

Usage: stream-whole.py STREAM
Prints one line: "whole: P pages" or "FAIL: ..." (exit 1), and with
--where BYTES also where that offset lies: "nothing", "before page 1",
"page N" (its raster start reached the printer, its form feed not) or "after
page N".

The stream is PJL (text after the universal exit language "ESC%-12345X")
and PCL escape sequences: ESC, a parameter character (0x21-0x2F), a group
character (0x60-0x7E), then values each closed by a parameter letter (lower
case goes on, upper case ends the sequence); "W" and "V" are followed by as
many data bytes as their value. A form feed (0x0C) outside data ends a
sheet. A whole job: nothing at all, or every raster start (ESC*r#A) followed
by its raster end (ESC*rC or ESC*rB) and then a form feed before the next
raster start, and the job ended: the stream's last bytes are the reset and
the universal exit language after "@PJL EOJ".
"""
import sys

ESC = 0x1B
END_OF_JOB = b"\x1bE\x1b%-12345X@PJL EOJ\r\n\x1b%-12345X"


def events(data):
    """(offset, name) of the raster starts ("start"), raster ends ("end"),
    form feeds ("ff") and resets ("reset"); raises ValueError where the
    bytes are no command."""
    i, n = 0, len(data)
    while i < n:
        b = data[i]
        if b == 0x0C:
            yield i, "ff"
            i += 1
            continue
        if b != ESC:
            i += 1  # PJL text or other bytes between commands
            continue
        if i + 1 >= n:
            raise ValueError(f"an escape cut at {i}")
        c = data[i + 1]
        if c == ord("E"):
            yield i, "reset"
            i += 2
            continue
        if c == ord("%"):
            j = i + 2
            while j < n and not (0x40 <= data[j] <= 0x5A):
                j += 1
            i = j + 1
            continue
        if not 0x21 <= c <= 0x2F or i + 2 >= n or not 0x60 <= data[i + 2] <= 0x7E:
            raise ValueError(f"no command at {i}")
        group = bytes(data[i + 1:i + 3])
        j = i + 3
        while True:
            k = j
            while k < n and (chr(data[k]) in "+-.0123456789"):
                k += 1
            if k >= n:
                raise ValueError(f"a command cut at {i}")
            value, letter = data[j:k], chr(data[k])
            if not letter.isalpha():
                raise ValueError(f"a command of no form at {i}")
            number = float(value) if value not in (b"", b"+", b"-") else 0.0
            k += 1
            if letter.upper() in "WV":
                k += int(number)
                if k > n:
                    raise ValueError(f"data cut at {i}")
            if group == b"*r" and letter.upper() == "A":
                yield i, "start"
            if group == b"*r" and letter.upper() in "BC":
                yield i, "end"
            j = k
            # A lower-case letter goes on with the next value; data of one
            # may be the sequence's last bytes.
            if letter.isupper() or j >= n or chr(data[j]) not in "+-.0123456789":
                break
        i = j


def main(argv):
    where_at = None
    if len(argv) == 4 and argv[1] == "--where":
        where_at = int(argv[2])
        argv = argv[:1] + argv[3:]
    if len(argv) != 2:
        print("FAIL: usage: stream-whole.py [--where BYTES] STREAM")
        return 1
    data = open(argv[1], "rb").read()
    where = "nothing" if where_at == 0 else "before page 1"
    problems = []
    state, pages = "out", 0  # out of a page, "raster" inside one, "ended" its raster ended
    try:
        for offset, name in events(data):
            if name == "start":
                if state != "out":
                    problems.append(f"a raster start at {offset} inside page {pages}")
                pages += 1
                state = "raster"
                if where_at is not None and where_at > offset:
                    where = f"page {pages}"
            elif name == "end":
                if state != "raster":
                    problems.append(f"a raster end at {offset} without its start")
                state = "ended"
            elif name == "ff":
                if state == "raster":
                    problems.append(f"a form feed at {offset} inside page {pages}'s raster")
                if state == "ended" and where_at is not None and where_at > offset:
                    where = f"after page {pages}"
                state = "out"
            elif name == "reset" and state != "out":
                problems.append(f"page {pages} is left open ({state}) at the reset at {offset}")
                state = "out"
    except ValueError as error:
        problems.append(str(error))
    if state != "out":
        problems.append(f"page {pages} is left open at the end")
    if data and not data.endswith(END_OF_JOB):
        problems.append("the stream does not end with the end of job")
    if where_at is not None:
        print(f"where: {where}")
    if problems:
        print("FAIL: " + "; ".join(problems[:3]))
        return 1
    print(f"whole: {pages} pages")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
