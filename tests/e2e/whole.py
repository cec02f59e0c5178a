#!/usr/bin/env python3
"""Whether a window shows its texts whole at its size.

Usage: whole.py AT-SIZE.ppm WIDER.ppm ELLIPSES. The two are 8-bit captures
of one window, the second wider and as tall; ELLIPSES is the number of "…"
that the texts the window shows hold themselves.

Two ways a text is cut, two checks:
- A text cut short ends in "…" ("Тек…ент"): the capture at size must show
  exactly ELLIPSES of them. An ellipsis is found as three dots side by side
  on one line, evenly spaced, with no other ink above or between them (the
  dots of "26.12.2026" have digits between them). Giving the window a text
  holding "…" of its own shows the check sees them.
- A text that wants more room than it has differs from itself in the wider
  window, where widening only adds room: each pixel row at size must be
  the row of the wider capture less a band of the extra width somewhere in
  it (in whatever stretches), so that the row's start and end, matched from
  either side, cover it whole.
Prints what it finds cut and exits 1 if anything is.
"""
import sys

INK = 160  # darker than this is text
DARK = 80  # a dot of text has a pixel this dark
DOT = 3  # a dot fits in DOT x DOT pixels


def read_ppm(path):
    with open(path, "rb") as file:
        data = file.read()
    fields, at = [], 0
    while len(fields) < 4:
        while data[at:at + 1].isspace():
            at += 1
        if data[at:at + 1] == b"#":
            at = data.index(b"\n", at)
            continue
        end = at
        while not data[end:end + 1].isspace():
            end += 1
        fields.append(data[at:end])
        at = end
    if fields[0] != b"P6" or fields[3] != b"255":
        sys.exit(f"{path}: not an 8-bit PPM capture")
    return int(fields[1]), int(fields[2]), data[at + 1:]


def ellipses(width, height, pixels):
    """The places (x, y) of the ellipses in a capture."""
    light = [(299 * pixels[3 * i] + 587 * pixels[3 * i + 1] + 114 * pixels[3 * i + 2]) // 1000
             for i in range(width * height)]
    ink = [value < INK for value in light]
    # The dots: small blobs of ink (8-connected) with a dark pixel.
    seen = [False] * (width * height)
    dots = {}  # bottom row -> [(left, right, top)]
    for start in range(width * height):
        if not ink[start] or seen[start]:
            continue
        seen[start] = True
        stack, blob = [start], []
        while stack:
            i = stack.pop()
            blob.append(i)
            x, y = i % width, i // width
            for ny in (y - 1, y, y + 1):
                for nx in (x - 1, x, x + 1):
                    j = ny * width + nx
                    if 0 <= nx < width and 0 <= ny < height and ink[j] and not seen[j]:
                        seen[j] = True
                        stack.append(j)
        xs = [i % width for i in blob]
        ys = [i // width for i in blob]
        if (max(xs) - min(xs) < DOT and max(ys) - min(ys) < DOT and
                min(light[i] for i in blob) < DARK):
            dots.setdefault(max(ys), []).append((min(xs), max(xs), min(ys)))
    found = []
    for bottom, row in dots.items():
        row.sort()
        for first, second, third in zip(row, row[1:], row[2:]):
            step, next_step = second[0] - first[0], third[0] - second[0]
            if not (2 <= step <= 3 * DOT and abs(step - next_step) <= 1):
                continue
            trio = (first, second, third)
            # Nothing else in the glyph's box: above the dots and between them.
            alone = all(
                not ink[y * width + x] or
                any(left <= x <= right and top <= y for left, right, top in trio)
                for y in range(max(0, bottom - 4 * DOT), bottom + 1)
                for x in range(first[0], third[1] + 1))
            if alone:
                found.append((first[0], bottom))
    return found


def rows_cut(width, height, narrow, wide_width, wide):
    """The rows of the capture at size that are not the wider one's less a band."""
    cut = []
    for y in range(height):
        row = narrow[y * width * 3:(y + 1) * width * 3]
        wide_row = wide[y * wide_width * 3:(y + 1) * wide_width * 3]
        start = 0
        while start < width and row[start * 3:start * 3 + 3] == wide_row[start * 3:start * 3 + 3]:
            start += 1
        end = 0
        while end < width and (row[(width - 1 - end) * 3:(width - end) * 3] ==
                               wide_row[(wide_width - 1 - end) * 3:(wide_width - end) * 3]):
            end += 1
        if start + end < width:
            cut.append(f"row {y}: x {start} to {width - end}")
    return cut


def main():
    width, height, narrow = read_ppm(sys.argv[1])
    wide_width, wide_height, wide = read_ppm(sys.argv[2])
    own = int(sys.argv[3])
    if wide_height != height or wide_width <= width:
        sys.exit(f"the captures are {width}x{height} and {wide_width}x{wide_height}")
    failed = False
    found = ellipses(width, height, narrow)
    if len(found) != own:
        print(f"{len(found)} ellipses at", *found, f"where the texts hold {own}")
        failed = True
    cut = rows_cut(width, height, narrow, wide_width, wide)
    if cut:
        print(f"{len(cut)} rows differ from the wider window's:", *cut[:10], sep="\n  ")
        failed = True
    sys.exit(1 if failed else 0)


main()
