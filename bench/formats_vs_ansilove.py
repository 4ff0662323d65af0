#!/usr/bin/env python3
"""Times `artshow --png` against `ansilove -o` on the same art files, one run
each (what a user waits for once), and says whether the two pictures have the
same size. Prints a line per file and, per format (by extension), the sum of
both times and their ratio.

    bench/formats_vs_ansilove.py build/artshow FILE...

e.g. the packs' BinaryText and XBIN files and the ArtWorx and iCE Draw fuzz seeds:

    bench/formats_vs_ansilove.py build/artshow ../shared/corpus/packs/space-invaders-bin-xb/* \\
        fuzz/seeds/art_formats_fuzz/*.adf fuzz/seeds/art_formats_fuzz/*.idf
"""
import collections
import os
import struct
import subprocess
import sys
import tempfile
import time


def size(path):
    with open(path, 'rb') as f:
        head = f.read(24)
    return struct.unpack('>II', head[16:24]) if head[12:16] == b'IHDR' else None


def timed(cmd):
    start = time.perf_counter()
    rc = subprocess.run(cmd, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL).returncode
    return rc, time.perf_counter() - start


def main():
    artshow, files = sys.argv[1], sys.argv[2:]
    sums = collections.defaultdict(lambda: [0.0, 0.0])
    with tempfile.TemporaryDirectory() as tmp:
        ours, theirs = os.path.join(tmp, 'a.png'), os.path.join(tmp, 'b.png')
        for f in files:
            rc_a, t_a = timed([artshow, '--png', ours, f])
            rc_b, t_b = timed(['ansilove', '-o', theirs, f])
            if rc_a or rc_b:
                print(f'{f}: artshow exit {rc_a}, ansilove exit {rc_b}')
                continue
            same = 'same size' if size(ours) == size(theirs) else f'sizes {size(ours)} and {size(theirs)}'
            print(f'{f}: artshow {t_a * 1000:.1f} ms, ansilove {t_b * 1000:.1f} ms, '
                  f'ratio {t_a / t_b:.2f}; {same} {size(ours)}')
            ext = os.path.splitext(f)[1].lower()
            sums[ext][0] += t_a
            sums[ext][1] += t_b
    for ext, (a, b) in sorted(sums.items()):
        print(f'{ext}: artshow {a * 1000:.1f} ms, ansilove {b * 1000:.1f} ms, ratio {a / b:.2f}')


if __name__ == '__main__':
    main()
