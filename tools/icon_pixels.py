#!/usr/bin/env python3
"""Writes the window's icon into C++ from the PNGs the build renders of packaging/morvinox.svg,
so that the window carries the very icon the package installs, in every size given.

    tools/icon_pixels.py out.cpp 16.png 32.png ...

The pixels come out as _NET_WM_ICON has them: for each image its width, its height, then its
pixels row by row from the top, each as 0xAARRGGBB, not premultiplied. Only what rsvg-convert
writes is read: 8-bit RGBA, not interlaced.
"""

import struct
import sys
import zlib


def read_png(path):
    data = open(path, "rb").read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        sys.exit("%s: not a PNG" % path)
    pos, compressed, size = 8, b"", None
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos : pos + 8])
        body = data[pos + 8 : pos + 8 + length]
        pos += 12 + length
        if kind == b"IHDR":
            width, height, depth, colour, _, _, interlace = struct.unpack(">IIBBBBB", body)
            if (depth, colour, interlace) != (8, 6, 0):
                sys.exit("%s: not 8-bit RGBA without interlacing" % path)
            size = width, height
        elif kind == b"IDAT":
            compressed += body
        elif kind == b"IEND":
            break
    if size is None:
        sys.exit("%s: no image header" % path)
    width, height = size
    raw = zlib.decompress(compressed)
    stride = width * 4
    rows, previous, pos = [], bytearray(stride), 0
    for _ in range(height):
        kind, line = raw[pos], bytearray(raw[pos + 1 : pos + 1 + stride])
        pos += 1 + stride
        for i in range(stride):
            left = line[i - 4] if i >= 4 else 0
            up = previous[i]
            corner = previous[i - 4] if i >= 4 else 0
            if kind == 1:
                line[i] = (line[i] + left) & 0xFF
            elif kind == 2:
                line[i] = (line[i] + up) & 0xFF
            elif kind == 3:
                line[i] = (line[i] + (left + up) // 2) & 0xFF
            elif kind == 4:
                guess = left + up - corner
                nearest = min((abs(guess - left), 0, left), (abs(guess - up), 1, up), (abs(guess - corner), 2, corner))
                line[i] = (line[i] + nearest[2]) & 0xFF
            elif kind != 0:
                sys.exit("%s: unknown row filter %d" % (path, kind))
        rows.append(line)
        previous = line
    return width, height, rows


def main():
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    values = []
    for path in sys.argv[2:]:
        width, height, rows = read_png(path)
        values += [width, height]
        for line in rows:
            for i in range(0, len(line), 4):
                r, g, b, a = line[i : i + 4]
                values.append(a << 24 | r << 16 | g << 8 | b)
    lines = []
    for i in range(0, len(values), 8):
        lines.append("    " + ", ".join("0x%08x" % v for v in values[i : i + 8]) + ",")
    with open(sys.argv[1], "w") as out:
        out.write("// Made by tools/icon_pixels.py from the icons rendered of packaging/morvinox.svg.\n")
        out.write("#include \"x11/window_icon.h\"\n\n")
        out.write("namespace engine::detail {\n\n")
        out.write("const std::uint32_t window_icon_pixels[] = {\n")
        out.write("\n".join(lines) + "\n};\n")
        out.write("const std::size_t window_icon_length = %d;\n\n" % len(values))
        out.write("}  // namespace engine::detail\n")


main()
