#!/usr/bin/env python3
"""Writes pc/rom_font.inc, the adapter's own 8x16 font, once, from the 8x16
PSF1 console fonts of Debian's console-setup-linux package (the *-VGA16 files,
made from u_vga16.bdf; licence in pc/rom_font_LICENSE.txt).

    tools/fonts/rom_font_derive.py /usr/share/consolefonts pc/rom_font.inc

Each code page 437 byte takes the glyph the PSF Unicode tables give for its
character, fullest file first, as the viewer's own fonts were made. Glyph 0 is
blank. The result is an editable text file; edit it, not this.
"""
import os
import sys
import tempfile

from derive_fonts import CP437, pick, read_family, write  # beside this script


def main():
    vga = read_family(sys.argv[1], "VGA")
    glyphs = [pick(vga, CP437[g]) for g in range(256)]
    glyphs[0] = [0] * 16
    with tempfile.TemporaryDirectory() as tmp:
        path = os.path.join(tmp, "rom.font")
        write(path, "ROM font: the adapter's own code page 437 face (from u_vga16, see rom_font_LICENSE.txt).",
              glyphs, CP437)
        body = open(path, encoding="utf-8").read()
    with open(sys.argv[2], "w", encoding="utf-8") as f:
        f.write('// Included by rom_font.cpp as one raw string; the blocks below are the data.\nR"font(' + body + ')font"\n')


if __name__ == "__main__":
    main()
