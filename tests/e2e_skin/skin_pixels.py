#!/usr/bin/env python3
"""Checks a capture of the skinned main dialog (a 24-bit BMP of the window).
   skin_pixels.py WINDOW.bmp
Places are the dialog's pixels at 96 DPI (template 129: a dialog unit is
1.5 x 1.625 pixels there). Prints what it measured; exit 1 on a failed check."""
import struct
import sys


def read_bmp(path):
    data = open(path, "rb").read()
    if data[:2] != b"BM":
        sys.exit("%s is not a BMP file" % path)
    offset = struct.unpack_from("<I", data, 10)[0]
    width, height, _, bits = struct.unpack_from("<iiHH", data, 18)
    if bits != 24 or height <= 0:
        sys.exit("unexpected BMP: %d bits, height %d" % (bits, height))
    row_bytes = (width * 3 + 3) & ~3

    def pixel(x, y):
        at = offset + (height - 1 - y) * row_bytes + 3 * x
        blue, green, red = data[at:at + 3]
        return red, green, blue

    return width, height, pixel


def main():
    width, height, at = read_bmp(sys.argv[1])
    failures = []

    def check(ok, what):
        print(("ok   " if ok else "FAIL ") + what)
        if not ok:
            failures.append(what)

    def near(colour, wanted, tolerance=24):
        return all(abs(a - b) <= tolerance for a, b in zip(colour, wanted))

    check((width, height) == (400, 480), "window of 400 x 480 (%d x %d)" % (width, height))
    # The colour key: no magenta pixel of the picture is shown.
    magenta = sum(1 for y in range(0, 480, 2) for x in range(0, 400, 2) if at(x, y) == (255, 0, 255))
    check(magenta == 0, "no magenta in the window (%d found)" % magenta)
    # The skin: its orange frame and the wordmark in the header.
    check(near(at(200, 1), (245, 75, 0)), "orange frame at the top edge %s" % (at(200, 1),))
    check(near(at(1, 240), (245, 75, 0)), "orange frame at the left edge %s" % (at(1, 240),))
    orange = sum(1 for y in range(14, 50) for x in range(24, 140) if near(at(x, y), (245, 75, 0)))
    check(orange > 300, "wordmark in the header (%d orange pixels)" % orange)
    # The see-through corner is not drawn as part of the frame.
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
