#!/usr/bin/env python3
"""Compares `artshow --png --ansi-sys --sauce` with `ansilove -S` cell by cell.

Each cell of both pictures is reduced to its colours (the background the
most common pixel colour, the foreground the next), so that the two fonts do
not count. Prints, per file, the share of cells that agree and the
differences by class, then the totals.

    bench/ansilove_compare.py build/artshow FILE...
"""
import collections
import os
import struct
import subprocess
import sys
import tempfile
import zlib

VGA = [0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
       0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF]


def read_png_rgb(path):
    """Width, height and rows of 0xRRGGBB pixels of a palette, grey or RGB PNG."""
    data = open(path, 'rb').read()
    pos, idat, palette = 8, b'', None
    while pos < len(data):
        n, kind = struct.unpack('>I4s', data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + n]
        if kind == b'IHDR':
            w, h, depth, ctype = struct.unpack('>IIBB', body[:10])
        elif kind == b'PLTE':
            palette = [body[i] << 16 | body[i + 1] << 8 | body[i + 2] for i in range(0, len(body), 3)]
        elif kind == b'IDAT':
            idat += body
        pos += 12 + n
    raw = zlib.decompress(idat)
    channels = {0: 1, 3: 1, 2: 3, 6: 4}[ctype]
    bpp = max(1, depth * channels // 8)
    stride = (w * depth * channels + 7) // 8
    rows, prev, at = [], bytearray(stride), 0
    for _ in range(h):
        f, line = raw[at], bytearray(raw[at + 1:at + 1 + stride])
        at += 1 + stride
        for i in range(stride):
            a = line[i - bpp] if i >= bpp else 0
            b, c = prev[i], prev[i - bpp] if i >= bpp else 0
            if f == 1: line[i] = (line[i] + a) & 255
            elif f == 2: line[i] = (line[i] + b) & 255
            elif f == 3: line[i] = (line[i] + (a + b) // 2) & 255
            elif f == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        prev = line
        if ctype == 3:
            per = 8 // depth
            idx = [(line[x // per] >> (8 - depth * (x % per + 1))) & ((1 << depth) - 1) for x in range(w)]
            rgb = [palette[i] for i in idx]
        elif ctype == 0:
            rgb = [v << 16 | v << 8 | v for v in line]
        else:
            rgb = [line[x * channels] << 16 | line[x * channels + 1] << 8 | line[x * channels + 2] for x in range(w)]
        rows.append(rgb)
    return w, h, rows


def read_png(path):
    """Width, height and rows of VGA colour numbers (-1 for another colour)."""
    w, h, rows = read_png_rgb(path)
    return w, h, [[VGA.index(p) if p in VGA else -1 for p in line] for line in rows]


def cells(path, columns):
    w, h, rows = read_png(path)
    cw = w // columns
    out = []
    for r in range(h // 16):
        line = []
        for c in range(columns):
            count = collections.Counter()
            for y in range(16):
                count.update(rows[r * 16 + y][c * cw:c * cw + 8])   # the 9th column is the font's
            most = count.most_common(2)
            bg = most[0][0]
            fg = most[1][0] if len(most) > 1 else None
            if fg is not None and most[0][1] == most[1][1]:
                fg, bg = sorted((fg, bg))   # a half block: which is which the pixels cannot say
            line.append((fg, bg))
        out.append(line)
    return out


def sauce_width(path):
    data = open(path, 'rb').read()
    if len(data) >= 128 and data[-128:-121] == b'SAUCE00':
        w = struct.unpack('<H', data[-128 + 96:-128 + 98])[0]
        if data[-128 + 94] == 1 and w:
            return w
    return 80


def classify(a, b):
    (fa, ba), (fb, bb) = a, b
    if ba != bb and fa == bb and fb == ba:
        return 'fore- and background swapped (a glyph the other font draws inverse)'
    if ba != bb and ba is not None and bb is not None and ba ^ 8 == bb:
        return 'background bright in one only'
    if ba != bb:
        return 'background'
    if fa is None or fb is None:
        return 'glyph drawn in one only'
    if fa ^ 8 == fb:
        return 'foreground bright in one only'
    return 'foreground'


def main():
    artshow, files = sys.argv[1], sys.argv[2:]
    totals, agree_all, compared = collections.Counter(), 0, 0
    with tempfile.TemporaryDirectory() as tmp:
        ours, theirs = os.path.join(tmp, 'a.png'), os.path.join(tmp, 'b.png')
        for f in files:
            if subprocess.run([artshow, '--png', ours, '--ansi-sys', '--sauce', f], capture_output=True).returncode:
                print(f'{f}: artshow drew no picture'); continue
            if subprocess.run(['ansilove', '-S', '-o', theirs, f], capture_output=True).returncode:
                print(f'{f}: ansilove drew no picture'); continue
            cols = sauce_width(f)
            art = open(f, 'rb').read().split(b'\x1a')[0]
            # DOS moves a bare LF down only; ansilove starts a new line: the
            # pictures part from the first such line on.
            bare_lf = art.count(b'\n') > art.count(b'\r\n')
            a, b = cells(ours, cols), cells(theirs, cols)
            diff = collections.Counter()
            agree = n = 0
            for r in range(min(len(a), len(b))):
                for c in range(cols):
                    n += 1
                    x, y = a[r][c], b[r][c]
                    # A cell of one colour has no foreground to compare.
                    if x == y or (x[0] is None and y[0] is None and x[1] == y[1]):
                        agree += 1
                    else:
                        diff['bare LF line ends' if bare_lf else classify(x, y)] += 1
            extra = abs(len(a) - len(b)) * cols
            if extra and bare_lf:
                diff['bare LF line ends'] += extra
            elif extra:
                diff[f'rows only one picture has (artshow {len(a)}, ansilove {len(b)})'
                     if len(files) == 1 else 'rows only one picture has'] += extra
            n += extra
            totals.update(diff)
            agree_all += agree
            compared += n
            print(f'{os.path.basename(f)}: {n} cells, {100 * agree / max(n, 1):.1f}% agree'
                  + ''.join(f'; {k} {v}' for k, v in diff.most_common()))
    print(f'\n{len(files)} files, {compared} cells, {100 * agree_all / max(compared, 1):.2f}% agree')
    for k, v in totals.most_common():
        print(f'  {v:8d}  {k}')


if __name__ == '__main__':
    main()
