#!/usr/bin/env python3
"""Writes the sample server's game movies (small uncompressed SWF files).

Run from anywhere: python3 make_games.py. The movies are committed; rerun after changing this
script.
"""
import math
import os
import struct

TWIPS = 20
WIDTH, HEIGHT = 320, 240


class Bits:
    def __init__(self):
        self.out = bytearray()
        self.acc = 0
        self.n = 0

    def u(self, value, bits):
        for i in range(bits - 1, -1, -1):
            self.acc = (self.acc << 1) | ((value >> i) & 1)
            self.n += 1
            if self.n == 8:
                self.out.append(self.acc)
                self.acc = self.n = 0

    def s(self, value, bits):
        self.u(value & ((1 << bits) - 1), bits)

    def align(self):
        if self.n:
            self.u(0, 8 - self.n)
        return bytes(self.out)


def sbits(*values):
    """Bits needed to hold every value as a signed field."""
    need = 1
    for v in values:
        v = int(v)
        n = 1
        while not (-(1 << (n - 1)) <= v < (1 << (n - 1))):
            n += 1
        need = max(need, n)
    return need


def rect(xmin, xmax, ymin, ymax):
    b = Bits()
    n = sbits(xmin, xmax, ymin, ymax)
    b.u(n, 5)
    for v in (xmin, xmax, ymin, ymax):
        b.s(v, n)
    return b.align()


def matrix(tx=0, ty=0, angle=0.0, scale=1.0):
    b = Bits()
    a = d = scale * math.cos(angle)
    r0 = scale * math.sin(angle)
    r1 = -r0
    if a != 1.0 or d != 1.0:
        sx, sy = round(a * 65536), round(d * 65536)
        n = sbits(sx, sy)
        b.u(1, 1)
        b.u(n, 5)
        b.s(sx, n)
        b.s(sy, n)
    else:
        b.u(0, 1)
    if r0 != 0.0:
        k0, k1 = round(r0 * 65536), round(r1 * 65536)
        n = sbits(k0, k1)
        b.u(1, 1)
        b.u(n, 5)
        b.s(k0, n)
        b.s(k1, n)
    else:
        b.u(0, 1)
    tx, ty = round(tx), round(ty)
    n = sbits(tx, ty) if (tx or ty) else 0
    b.u(n, 5)
    if n:
        b.s(tx, n)
        b.s(ty, n)
    return b.align()


def tag(code, body=b""):
    if len(body) < 63:
        return struct.pack("<H", (code << 6) | len(body)) + body
    return struct.pack("<HI", (code << 6) | 0x3F, len(body)) + body


def define_shape(shape_id, color, outline):
    """A filled closed outline. outline: list of ('L', x, y) or ('C', cx, cy, x, y) absolute points
    after a start ('M', x, y); coordinates in twips around the shape's origin."""
    xs = [p[-2] for p in outline] + [p[1] for p in outline if p[0] == 'C']
    ys = [p[-1] for p in outline] + [p[2] for p in outline if p[0] == 'C']
    body = struct.pack("<H", shape_id) + rect(min(xs), max(xs), min(ys), max(ys))
    body += bytes([1, 0x00]) + bytes(color)  # one solid fill
    body += bytes([0])                        # no line styles
    b = Bits()
    b.u(1, 4)  # fill bits
    b.u(0, 4)  # line bits
    _, x0, y0 = outline[0]
    # style change: move to the start, fill style 1
    b.u(0, 1)
    b.u(0, 1)  # new styles
    b.u(0, 1)  # line style
    b.u(1, 1)  # fill style 1
    b.u(0, 1)  # fill style 0
    b.u(1, 1)  # move to
    n = sbits(x0, y0)
    b.u(n, 5)
    b.s(x0, n)
    b.s(y0, n)
    b.u(1, 1)  # fill style 1 index
    x, y = x0, y0
    for p in outline[1:]:
        if p[0] == 'L':
            dx, dy = p[1] - x, p[2] - y
            n = max(sbits(dx, dy), 2)
            b.u(1, 1)
            b.u(1, 1)
            b.u(n - 2, 4)
            b.u(1, 1)  # general line
            b.s(dx, n)
            b.s(dy, n)
            x, y = p[1], p[2]
        else:
            cdx, cdy = p[1] - x, p[2] - y
            adx, ady = p[3] - p[1], p[4] - p[2]
            n = max(sbits(cdx, cdy, adx, ady), 2)
            b.u(1, 1)
            b.u(0, 1)
            b.u(n - 2, 4)
            for v in (cdx, cdy, adx, ady):
                b.s(v, n)
            x, y = p[3], p[4]
    b.u(0, 6)  # end of shape
    return tag(2, body + b.align())


