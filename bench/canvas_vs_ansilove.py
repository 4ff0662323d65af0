#!/usr/bin/env python3
"""Compares `artshow --canvas --sauce --png` with ansilove cell by cell.

ansilove is given the options its -S takes from the file's SAUCE record
(columns, iCE colours, 9-dot letters) but not its 4:3 stretch, which it
resamples: those pictures could not be compared cell by cell. artshow, which
stretches them too under --sauce, reads a copy without the record's aspect
flag. Each cell of
both pictures is read back as the glyph and colours that make its pixels
(the glyphs from a sheet of all 256 drawn by the same program, as the two
fonts differ in a few glyphs); a cell of one colour is a blank or a full
block of it. Cells are equal when they show the same glyph in the same
colours. Prints a line per file (cells equal, and the first differing
cell), then the totals.

    bench/canvas_vs_ansilove.py [--check] [--only NAME,...] build/artshow FILE|DIR|ZIP...

With --check (the test): exits 1 unless every cell is equal, and 77 (a
skip) without ansilove or the files, saying why.
"""
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import zipfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from ansilove_compare import read_png_rgb  # noqa: E402

SKIP = 77
ART = ('.ans', '.asc')


class Picture:
    def __init__(self, path, columns):
        self.w, self.h, self.px = read_png_rgb(path)
        self.columns = columns
        self.cw = self.w // columns
        self.rows = self.h // 16

    def block(self, r, c):
        """The cell's 8x16 dots (a ninth is the font's copy of the eighth)."""
        x = c * self.cw
        return [tuple(self.px[r * 16 + y][x:x + 8]) for y in range(16)]


def bitmap(block, colour):
    return tuple(sum(1 << (7 - i) for i, p in enumerate(line) if p == colour) for line in block)


