#!/usr/bin/env python3
"""Seeds for the fuzz targets from the movies under a folder, in one process.
  seeds.py movies FOLDER OUT   every movie up to 64 KiB, named by a hash of its path
  seeds.py actions FOLDER OUT  the action blocks (DoAction, DoInitAction, also inside sprites)
                               as inputs of the avm1 target: one byte choosing the SWF version,
                               then the actions
  seeds.py abc FOLDER OUT      the bytecode of every DoABC tag, as inputs of the abc target"""
import hashlib
import os
import shutil
import struct
import sys
import zlib


def tags(data, pos, end):
    while pos + 2 <= end:
        (code_len,) = struct.unpack_from("<H", data, pos)
        pos += 2
        code, length = code_len >> 6, code_len & 0x3F
        if length == 0x3F:
            if pos + 4 > end:
                return
            (length,) = struct.unpack_from("<I", data, pos)
            pos += 4
        if code == 0 or pos + length > end:
            return
        yield code, pos, length
        pos += length


def blocks(data, pos, end, depth=0):
    for code, at, length in tags(data, pos, end):
        if code == 12:
            yield data[at:at + length]
        elif code == 59 and length > 2:
            yield data[at + 2:at + length]
        elif code == 39 and length > 4 and depth < 4:
            yield from blocks(data, at + 4, at + length, depth + 1)


def abc_blocks(data, pos, end):
    for code, at, length in tags(data, pos, end):
        if code == 72:
            yield data[at:at + length]
        elif code == 82 and length > 4:
            name_end = data.find(b"\0", at + 4, at + length)
            if name_end >= 0:
                yield data[name_end + 1:at + length]


def movie_blocks(raw, abc=False):
    if len(raw) < 9 or raw[1:3] != b"WS" or raw[0:1] not in (b"F", b"C"):
        return
    version = raw[3]
    body = raw[8:]
    if raw[0:1] == b"C":
        try:
            body = zlib.decompressobj().decompress(body, 1 << 24)
        except zlib.error:
            return
    data = raw[:8] + body
    nbits = data[8] >> 3
    pos = 8 + (5 + 4 * nbits + 7) // 8 + 4  # frame rectangle, rate, count
    if abc:
        yield from abc_blocks(data, pos, len(data))
        return
    for block in blocks(data, pos, len(data)):
        yield bytes([min(max(version, 4), 10) - 4]) + block


def main():
    mode, src, out = sys.argv[1], sys.argv[2], sys.argv[3]
    os.makedirs(out, exist_ok=True)
    for folder, _, files in os.walk(src):
        for name in files:
            if not name.endswith(".swf"):
                continue
            path = os.path.join(folder, name)
            if mode == "movies":
                if os.path.getsize(path) > 65536:
                    continue
                target = os.path.join(out, hashlib.md5(path.encode()).hexdigest()[:16] + ".swf")
                if not os.path.exists(target):
                    shutil.copyfile(path, target)
                continue
            with open(path, "rb") as f:
                raw = f.read(1 << 20)
            for seed in movie_blocks(raw, abc=(mode == "abc")):
                if 1 < len(seed) <= 65536:
                    digest = hashlib.md5(seed).hexdigest()[:16]
                    suffix = ".abc" if mode == "abc" else ".act"
                    with open(os.path.join(out, digest + suffix), "wb") as f:
                        f.write(seed)


if __name__ == "__main__":
    main()