def circle(r):
    pts = [('M', r, 0)]
    k = r / math.cos(math.pi / 8)
    for i in range(1, 9):
        a = i * math.pi / 4
        c = a - math.pi / 8
        pts.append(('C', round(k * math.cos(c)), round(k * math.sin(c)),
                    round(r * math.cos(a)), round(r * math.sin(a))))
    return pts


def polygon(points):
    return [('M',) + tuple(points[0])] + [('L',) + tuple(p) for p in points[1:] + points[:1]]


def place(depth, char_id=None, m=None, move=False):
    flags = (0x02 if char_id is not None else 0) | (0x04 if m is not None else 0) | (0x01 if move else 0)
    body = struct.pack("<BH", flags, depth)
    if char_id is not None:
        body += struct.pack("<H", char_id)
    if m is not None:
        body += m
    return tag(26, body)


def remove(depth):
    return tag(28, struct.pack("<H", depth))


def do_action(actions):
    return tag(12, actions + b"\x00")


STOP = b"\x07"
PLAY = b"\x06"


def goto_frame(index):
    return b"\x81" + struct.pack("<HH", 2, index)


def define_button(button_id, char_id, actions):
    record = bytes([0x0F]) + struct.pack("<HH", char_id, 1) + matrix() + b"\x00"  # empty cxform
    records = record + b"\x00"
    cond = struct.pack("<HH", 0, 0x0008) + actions + b"\x00"  # release inside
    body = struct.pack("<HBH", button_id, 0, 2 + len(records)) + records + cond
    return tag(34, body)


def movie(frames, background, version=6, rate=24):
    tags = tag(9, bytes(background))
    for f in frames:
        tags += f + tag(1)
    tags += tag(0)
    head = rect(0, WIDTH * TWIPS, 0, HEIGHT * TWIPS) + struct.pack("<HH", rate << 8, len(frames))
    size = 8 + len(head) + len(tags)
    return b"FWS" + bytes([version]) + struct.pack("<I", size) + head + tags


def bounce():
    frames = []
    n = 24
    cx = WIDTH * TWIPS // 2
    first = define_shape(1, (255, 200, 0), circle(30 * TWIPS))
    for i in range(n):
        h = abs(math.sin(math.pi * i / n))
        y = round((HEIGHT - 40 - h * 150) * TWIPS)
        m = matrix(cx, y)
        frames.append((first + place(1, 1, m)) if i == 0 else place(1, None, m, move=True))
    return movie(frames, (20, 40, 90))


def spinner():
    frames = []
    n = 24
    blade = polygon([(0, 0), (90 * TWIPS, -20 * TWIPS), (90 * TWIPS, 20 * TWIPS)])
    defs = define_shape(1, (240, 80, 60), blade) + define_shape(2, (250, 250, 250), circle(12 * TWIPS))
    cx, cy = WIDTH * TWIPS // 2, HEIGHT * TWIPS // 2
    for i in range(n):
        a = 2 * math.pi * i / n
        tags = b""
        for k in range(4):
            m = matrix(cx, cy, a + k * math.pi / 2)
            tags += place(1 + k, 1, m) if i == 0 else place(1 + k, None, m, move=True)
        if i == 0:
            tags = defs + tags + place(10, 2, matrix(cx, cy))
        frames.append(tags)
    return movie(frames, (30, 90, 40))


def clicker():
    """Click the square: it spins once and comes back."""
    cx, cy = WIDTH * TWIPS // 2, HEIGHT * TWIPS // 2
    s = 40 * TWIPS
    square = polygon([(-s, -s), (s, -s), (s, s), (-s, s)])
    first = (define_shape(1, (60, 160, 255), square) + define_button(2, 1, PLAY)
             + place(1, 2, matrix(cx, cy)) + do_action(STOP))
    frames = [first]
    n = 18
    for i in range(1, n + 1):
        m = matrix(cx, cy, math.pi * 2 * i / n, 1.0 + 0.5 * math.sin(math.pi * i / n))
        if i == 1:
            frames.append(remove(1) + place(2, 1, m))
        else:
            frames.append(place(2, None, m, move=True))
    frames[-1] += do_action(goto_frame(0) + STOP)
    return movie(frames, (40, 40, 40))


def main():
    out = os.path.join(os.path.dirname(os.path.abspath(__file__)), "uploads", "Flash", "Game")
    os.makedirs(out, exist_ok=True)
    for name, make in (("bounce", bounce), ("spinner", spinner), ("clicker", clicker)):
        with open(os.path.join(out, name + ".swf"), "wb") as f:
            f.write(make())


if __name__ == "__main__":
    main()
