#!/usr/bin/python3
"""Merges the per-script woff2 subsets of one weight of a web font into one TTF.

The web package splits every weight into script subsets (latin, latin-ext, cyrillic, ...), each a complete font
with its own copy of the shared glyphs. The application wants one font per weight so that Latin and Cyrillic
text is shaped by one face. Usage:

    merge_subsets.py OUT.ttf FAMILY STYLE SUBSET.woff2 [SUBSET.woff2 ...]

The first subset wins where several map the same character.
"""
import sys
import tempfile
import os

from fontTools.ttLib import TTFont
from fontTools.merge import Merger, Options


def main(argv):
    out, family, style, *inputs = argv[1:]
    with tempfile.TemporaryDirectory() as tmp:
        plain = []
        for i, path in enumerate(inputs):
            font = TTFont(path)
            font.flavor = None
            p = os.path.join(tmp, f"{i}.ttf")
            font.save(p)
            plain.append(p)
        merged = Merger(options=Options(drop_tables=["DSIG"])).merge(plain)
    # The merged name table is the first subset's: name it after the family and weight, not the subset.
    name = merged["name"]
    full = f"{family} {style}"
    ps = f"{family}-{style}".replace(" ", "")
    for rec in list(name.names):
        if rec.nameID in (1, 16):
            rec.string = family
        elif rec.nameID in (2, 17):
            rec.string = style if rec.nameID == 17 or style in ("Regular", "Bold") else "Regular"
        elif rec.nameID == 4:
            rec.string = full
        elif rec.nameID == 6:
            rec.string = ps
        elif rec.nameID == 3:
            rec.string = f"{ps};merged"
    merged.save(out)
    cmap = merged.getBestCmap()
    print(f"{out}: {len(merged.getGlyphOrder())} glyphs, {len(cmap)} characters,"
          f" Cyrillic {'yes' if 0x0416 in cmap else 'no'}, Latin {'yes' if 0x0041 in cmap else 'no'}")


if __name__ == "__main__":
    main(sys.argv)
