#!/usr/bin/python3
"""Writes the adapter's three ROM faces (pc/rom_font_16.inc, _14.inc, _8.inc)
from IBM's PC ROM fonts as Debian's fonts-pc packages ship them: TrueType
conversions whose outlines are exact pixel squares (Px_IBM_VGA8: the VGA's
8x16, Px_IBM_EGA8: the EGA's 8x14, Px_IBM_BIOS: the 8x8 face of the BIOS;
CC BY-SA 4.0, VileR).

    tools/fonts/rom_faces.py /usr/share/fonts/pc pc            write the faces
    tools/fonts/rom_faces.py --check /usr/share/fonts/pc pc    compare, exit 1 on a difference

Each pixel is read from the outline at its centre (non-zero winding), after
checking that every outline is straight, axis-aligned and on the pixel grid
inside the cell, so that each pixel is wholly set or wholly clear: nothing is
anti-aliased or guessed. Each code page 437 byte takes the glyph the font's
character map gives for its character; where the font also has a glyph for the
control code (U+0001-U+001F, U+007F), the two must agree. Glyph 0 is blank.
Needs python3-fonttools. Derived data: do not edit the .inc files by hand.
"""
import os
import sys

from fontTools.pens.recordingPen import RecordingPen
from fontTools.ttLib import TTFont

sys.dont_write_bytecode = True  # no __pycache__ left in the checkout
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from derive_fonts import CP437  # noqa: E402  (beside this script)

# (file written, font file, glyph height, what the face is)
FACES = [
    ("rom_font_16.inc", "Px_IBM_VGA8.ttf", 16, "the VGA's 8x16 face"),
    ("rom_font_14.inc", "Px_IBM_EGA8.ttf", 14, "the EGA's 8x14 face"),
    ("rom_font_8.inc", "Px_IBM_BIOS.ttf", 8, "the 8x8 face"),
]


class FaceError(Exception):
    pass


def glyph_rows(font, name, height):
    """The glyph's rows, bit 7 leftmost, from its outline."""
    upm_px = font["hmtx"][name][0] // 8  # font units per pixel
    ascent = font["hhea"].ascent
    if upm_px * 8 != font["hmtx"][name][0] or ascent - font["hhea"].descent != height * upm_px:
        raise FaceError(f"{name}: the cell is not 8x{height} pixels")
    pen = RecordingPen()
    font.getGlyphSet()[name].draw(pen)
    edges = []  # vertical edges: (x, y0, y1)
    start = last = None
    for op, pts in pen.value:
        if op == "moveTo":
            start = last = pts[0]
            continue
        if op in ("closePath", "endPath"):
            ends = [(last, start)] if last is not None and last != start else []
        elif op == "lineTo":
            ends = [(last, pts[0])]
        else:
            raise FaceError(f"{name}: a curve ({op}), not pixel squares")
        for (x0, y0), (x1, y1) in ends:
            for x, y in ((x0, y0), (x1, y1)):
                if x % upm_px or (ascent - y) % upm_px:
                    raise FaceError(f"{name}: a corner off the pixel grid at ({x}, {y})")
                if not (0 <= x <= 8 * upm_px and ascent - height * upm_px <= y <= ascent):
                    raise FaceError(f"{name}: ink outside the cell at ({x}, {y})")
            if x0 != x1 and y0 != y1:
                raise FaceError(f"{name}: a slanted edge, pixels would be cut")
            if x0 == x1 and y0 != y1:
                edges.append((x0, y0, y1))
        if op == "lineTo":
            last = pts[0]
    rows = []
    for r in range(height):
        cy = ascent - (r + 0.5) * upm_px
        bits = 0
        for c in range(8):
            cx = (c + 0.5) * upm_px
            winding = sum((1 if y1 > y0 else -1) for x, y0, y1 in edges
                          if x > cx and min(y0, y1) < cy < max(y0, y1))
            bits = bits << 1 | (winding != 0)
        rows.append(bits)
    return rows


def face(path, height):
    font = TTFont(path)
    cmap = font.getBestCmap()
    glyphs = []
    for g in range(256):
        code = ord(CP437[g])
        if code not in cmap:
            raise FaceError(f"{os.path.basename(path)}: no glyph for U+{code:04X} (byte {g:02X}h)")
        rows = glyph_rows(font, cmap[code], height)
        control = g if g < 0x20 or g == 0x7F else None
        if g != 0 and control is not None and control in cmap and glyph_rows(font, cmap[control], height) != rows:
            raise FaceError(f"{os.path.basename(path)}: byte {g:02X}h has two different glyphs")
        glyphs.append(rows)
    glyphs[0] = [0] * height
    return glyphs


def text(title, height, glyphs):
    out = ["// Included by rom_font.cpp as one raw string; derived data, written by tools/fonts/rom_faces.py.",
           f'R"font(# {title}',
           "# One block per glyph: 'glyph NN U+XXXX c' (hex glyph number, the character",
           f"# the terminal shows for it), then {height} rows of 8 pixels, '#' set, '.' clear."]
    for g in range(256):
        ch = CP437[g]
        shown = ch if ch.isprintable() and ch != " " else ""
        out.append("")
        out.append(f"glyph {g:02X} U+{ord(ch):04X} {shown}".rstrip())
        out += ["".join("#" if row >> (7 - c) & 1 else "." for c in range(8)) for row in glyphs[g]]
    return "\n".join(out) + '\n)font"\n'


def main(argv):
    check = argv[:1] == ["--check"]
    args = argv[1:] if check else argv
    if len(args) != 2:
        print("usage: rom_faces.py [--check] FONT_DIR OUT_DIR", file=sys.stderr)
        return 64
    fonts, outdir = args
    differ = False
    for name, ttf, height, what in FACES:
        try:
            glyphs = face(os.path.join(fonts, ttf), height)
        except (FaceError, OSError) as e:
            print(f"rom_faces: {e}", file=sys.stderr)
            return 1
        body = text(f"ROM font: {what}, from {ttf} of Debian's fonts-pc (CC BY-SA 4.0, VileR).",
                    height, glyphs)
        path = os.path.join(outdir, name)
        if not check:
            with open(path, "w", encoding="utf-8", newline="\n") as f:
                f.write(body)
            continue
        try:
            with open(path, encoding="utf-8") as f:
                have = f.read()
        except OSError as e:
            print(f"rom_faces: {e}", file=sys.stderr)
            return 1
        if have != body:
            differ = True
            want, got = body.split("\n\nglyph "), have.split("\n\nglyph ")
            bad = [w.split(" ")[0] for w, h in zip(want, got) if w != h][:8]
            print(f"rom_faces: {path} differs from {ttf} (glyphs {' '.join(bad) or 'header'})", file=sys.stderr)
    return 1 if differ else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
