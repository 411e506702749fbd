#!/usr/bin/env python3
"""Draws the page's pictures and the application icons (Python stdlib only).

Writes:
  dist/assets/logo-word-white.png  400 x 81, white word mark on transparent
  dist/assets/logo-mark-white.png  291 x 64, white logo mark on transparent
  dist/assets/app-icon.png         512 x 512 application icon
  icons/icon.png                   the same icon
  icons/icon.ico                   16, 24, 32, 48, 64 and 256 px, 32-bit BMP entries
  dist/assets/appicons/*.png       128 x 128 icons of the company's apps and downloads,
                                   one per name that config/build-settings.json lists

Shapes are drawn as strokes and discs and sampled several times per pixel, so
the edges come out smooth. Run from anywhere: paths are relative to the repo.
"""
import colorsys
import json
import math
import os
import struct
import zlib

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
SAMPLES = 4  # per axis and pixel

# ---------------------------------------------------------------- drawing


def seg_dist(px, py, ax, ay, bx, by):
    dx, dy = bx - ax, by - ay
    len2 = dx * dx + dy * dy
    t = 0.0 if len2 == 0 else max(0.0, min(1.0, ((px - ax) * dx + (py - ay) * dy) / len2))
    qx, qy = ax + t * dx - px, ay + t * dy - py
    return math.hypot(qx, qy)


class Strokes:
    """Line segments with round ends, all of one width."""

    def __init__(self, segments, width):
        self.segments = segments
        self.half = width / 2
        xs = [c for s in segments for c in (s[0], s[2])]
        ys = [c for s in segments for c in (s[1], s[3])]
        self.box = (min(xs) - self.half, min(ys) - self.half, max(xs) + self.half, max(ys) + self.half)

    def inside(self, x, y):
        return any(seg_dist(x, y, *s) <= self.half for s in self.segments)


class Ring:
    def __init__(self, cx, cy, r, width):
        self.cx, self.cy, self.r, self.half = cx, cy, r, width / 2
        o = r + self.half
        self.box = (cx - o, cy - o, cx + o, cy + o)

    def inside(self, x, y):
        return abs(math.hypot(x - self.cx, y - self.cy) - self.r) <= self.half


class RoundRect:
    def __init__(self, x0, y0, x1, y1, radius):
        self.x0, self.y0, self.x1, self.y1, self.rad = x0, y0, x1, y1, radius
        self.box = (x0, y0, x1, y1)

    def inside(self, x, y):
        if not (self.x0 <= x <= self.x1 and self.y0 <= y <= self.y1):
            return False
        cx = min(max(x, self.x0 + self.rad), self.x1 - self.rad)
        cy = min(max(y, self.y0 + self.rad), self.y1 - self.rad)
        return math.hypot(x - cx, y - cy) <= self.rad


def coverage(shapes, w, h):
    """Fraction of each pixel covered by any of the shapes (row-major floats)."""
    cov = [0.0] * (w * h)
    step = 1.0 / SAMPLES
    offsets = [(i + 0.5) * step for i in range(SAMPLES)]
    total = SAMPLES * SAMPLES
    for shape in shapes:
        bx0, by0, bx1, by1 = shape.box
        for py in range(max(0, int(by0) - 1), min(h, int(by1) + 2)):
            for px in range(max(0, int(bx0) - 1), min(w, int(bx1) + 2)):
                i = py * w + px
                if cov[i] >= 1.0:
                    continue
                hits = sum(1 for oy in offsets for ox in offsets if shape.inside(px + ox, py + oy))
                cov[i] = max(cov[i], hits / total)
    return cov


def white_on_transparent(shapes, w, h):
    cov = coverage(shapes, w, h)
    return [(255, 255, 255, round(c * 255)) for c in cov]


# ---------------------------------------------------------------- pictures

# Geometric capitals on a 0..1 box (x right, y down), as polylines.
LETTERS = {
    'V': [[(0, 0), (0.5, 1), (1, 0)]],
    'E': [[(1, 0), (0, 0), (0, 1), (1, 1)], [(0, 0.5), (0.8, 0.5)]],
    'L': [[(0, 0), (0, 1), (1, 1)]],
    'M': [[(0, 1), (0, 0), (0.5, 0.6), (1, 0), (1, 1)]],
    'O': [[(0.5 + 0.5 * math.sin(2 * math.pi * i / 48), 0.5 - 0.5 * math.cos(2 * math.pi * i / 48)) for i in range(49)]],
    'R': [[(0, 1), (0, 0), (0.75, 0), (1, 0.25), (0.75, 0.5), (0, 0.5)], [(0.5, 0.5), (1, 1)]],
    'A': [[(0, 1), (0.5, 0), (1, 1)], [(0.22, 0.62), (0.78, 0.62)]],
}


