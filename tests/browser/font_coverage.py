#!/usr/bin/python3
"""The page's font draws every code page 437 glyph the games use: each character of the
console's table (as felt_page_tool lists it) is in the font's character map and, unless it is a
space, has an outline. The font keeps its licence text, which must ship with it.

usage: font_coverage.py FONT PAGE_TOOL"""
import os
import subprocess
import sys
import tempfile

try:
    from fontTools.ttLib import TTFont
except ImportError:
    sys.exit("this check needs the Debian package python3-fonttools, which is not installed")

SPACES = {0x20, 0xA0}


def main():
    font_path, tool = sys.argv[1], sys.argv[2]
    if not font_path:
        print("the page has no font built in: the build needs the Debian package fonts-dejavu-core")
        return 1
    with tempfile.TemporaryDirectory() as tmp:
        listing = os.path.join(tmp, "unicodes.txt")
        subprocess.run([tool, "unicodes", listing], check=True)
        with open(listing) as f:
            wanted = [int(line.strip()[2:], 16) for line in f if line.strip()]
    if len(wanted) != 256:
        print(f"the console's table lists {len(wanted)} characters, not 256")
        return 1

    font = TTFont(font_path)
    cmap = font.getBestCmap()
    glyphs = font.getGlyphSet()
    faults = []
    for code, cp in enumerate(wanted):
        name = cmap.get(cp)
        if name is None:
            faults.append(f"code {code}: U+{cp:04X} is not in the font")
            continue
        if cp not in SPACES and "glyf" in font and font["glyf"][name].numberOfContours == 0:
            faults.append(f"code {code}: U+{cp:04X} ({name}) has no outline")
    licence = font["name"].getDebugName(13) or ""
    if "Bitstream" not in licence:
        faults.append("the font's licence text (name record 13) is missing")
    advances = {font["hmtx"][cmap[cp]][0] for cp in wanted if cp in cmap}
    if len(advances) != 1:
        faults.append(f"characters of different widths: {sorted(advances)}")
    for fault in faults:
        print(fault)
    print(f"{len(wanted)} characters checked, {len(faults)} faults")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
