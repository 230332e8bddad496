#!/usr/bin/python3
"""Turns the web icon font into what the application loads: a plain TTF and a table of its ligature names.

    icon_font.py material-icons-round.woff2 MaterialIconsRound.ttf MaterialIconsRound.codepoints

The table has one "name codepoint" line per icon (codepoint in hex), read from the font's own ligature table,
so the kit can draw an icon by its code point instead of relying on the shaper to form the ligature.
"""
import sys

from fontTools.ttLib import TTFont


def ligatures(font):
    cmap = font.getBestCmap()
    chars = {}
    for cp, glyph in cmap.items():
        chars.setdefault(glyph, []).append(cp)
    table = {}
    for lookup in font["GSUB"].table.LookupList.Lookup:
        for sub in lookup.SubTable:
            if lookup.LookupType == 7:
                sub = sub.ExtSubTable
            for first, ligs in getattr(sub, "ligatures", {}).items():
                for lig in ligs:
                    comps = [first] + lig.Component
                    if not all(c in chars for c in comps):
                        continue
                    name = "".join(chr(min(chars[c])) for c in comps)
                    private = [cp for cp in chars.get(lig.LigGlyph, []) if 0xE000 <= cp <= 0xF8FF]
                    if private:
                        table[name] = min(private)
    return table


def main(src, ttf, codepoints):
    font = TTFont(src)
    table = ligatures(font)
    font.flavor = None
    font.save(ttf)
    with open(codepoints, "w", encoding="ascii") as out:
        for name in sorted(table):
            out.write(f"{name} {table[name]:x}\n")
    print(f"{ttf}: {len(table)} icons")


if __name__ == "__main__":
    main(*sys.argv[1:4])
