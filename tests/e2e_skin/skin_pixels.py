#!/usr/bin/env python3
"""Checks a screenshot (xwd -root) of the skinned main dialog placed at LEFT, TOP.
   skin_pixels.py SHOT.xwd LEFT TOP
Places are the dialog's client pixels at 96 DPI (template 129: a dialog unit is
1.5 x 1.625 pixels there). Prints what it measured; exit 1 on a failed check."""
import struct
import sys


def read_xwd(path):
    data = open(path, "rb").read()
    header = struct.unpack(">25I", data[:100])
    header_size, _, pixmap_format, _, width, height = header[:6]
    byte_order, bits_per_pixel, bytes_per_line = header[7], header[11], header[12]
    masks, ncolors = header[14:17], header[19]
    if pixmap_format != 2 or bits_per_pixel not in (24, 32):
        sys.exit("unexpected xwd format %d/%d bpp" % (pixmap_format, bits_per_pixel))
    size = bits_per_pixel // 8
    pixels = data[header_size + 12 * ncolors:]
    endian = "<" if byte_order == 0 else ">"
    shifts = [(m, (m & -m).bit_length() - 1) for m in masks]

    def pixel(x, y):
        offset = y * bytes_per_line + size * x
        value = int.from_bytes(pixels[offset:offset + size], "little" if endian == "<" else "big")
        return tuple((value & m) >> s for m, s in shifts)

    return width, height, pixel


def main():
    shot, left, top = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
    width, height, pixel = read_xwd(shot)
    at = lambda x, y: pixel(left + x, top + y)
    failures = []

    def check(ok, what):
        print(("ok   " if ok else "FAIL ") + what)
        if not ok:
            failures.append(what)

    def near(colour, wanted, tolerance=24):
        return all(abs(a - b) <= tolerance for a, b in zip(colour, wanted))

    # The colour key: no magenta pixel of the picture reaches the screen.
    magenta = sum(1 for y in range(0, 480, 2) for x in range(0, 400, 2) if at(x, y) == (255, 0, 255))
    check(magenta == 0, "no magenta in the window (%d found)" % magenta)
    # The skin: its orange frame and the wordmark in the header.
    check(near(at(200, 1), (245, 75, 0)), "orange frame at the top edge %s" % (at(200, 1),))
    check(near(at(1, 240), (245, 75, 0)), "orange frame at the left edge %s" % (at(1, 240),))
    orange = sum(1 for y in range(14, 50) for x in range(24, 140) if near(at(x, y), (245, 75, 0)))
    check(orange > 300, "wordmark in the header (%d orange pixels)" % orange)
    # The see-through corner shows what lies behind, not the frame.
    check(not near(at(1, 1), (245, 75, 0)), "top-left corner is see-through %s" % (at(1, 1),))

    # The chosen items of the three drop-down lists: white text on black,
    # field areas left of each list's arrow button.
    fields = {"GPU (1034)": (27, 65, 66, 80), "stress test (1097)": (27, 139, 150, 154),
              "benchmark (1098)": (27, 189, 150, 204)}
    for name, (x0, y0, x1, y1) in fields.items():
        area = [at(x, y) for y in range(y0, y1) for x in range(x0, x1)]
        dark = sum(1 for c in area if max(c) < 64)
        bright = sum(1 for c in area if min(c) > 190)
        check(dark > len(area) // 2 and bright >= 12,
              "%s field is dark with readable text (%d dark, %d bright of %d)" % (name, dark, bright, len(area)))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
