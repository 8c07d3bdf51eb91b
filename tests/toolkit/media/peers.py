#!/usr/bin/env python3
"""Inputs for the codec peer tests, written into a directory with a manifest.

  peers.py zlib  DIR   zlib streams of several inputs at every level, strategy,
                       window size and flush pattern -> DIR/manifest (z raw)
  peers.py png   DIR   PNG files of every colour type and bit depth, with and
                       without tRNS, random filters -> DIR/manifest (png)
  peers.py photo DIR   photo- and screenshot-like PPM/PGM sources -> DIR/*.ppm
"""
import math
import os
import random
import struct
import sys
import zlib


def text_corpus(n):
    rng = random.Random(1)
    words = ("the of and to in is that for it as was with be by on not he this are or his from at "
             "which but have an they you were her she there been one all we their has would when if "
             "window view button table scroll image decode stream buffer pixel render event").split()
    out = []
    size = 0
    while size < n:
        s = " ".join(rng.choice(words) for _ in range(rng.randint(4, 18))).capitalize() + ". "
        if rng.random() < 0.1:
            s += "\n\n"
        out.append(s)
        size += len(s)
    return "".join(out).encode()[:n]


def zlib_inputs():
    rng = random.Random(2)
    mixed = bytearray()
    while len(mixed) < 120000:
        k = rng.random()
        if k < 0.3:
            mixed += bytes([rng.randrange(256)]) * rng.randint(1, 300)
        elif k < 0.6 and len(mixed) > 40000:
            at = rng.randrange(len(mixed) - 300)
            mixed += mixed[at:at + rng.randint(3, 300)]
        else:
            mixed += bytes(rng.randrange(256) for _ in range(rng.randint(1, 50)))
    return {
        "text": text_corpus(300000),
        "random": bytes(rng.randrange(256) for _ in range(50000)),
        "zeros": bytes(100000),
        "mixed": bytes(mixed),
        "empty": b"",
        "one": b"x",
    }


def make_zlib(d):
    lines = []
    for name, data in zlib_inputs().items():
        raw = os.path.join(d, "in_" + name)
        with open(raw, "wb") as f:
            f.write(data)
        variants = []
        for level in range(10):
            for strategy in (zlib.Z_DEFAULT_STRATEGY, zlib.Z_FILTERED, zlib.Z_HUFFMAN_ONLY,
                             zlib.Z_RLE, zlib.Z_FIXED):
                variants.append((level, strategy, 15, 8, None))
        for wbits in (9, 10, 12):
            variants.append((6, zlib.Z_DEFAULT_STRATEGY, wbits, 8, None))
        variants.append((9, zlib.Z_DEFAULT_STRATEGY, 15, 1, None))
        variants.append((9, zlib.Z_DEFAULT_STRATEGY, 15, 9, None))
        variants.append((6, zlib.Z_DEFAULT_STRATEGY, 15, 8, zlib.Z_SYNC_FLUSH))
        variants.append((1, zlib.Z_DEFAULT_STRATEGY, 15, 8, zlib.Z_FULL_FLUSH))
        for level, strategy, wbits, mem, flush in variants:
            c = zlib.compressobj(level, zlib.DEFLATED, wbits, mem, strategy)
            if flush is None:
                z = c.compress(data) + c.flush()
            else:
                z = b""
                for i in range(0, len(data), 7000):
                    z += c.compress(data[i:i + 7000]) + c.flush(flush)
                z += c.flush()
            zp = os.path.join(d, "z_%s_%d_%d_%d_%d_%s" % (name, level, strategy, wbits, mem, flush))
            with open(zp, "wb") as f:
                f.write(z)
            lines.append("%s %s" % (zp, raw))
    with open(os.path.join(d, "manifest"), "w") as f:
        f.write("\n".join(lines) + "\n")


def chunk(t, body):
    return struct.pack(">I", len(body)) + t + body + struct.pack(">I", zlib.crc32(t + body) & 0xFFFFFFFF)


def paeth(a, b, c):
    p = a + b - c
    pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
    if pa <= pb and pa <= pc:
        return a
    return b if pb <= pc else c


