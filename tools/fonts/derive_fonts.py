#!/usr/bin/env python3
"""Writes the two font sources once, from the 8x16 PSF1 console fonts of Debian's
console-setup-linux package (Terminus Font, SIL OFL 1.1, see artshow/data/fonts/OFL.txt).

    tools/fonts/derive_fonts.py /usr/share/consolefonts artshow/data/fonts

Each code page 437 byte takes the glyph that the PSF Unicode tables give for
that byte's character, looked up in the *-Terminus16 (regular) or
*-TerminusBold16 files, fullest first; no file has the two pointers of 10h and
11h, so those take the triangles of U+25B6 and U+25C0. The exit font is the regular face as it is. The menu
font starts from the bold face: letters, digits and most punctuation get their
outer corners rounded (a set pixel whose two outward neighbours are clear and
from which strokes of two pixels or more run inwards along both axes is
cleared); frames, blocks and shades keep
their shapes so they still join. Glyph 0 is blank; the menu font's glyphs 1, 2,
24 and 25 are arrows. The committed sources were then touched up by hand, so
do not re-run this over them.
"""
import glob
import gzip
import sys

# Code page 437 as the terminal shows it (bytes 00h-1Fh and 7Fh as their glyphs).
LOW = ("\u0020\u263A\u263B\u2665\u2666\u2663\u2660\u2022\u25D8\u25CB\u25D9\u2642\u2640\u266A\u266B\u263C"
       "\u25BA\u25C4\u2195\u203C\u00B6\u00A7\u25AC\u21A8\u2191\u2193\u2192\u2190\u221F\u2194\u25B2\u25BC")
CP437 = list(LOW) + [chr(c) for c in range(0x20, 0x7F)] + ["\u2302"] + \
    list(bytes(range(0x80, 0x100)).decode("cp437"))
assert len(CP437) == 256


def read_family(directory, face):
    tables = [read_psf1(p) for p in glob.glob(f"{directory}/*-{face}16.psf.gz")]
    merged = {}
    for t in sorted(tables, key=lambda t: -sum(c in t for c in CP437)):
        for ch, rows in t.items():
            merged.setdefault(ch, rows)
    return merged


def read_psf1(path):
    data = gzip.open(path).read()
    assert data[0:2] == b"\x36\x04", "not a PSF1 font"
    mode, height = data[2], data[3]
    assert height == 16 and mode & 0x02, "need 8x16 with a Unicode table"
    count = 512 if mode & 0x01 else 256
    glyphs = [data[4 + 16 * i: 4 + 16 * (i + 1)] for i in range(count)]
    table = {}
    pos, g = 4 + 16 * count, 0
    while g < count and pos + 1 < len(data):
        u = data[pos] | data[pos + 1] << 8
        pos += 2
        if u == 0xFFFF:
            g += 1
        elif u != 0xFFFE:
            table.setdefault(chr(u), glyphs[g])
    return table


def pick(table, ch):
    fallbacks = {"\u25BA": "\u25B6", "\u25C4": "\u25C0", "\u00A0": " "}
    for c in (ch, fallbacks.get(ch)):
        if c is not None and c in table:
            return list(table[c])
    print(f"no glyph for U+{ord(ch):04X}, left blank", file=sys.stderr)
    return [0] * 16


def px(rows, r, c):
    return 0 <= r < 16 and 0 <= c < 8 and rows[r] >> (7 - c) & 1


# Hand touches: letters whose left side is a straight stem keep its corners (a
# rounded D reads as O), and digits stay square (a rounded 5 reads as S).
STEM_LEFT = set("BDEFHKLMNPRbhkp")


def round_corners(rows, keep_left=False):
    out = list(rows)
    for r in range(16):
        for c in range(8):
            if not px(rows, r, c):
                continue
            for dr, dc in ((-1, -1), (-1, 1), (1, -1), (1, 1)):
                if keep_left and dc < 0:
                    continue
                # an L-shaped outer corner: strokes of two pixels or more run
                # inwards along both axes, so stem ends and dots stay whole
                if (not px(rows, r + dr, c) and not px(rows, r, c + dc)
                        and px(rows, r - dr, c) and px(rows, r - 2 * dr, c)
                        and px(rows, r, c - dc) and px(rows, r, c - 2 * dc)):
                    out[r] &= ~(0x80 >> c)
                    break
    return out


ARROWS = {
    1: ["........", "........", "........", "........", "...#....", "..##....", ".###....", "#######.",
        "#######.", ".###....", "..##....", "...#....", "........", "........", "........", "........"],
    2: ["........", "........", "........", "........", "....#...", "....##..", "....###.", ".#######",
        ".#######", "....###.", "....##..", "....#...", "........", "........", "........", "........"],
    24: ["........", "........", "...##...", "..####..", ".######.", "########", "...##...", "...##...",
         "...##...", "...##...", "...##...", "...##...", "...##...", "........", "........", "........"],
    25: ["........", "........", "...##...", "...##...", "...##...", "...##...", "...##...", "...##...",
         "...##...", "########", ".######.", "..####..", "...##...", "........", "........", "........"],
}


def rounded(g):
    ch = CP437[g]
    return (0x21 <= g <= 0x7E or 0x80 <= g <= 0xA8 or 0xE0 <= g <= 0xEF) and not ch.isdigit()


def write(path, title, glyphs, uni):
    with open(path, "w", encoding="utf-8") as f:
        f.write(f"# {title}\n# One block per glyph: 'glyph NN U+XXXX c' (hex glyph number, the character\n"
                "# the terminal shows for it), then 16 rows of 8 pixels, '#' set, '.' clear.\n")
        for g in range(256):
            shown = uni[g] if uni[g].isprintable() and uni[g] != " " else ""
            f.write(f"\nglyph {g:02X} U+{ord(uni[g]):04X} {shown}".rstrip() + "\n")
            for row in glyphs[g]:
                f.write("".join("#" if row >> (7 - c) & 1 else "." for c in range(8)) + "\n")


def main():
    regular, bold = read_family(sys.argv[1], "Terminus"), read_family(sys.argv[1], "TerminusBold")
    outdir = sys.argv[2]
    exit_glyphs = [pick(regular, CP437[g]) for g in range(256)]
    exit_glyphs[0] = [0] * 16
    menu_glyphs = [round_corners(pick(bold, CP437[g]), CP437[g] in STEM_LEFT) if rounded(g)
                   else pick(bold, CP437[g]) for g in range(256)]
    menu_glyphs[0] = [0] * 16
    for g, rows in ARROWS.items():
        menu_glyphs[g] = [int(r.replace("#", "1").replace(".", "0"), 2) for r in rows]
    menu_uni = list(CP437)
    menu_uni[1], menu_uni[2] = "\u2190", "\u2192"
    write(f"{outdir}/exit.font", "Exit font: a plain face (derived from Terminus Font, SIL OFL 1.1).",
          exit_glyphs, CP437)
    write(f"{outdir}/menu.font", "Menu font: a bold face with rounded corners (derived from Terminus Font, "
          "SIL OFL 1.1).", menu_glyphs, menu_uni)


if __name__ == "__main__":
    main()
