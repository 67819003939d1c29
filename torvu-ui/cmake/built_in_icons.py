"""Draws the toolkit's eight built-in icons, white shapes with smooth edges on a transparent
ground (the image widget tints them), and writes them as PNG files (RGBA, 8 bits a channel, not
interlaced) embedded in a C++ source. Only the standard library is used, so every run gives the
same bytes.

usage: built_in_icons.py OUTPUT.cpp [FOLDER_FOR_PNG_COPIES]
"""
import math
import os
import struct
import sys
import zlib


# ---- Signed distances, in pixels (negative inside) -----------------------------------------------

def capsule(px, py, ax, ay, bx, by, radius):
    dx, dy = bx - ax, by - ay
    qx, qy = px - ax, py - ay
    length2 = dx * dx + dy * dy
    t = 0.0 if length2 == 0.0 else max(0.0, min(1.0, (qx * dx + qy * dy) / length2))
    ex, ey = qx - dx * t, qy - dy * t
    return math.sqrt(ex * ex + ey * ey) - radius


def rounded_box(px, py, x0, y0, x1, y1, radius):
    cx, cy = (x0 + x1) * 0.5, (y0 + y1) * 0.5
    hx, hy = (x1 - x0) * 0.5 - radius, (y1 - y0) * 0.5 - radius
    qx, qy = abs(px - cx) - hx, abs(py - cy) - hy
    outside = math.sqrt(max(qx, 0.0) ** 2 + max(qy, 0.0) ** 2)
    return outside + min(max(qx, qy), 0.0) - radius


def triangle(px, py, points):
    # Exact distance to a triangle of either winding: the edge distance, negative inside.
    signs = set()
    best = float("inf")
    for i in range(3):
        ax, ay = points[i]
        bx, by = points[(i + 1) % 3]
        best = min(best, capsule(px, py, ax, ay, bx, by, 0.0))
        signs.add((bx - ax) * (py - ay) - (by - ay) * (px - ax) >= 0.0)
    return -best if len(signs) == 1 else best


def polyline(px, py, points, radius):
    return min(capsule(px, py, *points[i], *points[i + 1], radius) for i in range(len(points) - 1))


def arc(px, py, cx, cy, radius, half_width, start, sweep):
    """A ring segment from angle `start` over `sweep` radians (clockwise on screen), round ends."""
    angle = math.atan2(py - cy, px - cx)
    offset = (angle - start) % (2.0 * math.pi)
    if offset <= sweep:
        return abs(math.hypot(px - cx, py - cy) - radius) - half_width
    ends = [(cx + radius * math.cos(a), cy + radius * math.sin(a)) for a in (start, start + sweep)]
    return min(math.hypot(px - ex, py - ey) for ex, ey in ends) - half_width


# ---- The icons -------------------------------------------------------------------------------------

def folder(x, y):
    return min(rounded_box(x, y, 6, 18, 58, 54, 4), rounded_box(x, y, 6, 11, 28, 24, 3))


def revert(x, y):
    # An arrow turning back: three quarters of a ring, its head at the top pointing left.
    cx, cy, radius = 33.0, 38.0, 21.0
    ring = arc(x, y, cx, cy, radius, 3.5, -math.pi * 0.5 + 0.15, math.pi * 1.5 - 0.15)
    head = triangle(x, y, [(cx + 2.0, cy - radius - 11.0), (cx - 11.0, cy - radius), (cx + 2.0, cy - radius + 11.0)])
    return min(ring, head)


def add(x, y):
    return min(capsule(x, y, 32, 12, 32, 52, 5), capsule(x, y, 12, 32, 52, 32, 5))


def check(x, y):
    return polyline(x, y, [(12, 33), (26, 47), (52, 17)], 4.5)


def remove(x, y):
    return capsule(x, y, 7, 16, 25, 16, 3)


def shuffle(x, y):
    upper = polyline(x, y, [(8, 18), (20, 18), (40, 46), (48, 46)], 2.5)
    lower = polyline(x, y, [(8, 46), (20, 46), (40, 18), (48, 18)], 2.5)
    heads = min(triangle(x, y, [(46, 9), (58, 18), (46, 27)]), triangle(x, y, [(46, 37), (58, 46), (46, 55)]))
    return min(upper, lower, heads)