def png(w, h, depth, ctype, rows, rng, plte=None, trns=None):
    """rows: lists of raw samples per row; packs them, filters them randomly."""
    channels = {0: 1, 2: 3, 3: 1, 4: 2, 6: 4}[ctype]
    bpp = max(1, channels * depth // 8)
    raw_rows = []
    for samples in rows:
        if depth == 16:
            b = b"".join(struct.pack(">H", s) for s in samples)
        elif depth == 8:
            b = bytes(samples)
        else:
            per = 8 // depth
            b = bytearray((len(samples) + per - 1) // per)
            for i, s in enumerate(samples):
                b[i // per] |= s << (depth * (per - 1 - i % per))
            b = bytes(b)
        raw_rows.append(b)
    out = bytearray()
    prev = bytes(len(raw_rows[0]))
    for y, r in enumerate(raw_rows):
        f = rng.randrange(5)
        out.append(f)
        for i in range(len(r)):
            a = r[i - bpp] if i >= bpp else 0
            b = prev[i] if y else 0
            c = prev[i - bpp] if (y and i >= bpp) else 0
            pred = [0, a, b, (a + b) // 2, paeth(a, b, c)][f]
            out.append((r[i] - pred) & 255)
        prev = r
    data = b"\x89PNG\r\n\x1a\n"
    data += chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, depth, ctype, 0, 0, 0))
    if plte:
        data += chunk(b"PLTE", plte)
    if trns is not None:
        data += chunk(b"tRNS", trns)
    z = zlib.compress(bytes(out), rng.choice([0, 1, 6, 9]))
    # Split the image data over several IDAT chunks.
    step = max(1, len(z) // 3)
    for i in range(0, len(z), step):
        data += chunk(b"IDAT", z[i:i + step])
    data += chunk(b"IEND", b"")
    return data


def make_png(d):
    rng = random.Random(3)
    combos = [(0, 1), (0, 2), (0, 4), (0, 8), (0, 16), (3, 1), (3, 2), (3, 4), (3, 8),
              (2, 8), (2, 16), (4, 8), (4, 16), (6, 8), (6, 16)]
    names = []
    for ctype, depth in combos:
        for with_trns in (False, True):
            if with_trns and ctype in (4, 6):
                continue  # these carry their own alpha
            for (w, h) in ((1, 1), (13, 7), (37, 19)):
                channels = {0: 1, 2: 3, 3: 1, 4: 2, 6: 4}[ctype]
                maxv = (1 << depth) - 1
                plte = trns = None
                if ctype == 3:
                    n = rng.randint(1, 1 << depth)
                    plte = bytes(rng.randrange(256) for _ in range(3 * n))
                    maxv = n - 1  # indices inside the palette
                    if with_trns:
                        trns = bytes(rng.randrange(256) for _ in range(rng.randint(1, n)))
                # Few distinct values, so transparency keys actually match.
                pool = [rng.randint(0, maxv) for _ in range(3)]
                rows = [[rng.choice(pool) if rng.random() < 0.5 else rng.randint(0, maxv)
                         for _ in range(w * channels)] for _ in range(h)]
                if with_trns and ctype == 0:
                    trns = struct.pack(">H", pool[0])
                if with_trns and ctype == 2:
                    k = rows[0][:3]
                    trns = struct.pack(">HHH", *k)
                name = os.path.join(d, "c%d_d%d_%s_%dx%d.png" % (ctype, depth, "t" if with_trns else "n", w, h))
                with open(name, "wb") as f:
                    f.write(png(w, h, depth, ctype, rows, rng, plte, trns))
                names.append(name)
    with open(os.path.join(d, "manifest"), "w") as f:
        f.write("\n".join(names) + "\n")


def photo(w, h, seed):
    rng = random.Random(seed)
    px = bytearray()
    for y in range(h):
        for x in range(w):
            r = 128 + 100 * math.sin(x / 13.0) * math.cos(y / 17.0) + rng.randint(-20, 20)
            g = 128 + 90 * math.sin((x + 2 * y) / 23.0) + rng.randint(-10, 10)
            b = 255 * ((x * y) % 97) / 97.0 if (x // 40 + y // 30) % 3 == 0 else 60 + y % 80
            px += bytes(max(0, min(255, int(v))) for v in (r, g, b))
    return px


def screenshot(w, h):
    px = bytearray()
    for y in range(h):
        for x in range(w):
            if y < 24:
                c = (60, 60, 70) if x % 120 < 110 else (200, 200, 210)
            elif x < 160:
                c = (235, 235, 240) if (y // 20) % 2 else (250, 250, 250)
            elif (y % 18) in (6, 7, 8) and (x * 7 + y) % 11 < 6:
                c = (20, 20, 20)  # text-like strokes
            else:
                c = (255, 255, 255)
            px += bytes(c)
    return px


def write_ppm(path, w, h, px, grey=False):
    with open(path, "wb") as f:
        if grey:
            g = bytes((px[i] * 77 + px[i + 1] * 150 + px[i + 2] * 29) >> 8 for i in range(0, len(px), 3))
            f.write(b"P5\n%d %d\n255\n" % (w, h) + g)
        else:
            f.write(b"P6\n%d %d\n255\n" % (w, h) + bytes(px))


def make_photo(d):
    for (w, h) in ((67, 45), (2, 9), (1, 1), (130, 33)):
        write_ppm(os.path.join(d, "photo_%dx%d.ppm" % (w, h)), w, h, photo(w, h, w * h))
    write_ppm(os.path.join(d, "grey_67x45.pgm"), 67, 45, photo(67, 45, 9), grey=True)
    write_ppm(os.path.join(d, "screen_200x120.ppm"), 200, 120, screenshot(200, 120))


if __name__ == "__main__":
    what, d = sys.argv[1], sys.argv[2]
    os.makedirs(d, exist_ok=True)
    {"zlib": make_zlib, "png": make_png, "photo": make_photo}[what](d)