def word_shapes(word, x0, y0, letter_w, letter_h, gap, stroke):
    shapes = []
    x = x0
    for ch in word:
        segs = []
        for line in LETTERS[ch]:
            pts = [(x + px * letter_w, y0 + py * letter_h) for px, py in line]
            segs += [(a[0], a[1], b[0], b[1]) for a, b in zip(pts, pts[1:])]
        shapes.append(Strokes(segs, stroke))
        x += letter_w + gap
    return shapes


def word_mark():
    w, h = 400, 81
    stroke = 9
    letter_h = 81 - 2 * 12
    letter_w = 42
    gap = (w - 2 * 10 - 7 * letter_w) / 6
    return w, h, white_on_transparent(word_shapes('VELMORA', 10 + stroke / 2, 12, letter_w - stroke, letter_h, gap + stroke, stroke), w, h)


def logo_mark():
    # A ring holding a "V", then three bars: the company's mark.
    w, h = 291, 64
    shapes = [
        Ring(32, 32, 26, 6),
        Strokes([(20, 20, 32, 44), (32, 44, 44, 20)], 6),
    ]
    for i, length in enumerate((200, 160, 120)):
        y = 18 + i * 14
        shapes.append(Strokes([(80, y, 80 + length, y)], 7))
    return w, h, white_on_transparent(shapes, w, h)


def app_icon(size):
    """Rounded square in the accent gradient with a white "Q" ring."""
    s = size / 512
    back = coverage([RoundRect(16 * s, 16 * s, 496 * s, 496 * s, 112 * s)], size, size)
    front = coverage([Ring(256 * s, 246 * s, 118 * s, 44 * s),
                      Strokes([(300 * s, 300 * s, 378 * s, 380 * s)], 44 * s)], size, size)
    top, bottom = (0xb4, 0x9c, 0xe0), (0x85, 0x67, 0xab)
    pixels = []
    for y in range(size):
        for x in range(size):
            i = y * size + x
            t = (x + y) / (2 * max(1, size - 1))
            base = [round(top[k] + (bottom[k] - top[k]) * t) for k in range(3)]
            f = front[i]
            rgb = tuple(round(base[k] * (1 - f) + 255 * f) for k in range(3))
            pixels.append(rgb + (round(back[i] * 255),))
    return pixels


# Motifs of the company app icons, white on a coloured tile, on a 0..128 box.
def motif(kind, s):
    c = 64 * s
    if kind == 0:  # ring with a dot
        return [Ring(c, c, 30 * s, 10 * s), RoundRect(c - 7 * s, c - 7 * s, c + 7 * s, c + 7 * s, 7 * s)]
    if kind == 1:  # three bars
        return [Strokes([(36 * s, y * s, 92 * s, y * s)], 11 * s) for y in (42, 64, 86)]
    if kind == 2:  # four squares
        return [RoundRect(x * s, y * s, (x + 24) * s, (y + 24) * s, 6 * s) for x in (38, 66) for y in (38, 66)]
    if kind == 3:  # chevron
        return [Strokes([(40 * s, 46 * s, 64 * s, 80 * s), (64 * s, 80 * s, 88 * s, 46 * s)], 12 * s)]
    if kind == 4:  # plus
        return [Strokes([(c, 36 * s, c, 92 * s), (36 * s, c, 92 * s, c)], 12 * s)]
    if kind == 5:  # two rings
        return [Ring(50 * s, c, 18 * s, 8 * s), Ring(78 * s, c, 18 * s, 8 * s)]
    if kind == 6:  # play triangle
        return [Strokes([(48 * s, 40 * s, 48 * s, 88 * s), (48 * s, 88 * s, 88 * s, 64 * s),
                         (88 * s, 64 * s, 48 * s, 40 * s)], 10 * s)]
    return [Strokes([(38 * s, 84 * s, 58 * s, 50 * s), (58 * s, 50 * s, 72 * s, 70 * s),
                     (72 * s, 70 * s, 92 * s, 40 * s)], 10 * s)]  # rising line


