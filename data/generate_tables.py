#!/usr/bin/env python3
"""Builds the character code tables SPELL and WBX from public data of Debian packages.

SPELL: every CJK unified ideograph U+4E00..U+9FA5 with its toneless pinyin, from the
Unihan database (package unicode-data, field kMandarin: the first value is the customary
reading). WBX: the hanzi of GB2312 and two more characters with the shortest five-stroke
code of the wubi86 table (package rime-data-wubi).

Both files are GBK text, one entry a line: two GBK bytes, then the lower-case code, CR LF.
Only the Python standard library is used, so the result depends on the input files alone.

    python3 data/generate_tables.py            # rewrite data/SPELL and data/WBX
    python3 data/generate_tables.py --check    # compare the committed files, byte for byte
    python3 data/generate_tables.py --out DIR  # write the files into DIR instead
"""

import argparse
import bz2
import collections
import os
import re
import sys
import unicodedata

UNIHAN_READINGS = "/usr/share/unicode/Unihan_Readings.txt.bz2"
WUBI86_TABLE = "/usr/share/rime-data/build/wubi86.table.txt"

# Exit status of --check when an input package is not installed (CTest's "skipped").
EXIT_SOURCES_MISSING = 77

CRLF = b"\r\n"

FIRST_IDEOGRAPH, LAST_IDEOGRAPH = 0x4E00, 0x9FA5

# The ten ideographs of the range that have no kMandarin. Their reading is the one most
# common among the ideographs that share their Cantonese reading (kCantonese), ties going to
# the alphabetically first, so it still comes from Unihan. Most are one-character spellings
# of measure words (decagram 兙 瓧, hectogram 兡, gallon 嗧, decigram 瓰, milligram 瓱,
# centigram 甅), and the rule gives the first syllable of the Mandarin word (shi, bai, jia,
# fen, hao, li). The generator stops if the data no longer gives these readings.
READINGS_BY_CANTONESE = {
    0x5159: "shi",   # 兙 sap6
    0x5161: "bai",   # 兡 baak3
    0x55E7: "jia",   # 嗧 gaa1
    0x685B: "long",  # 桛 lung6
    0x70EA: "guan",  # 烪 gwaan1
    0x74E7: "shi",   # 瓧 sap6
    0x74F0: "fen",   # 瓰 fan1
    0x74F1: "hao",   # 瓱 hou4
    0x74FC: "li",    # 瓼 lei5
    0x7505: "li",    # 甅 lei4
}

# The two characters that WBX carries beyond GB2312: both are frequent in personal names
# and missing from GB2312.
WBX_EXTRA = "镕堃"


def read_readings(path):
    """First kMandarin and first kCantonese value of every ideograph of the range."""
    readings = {"kMandarin": {}, "kCantonese": {}}
    with bz2.open(path, "rt", encoding="utf-8") as lines:
        for line in lines:
            fields = line.rstrip("\n").split("\t")
            if len(fields) == 3 and fields[1] in readings:
                code_point = int(fields[0][2:], 16)
                if FIRST_IDEOGRAPH <= code_point <= LAST_IDEOGRAPH:
                    readings[fields[1]][code_point] = fields[2].split()[0]
    return readings["kMandarin"], readings["kCantonese"]


def toneless(reading):
    """Pinyin without tone marks; u with diaeresis becomes v, as pinyin keyboards write it."""
    decomposed = unicodedata.normalize("NFD", reading.lower()).replace("u\u0308", "v")
    letters = "".join(c for c in decomposed if not unicodedata.combining(c))
    if not re.fullmatch("[a-z]+", letters):
        raise SystemExit(f"unexpected pinyin {reading!r}")
    return letters


def reading_by_cantonese(code_point, mandarin, cantonese):
    sound = cantonese[code_point]
    counts = collections.Counter(
        toneless(mandarin[other]) for other, other_sound in cantonese.items()
        if other_sound == sound and other in mandarin)
    return min(counts, key=lambda spelling: (-counts[spelling], spelling))


def spell_entries(mandarin, cantonese):
    entries = []
    for code_point in range(FIRST_IDEOGRAPH, LAST_IDEOGRAPH + 1):
        if code_point in mandarin:
            spelling = toneless(mandarin[code_point])
        else:
            spelling = reading_by_cantonese(code_point, mandarin, cantonese)
            if READINGS_BY_CANTONESE.get(code_point) != spelling:
                raise SystemExit(f"U+{code_point:04X} has no kMandarin; its reading by "
                                 f"kCantonese is {spelling}, not the one listed")
        entries.append((spelling, code_point))
    # Ordered by spelling, the way pinyin tables are usually laid out.
    entries.sort()
    return [(chr(code_point), spelling) for spelling, code_point in entries]


def gb2312_hanzi():
    """The 6,763 hanzi of GB2312: rows 16 to 87, row 55 ending at cell 89."""
    hanzi = []
    for row in range(16, 88):
        for cell in range(1, 95):
            try:
                hanzi.append(bytes([0xA0 + row, 0xA0 + cell]).decode("gb2312"))
            except UnicodeDecodeError:
                pass
    return hanzi


def shortest_wubi_codes(path):
    """Shortest real code of every character; a code with z is a placeholder, not a code."""
    shortest = {}
    with open(path, encoding="utf-8") as lines:
        for line in lines:
            line = line.rstrip("\n")
            if not line or line.startswith("#"):
                continue
            text, code = line.split("\t")[:2]
            if len(text) != 1 or "z" in code or not re.fullmatch("[a-y]{1,4}", code):
                continue
            known = shortest.get(text)
            if known is None or (len(code), code) < (len(known), known):
                shortest[text] = code
    return shortest


def wbx_entries(codes):
    characters = gb2312_hanzi() + list(WBX_EXTRA)
    missing = [c for c in characters if c not in codes]
    if missing:
        raise SystemExit(f"no five-stroke code for {''.join(missing)}")
    characters.sort(key=lambda c: c.encode("gbk"))
    return [(c, codes[c]) for c in characters]


def table_bytes(entries):
    return b"".join(c.encode("gbk") + code.encode("ascii") + CRLF for c, code in entries)


def build_tables():
    return {
        "SPELL": table_bytes(spell_entries(*read_readings(UNIHAN_READINGS))),
        "WBX": table_bytes(wbx_entries(shortest_wubi_codes(WUBI86_TABLE))),
    }


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--out", default=here, help="directory to write SPELL and WBX into")
    parser.add_argument("--check", action="store_true",
                        help="compare with the files in --out instead of writing them")
    args = parser.parse_args()

    sources = [p for p in (UNIHAN_READINGS, WUBI86_TABLE) if not os.path.exists(p)]
    if sources:
        print("missing input (install unicode-data and rime-data-wubi):", *sources)
        sys.exit(EXIT_SOURCES_MISSING if args.check else 1)

    differing = []
    for name, data in build_tables().items():
        path = os.path.join(args.out, name)
        if args.check:
            with open(path, "rb") as committed:
                if committed.read() != data:
                    differing.append(path)
        else:
            with open(path, "wb") as out:
                out.write(data)
            print(f"{path}: {data.count(CRLF)} lines, {len(data)} bytes")
    if differing:
        print("differs from a fresh build:", *differing)
        sys.exit(1)


if __name__ == "__main__":
    main()
