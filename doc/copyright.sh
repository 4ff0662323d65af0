#!/bin/sh
# Writes the package's machine-readable copyright file (DEP-5) to OUT from the
# licence texts the tree keeps, so each is written down in one place only.
# Usage: copyright.sh TOP OUT
set -eu
top=$1
out=$2
# A licence text as a DEP-5 field body: indented, blank lines as " .".
body() {
  awk '{ sub(/[ \t]+$/, ""); line[NR] = $0 }
       END { n = NR; while (n > 0 && line[n] == "") n--
             for (i = 1; i <= n; i++) print(line[i] == "" ? " ." : " " line[i]) }'
}
{
  cat <<'HEAD'
Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/
Upstream-Name: vorn-tools
Upstream-Contact: The VoRN tools developers
Comment: The built-in fonts of both programs are compiled into them: the ROM
 faces (pc/rom_font_*.inc) into formrun and artshow, the menu and exit fonts
 (artshow/data/fonts) into artshow.

Files: *
Copyright: 2026 The VoRN tools developers
License: Expat

Files: artshow/data/fonts/*
Copyright: 2010 Dimitar Toshkov Zhekov
           2026 The VoRN tools developers
License: OFL-1.1

Files: pc/rom_font_16.inc pc/rom_font_14.inc pc/rom_font_8.inc
Copyright: 2015-2016 VileR
License: CC-BY-SA-4.0
Comment: IBM's PC ROM fonts as The Ultimate Oldschool PC Font Pack
 (https://int10h.org/oldschool-pc-fonts/) converts them, read back into
 bitmaps by tools/fonts/rom_faces.py from Px_IBM_VGA8.ttf, Px_IBM_EGA8.ttf
 (Debian's fonts-pc) and Px_IBM_BIOS.ttf (fonts-pc-extra).

License: Expat
HEAD
  sed -n '/^Permission/,$p' "$top/LICENSE" | body
  printf '\nLicense: OFL-1.1\n'
  body <"$top/artshow/data/fonts/OFL.txt"
  printf '\nLicense: CC-BY-SA-4.0\n'
  sed -n '/^Attribution-ShareAlike 4.0 International/,$p' "$top/pc/rom_font_LICENSE.txt" | body
} >"$out"
