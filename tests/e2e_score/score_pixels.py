#!/usr/bin/env python3
"""Checks a capture of the 3D score control taken from the X display (a
binary PPM): the display's dark grey background (51, 51, 51) with the score
drawn on it in the red light of its lighting.
   score_pixels.py CONTROL.ppm
Prints what it counted; exit 1 when the score is not to be seen."""
import sys


def read_ppm(path):
    data = open(path, "rb").read()
    fields, at = [], 0
    while len(fields) < 4:
        while data[at:at + 1].isspace():
            at += 1
        if data[at:at + 1] == b"#":
            at = data.index(b"\n", at)
            continue
        start = at
        while not data[at:at + 1].isspace():
            at += 1
        fields.append(data[start:at])
    if fields[0] != b"P6" or int(fields[3]) != 255:
        sys.exit("%s is not an 8-bit binary PPM" % path)
    width, height = int(fields[1]), int(fields[2])
    pixels = data[at + 1:at + 1 + width * height * 3]
    return width, height, [tuple(pixels[i:i + 3]) for i in range(0, len(pixels), 3)]


def main():
    width, height, pixels = read_ppm(sys.argv[1])
    total = width * height
    background = sum(1 for p in pixels if all(abs(c - 51) <= 3 for c in p))
    text = sum(1 for r, g, b in pixels if r >= 90 and r - g >= 40 and r - b >= 40)
    print("%s: %d x %d, background %d, text %d" % (sys.argv[1], width, height, background, text))
    ok = total > 0 and background * 2 >= total and text >= 30
    print("ok" if ok else "FAIL: the score is not on the display")
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