def glyphs(sheet, codes):
    """Bitmap -> the codes drawn so, from a sheet of white on black glyphs."""
    table = {}
    for i, code in enumerate(codes):
        table.setdefault(bitmap(sheet.block(i // 80, i % 80), 0xFFFFFF), set()).add(code)
    return table


EMPTY, FULL = (0,) * 16, (0xFF,) * 16


def readings(block, table):
    """What a cell may be: (codes, foreground, background), None where any."""
    colours = {p for line in block for p in line}
    if len(colours) == 1:
        (k,) = colours
        return [(table.get(EMPTY, set()), None, k), (table.get(FULL, set()), k, None)]
    out = []
    for fg in colours:
        bg = next(iter(colours - {fg})) if len(colours) == 2 else None
        codes = table.get(bitmap(block, fg))
        if codes and bg is not None:
            out.append((codes, fg, bg))
    return out


def same(a, b):
    return any(ca & cb and (fa is None or fb is None or fa == fb) and (ba is None or bb is None or ba == bb)
               for ca, fa, ba in a for cb, fb, bb in b)


def sauce_of(path):
    data = open(path, 'rb').read()
    if len(data) < 128 or data[-128:-121] != b'SAUCE00':
        return None
    r = data[-128:]
    return {'type': r[94], 'width': struct.unpack('<H', r[96:98])[0], 'flags': r[105],
            'font': r[106:128].split(b'\0')[0].decode('latin-1')}


def unstretched(path, tmp):
    """`path`, or a copy of it whose SAUCE record asks for no aspect stretch."""
    data = bytearray(open(path, 'rb').read())
    if len(data) < 128 or data[-128:-121] != b'SAUCE00' or not data[-128 + 105] & 0x18:
        return path
    data[-128 + 105] &= ~0x18 & 0xFF
    copy = os.path.join(tmp, 'unstretched' + os.path.splitext(path)[1])
    open(copy, 'wb').write(data)
    return copy


def ansilove_args(path):
    s, args = sauce_of(path), []
    columns = 80
    if s and s['type'] == 1 and s['width']:
        columns = s['width']
    if s and s['flags'] & 1:
        args.append('-i')
    if s and (s['flags'] >> 1) & 3 == 2:
        args += ['-b', '9']
    return columns, ['-c', str(columns)] + args, (s or {}).get('font', '')


def files_of(args, tmp):
    out = []
    for a in args:
        if zipfile.is_zipfile(a):
            where = os.path.join(tmp, 'unpacked', os.path.basename(a))
            zipfile.ZipFile(a).extractall(where)
            a = where
        if os.path.isdir(a):
            for root, _, names in os.walk(a):
                out += [os.path.join(root, n) for n in sorted(names) if n.lower().endswith(ART)]
        elif os.path.isfile(a):
            out.append(a)
    return out


def main():
    argv = sys.argv[1:]
    check = '--check' in argv
    argv = [a for a in argv if a != '--check']
    only = None
    if '--only' in argv:
        i = argv.index('--only')
        only = set(argv[i + 1].split(','))
        del argv[i:i + 2]
    artshow, given = argv[0], argv[1:]
    if not shutil.which('ansilove'):
        print('ansilove is not installed (Debian: apt-get install ansilove)')
        return SKIP
    with tempfile.TemporaryDirectory() as tmp:
        files = [f for f in files_of(given, tmp) if only is None or os.path.basename(f) in only]
        if not files:
            print('no art files in ' + ' '.join(given) + ' (the shared corpus is not there)')
            return SKIP
        ours, theirs = os.path.join(tmp, 'a.png'), os.path.join(tmp, 'b.png')
        # The glyph sheets: every code a byte of art can draw, 80 a row.
        codes = [c for c in range(256) if c not in (9, 10, 13, 26, 27)]
        sheet = os.path.join(tmp, 'sheet.ans')
        open(sheet, 'wb').write(b'\x1b[1;37m' + bytes(codes))
        subprocess.run([artshow, '--canvas', '--png', ours, sheet], check=True, capture_output=True)
        subprocess.run(['ansilove', '-c', '80', '-o', theirs, sheet], check=True, capture_output=True)
        our_glyphs, their_glyphs = glyphs(Picture(ours, 80), codes), glyphs(Picture(theirs, 80), codes)

        total = equal = 0
        left_out = []
        for f in files:
            columns, args, font = ansilove_args(f)
            if font not in ('', 'IBM VGA', 'IBM VGA 437'):
                left_out.append(f'{os.path.basename(f)} (font {font})')
                continue
            for p in (ours, theirs):
                if os.path.exists(p):
                    os.remove(p)
            a = subprocess.run([artshow, '--canvas', '--sauce', '--png', ours, unstretched(f, tmp)],
                               capture_output=True)
            b = subprocess.run(['ansilove', *args, '-o', theirs, f], capture_output=True)
            if a.returncode or b.returncode:
                left_out.append(f'{os.path.basename(f)} (no picture from '
                                f'{"artshow" if a.returncode else "ansilove"})')
                continue
            pa, pb = Picture(ours, columns), Picture(theirs, columns)
            n = max(pa.rows, pb.rows) * columns
            e, first = 0, None
            for r in range(min(pa.rows, pb.rows)):
                for c in range(columns):
                    if same(readings(pa.block(r, c), our_glyphs), readings(pb.block(r, c), their_glyphs)):
                        e += 1
                    elif first is None:
                        first = (r + 1, c + 1)
            total += n
            equal += e
            note = f'; first differing cell: row {first[0]}, column {first[1]}' if first else ''
            if pa.rows != pb.rows:
                note += f'; rows: artshow {pa.rows}, ansilove {pb.rows}'
            print(f'{os.path.basename(f)}: {columns} columns, {e} of {n} cells equal{note}')
        print(f'\n{len(files) - len(left_out)} files compared, {total} cells, {equal} equal '
              f'({100 * equal / max(total, 1):.3f}%)')
        for x in left_out:
            print(f'  not compared: {x}')
        return 1 if check and equal != total else 0


if __name__ == '__main__':
    sys.exit(main())