def bind(x, y):
    # Two chain links, each the outline of a stadium, at 45 degrees.
    first = abs(capsule(x, y, 150, 362, 238, 274, 0.0) - 74.0) - 24.0
    second = abs(capsule(x, y, 274, 238, 362, 150, 0.0) - 74.0) - 24.0
    return min(first, second)


# The ten digits of the bit labels, 3 x 5 pixels each, one string a row ('#' lit).
DIGITS = [
    ["###", "#.#", "#.#", "#.#", "###"],
    [".#.", "##.", ".#.", ".#.", "###"],
    ["###", "..#", "###", "#..", "###"],
    ["###", "..#", ".##", "..#", "###"],
    ["#.#", "#.#", "###", "..#", "..#"],
    ["###", "#..", "###", "..#", "###"],
    ["###", "#..", "###", "#.#", "###"],
    ["###", "..#", ".#.", ".#.", ".#."],
    ["###", "#.#", "###", "#.#", "###"],
    ["###", "#.#", "###", "..#", "###"],
]


def bits(x, y):
    # Glyph k in the k-th 8 x 8 cell: the number k in whole pixels (a distance of -0.5 inside,
    # 0.5 outside gives exactly opaque and clear), one digit centred, two side by side with a
    # pixel between them, rows 1 to 5.
    cell = int(x // 8)
    column, row = int(x) - cell * 8, int(y) - 1
    if not 0 <= row < 5:
        return 0.5
    digits = str(cell)
    left = 3 if len(digits) == 1 else 1
    for index, digit in enumerate(digits):
        offset = column - (left + 4 * index)
        if 0 <= offset < 3 and DIGITS[int(digit)][row][offset] == "#":
            return -0.5
    return 0.5


ICONS = [
    ("folder", 64, 64, folder),
    ("revert", 66, 70, revert),
    ("add", 64, 64, add),
    ("check", 64, 64, check),
    ("remove", 32, 32, remove),
    ("shuffle", 64, 64, shuffle),
    ("bind", 512, 512, bind),
    ("bits", 256, 8, bits),
]


def render(width, height, shape):
    rows = []
    for row in range(height):
        line = bytearray([0])  # filter: none
        cy = row + 0.5
        for column in range(width):
            distance = shape(column + 0.5, cy)
            alpha = max(0.0, min(1.0, 0.5 - distance))
            line += bytes((255, 255, 255, int(alpha * 255.0 + 0.5)))
        rows.append(bytes(line))
    return b"".join(rows)


def png(width, height, raw):
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)  # RGBA, 8 bits, no interlace
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9))
            + chunk(b"IEND", b""))


def main():
    if len(sys.argv) not in (2, 3):
        sys.exit(__doc__)
    output = sys.argv[1]
    copies = sys.argv[2] if len(sys.argv) == 3 else None
    lines = [
        "// Generated by torvu-ui/cmake/built_in_icons.py; do not edit.",
        "#include <cstddef>",
        "namespace torvu::built_in_icon_data {",
    ]
    names = []
    for index, (name, width, height, shape) in enumerate(ICONS):
        data = png(width, height, render(width, height, shape))
        if copies:
            os.makedirs(copies, exist_ok=True)
            with open(os.path.join(copies, name + ".png"), "wb") as f:
                f.write(data)
        array = f"kIcon{index}"
        names.append((array, len(data)))
        lines.append(f"static const unsigned char {array}[{len(data)}] = {{")
        for start in range(0, len(data), 24):
            lines.append(",".join(str(b) for b in data[start:start + 24]) + ",")
        lines.append("};")
    lines.append(f"extern const unsigned char* const kPngs[{len(ICONS)}];")
    lines.append(f"const unsigned char* const kPngs[{len(ICONS)}] = {{" + ", ".join(a for a, _ in names) + "};")
    lines.append(f"extern const std::size_t kPngSizes[{len(ICONS)}];")
    lines.append(f"const std::size_t kPngSizes[{len(ICONS)}] = {{" + ", ".join(str(n) for _, n in names) + "};")
    lines.append("}  // namespace torvu::built_in_icon_data")
    with open(output, "w", encoding="ascii") as f:
        f.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