def company_icon(index, size=128):
    """A rounded tile in a hue of its own with a white motif."""
    s = size / 128
    hue = (0.72 + index * 0.137) % 1.0
    top = [round(255 * v) for v in colorsys.hls_to_rgb(hue, 0.66, 0.55)]
    bottom = [round(255 * v) for v in colorsys.hls_to_rgb(hue, 0.42, 0.45)]
    back = coverage([RoundRect(4 * s, 4 * s, 124 * s, 124 * s, 28 * s)], size, size)
    front = coverage(motif(index % 8, s), size, size)
    pixels = []
    for y in range(size):
        for x in range(size):
            i = y * size + x
            t = y / max(1, size - 1)
            base = [round(top[k] + (bottom[k] - top[k]) * t) for k in range(3)]
            f = front[i]
            rgb = tuple(round(base[k] * (1 - f) + 255 * f) for k in range(3))
            pixels.append(rgb + (round(back[i] * 255),))
    return pixels


def company_icon_names():
    """Icon files of the built-in apps, the built-in downloads (id + ".png") and
    the apps that only the catalogue names, in the order of the build settings."""
    with open(os.path.join(ROOT, 'config', 'build-settings.json'), encoding='utf-8') as f:
        catalog = json.load(f)['catalog']
    names = [row[4] for row in catalog['apps']] + [row[0] + '.png' for row in catalog['downloads']]
    return names + catalog['catalogue_icons']


# ---------------------------------------------------------------- files


def png_bytes(w, h, pixels):
    raw = bytearray()
    for y in range(h):
        raw.append(0)
        for r, g, b, a in pixels[y * w:(y + 1) * w]:
            raw += bytes((r, g, b, a))

    def chunk(kind, data):
        body = kind + data
        return struct.pack('>I', len(data)) + body + struct.pack('>I', zlib.crc32(body) & 0xffffffff)

    return (b'\x89PNG\r\n\x1a\n'
            + chunk(b'IHDR', struct.pack('>IIBBBBB', w, h, 8, 6, 0, 0, 0))
            + chunk(b'IDAT', zlib.compress(bytes(raw), 9))
            + chunk(b'IEND', b''))


def bmp_entry(size, pixels):
    """Icon image: BITMAPINFOHEADER, bottom-up BGRA rows, then the AND mask."""
    header = struct.pack('<IiiHHIIiiII', 40, size, size * 2, 1, 32, 0, 0, 0, 0, 0, 0)
    xor = bytearray()
    for y in range(size - 1, -1, -1):
        for r, g, b, a in pixels[y * size:(y + 1) * size]:
            xor += bytes((b, g, r, a))
    row_bytes = ((size + 31) // 32) * 4
    mask = bytearray()
    for y in range(size - 1, -1, -1):
        row = bytearray(row_bytes)
        for x in range(size):
            if pixels[y * size + x][3] == 0:
                row[x // 8] |= 0x80 >> (x % 8)
        mask += row
    return header + bytes(xor) + bytes(mask)


def ico_bytes(images):
    head = struct.pack('<HHH', 0, 1, len(images))
    offset = 6 + 16 * len(images)
    entries, bodies = b'', b''
    for size, data in images:
        dim = 0 if size >= 256 else size
        entries += struct.pack('<BBBBHHII', dim, dim, 0, 0, 1, 32, len(data), offset)
        bodies += data
        offset += len(data)
    return head + entries + bodies


def write(rel, data):
    path = os.path.join(ROOT, rel)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, 'wb') as f:
        f.write(data)
    print(rel, len(data), 'bytes')


def main():
    w, h, px = word_mark()
    write('dist/assets/logo-word-white.png', png_bytes(w, h, px))
    w, h, px = logo_mark()
    write('dist/assets/logo-mark-white.png', png_bytes(w, h, px))
    icon = png_bytes(512, 512, app_icon(512))
    write('dist/assets/app-icon.png', icon)
    write('icons/icon.png', icon)
    write('icons/icon.ico', ico_bytes([(s, bmp_entry(s, app_icon(s))) for s in (16, 24, 32, 48, 64, 256)]))
    for index, name in enumerate(company_icon_names()):
        write('dist/assets/appicons/' + name, png_bytes(128, 128, company_icon(index)))


if __name__ == '__main__':
    main()
