#!/usr/bin/env python3
"""Writes char_lists.inc: the code page lists of the WordPerfect 5 character
mapping (850, 819, 9999 Macintosh, 9998 Symbol, and 8592 for the letters of
central Europe that the other four lack), and the characters that code page
437 has but the set tables leave out.

What a WordPerfect character is comes from a peer: a WordPerfect 5.1 file
holding every (set, number) is read back with wpd2text (libwpd-tools), which
gives each character as Unicode. The code pages themselves come from Python's
codecs and, for the Symbol font, from Perl's Encode (AdobeSymbol). Run it again
only to regenerate the table; its output is committed.

    python3 make_code_page_lists.py > ../char_lists.inc
"""
import os
import struct
import unicodedata
import subprocess
import sys
import tempfile

# Rows the lists must hold whatever the peer says (the peer's table differs
# from WordPerfect's own for these few).
FORCED = {
    850: [(0x96, 1, 69), (0xC6, 1, 93)],
    819: [(0x98, 1, 2)],
    9999: [(0xA5, 4, 45)],
    9998: [(0xC0, 9, 0)],
    8592: [],
}

# The set tables of the format (set: numbers they hold), for the characters
# 437 has that they leave out.
SET_TABLE_NUMBERS = {
    1: {3, 23, 27, 29, 30, 31, 33, 34, 35, 36, 37, 38, 39, 40, 41, 43, 45, 47, 49, 51, 53, 55, 56, 57, 59, 61,
        62, 63, 65, 67, 69, 70, 71, 73, 139},
    2: {6},
    3: set(range(48)),
    4: {0, 1, 2, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21},
    5: {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 13, 15, 16, 17, 18, 19},
    6: {1, 2, 3, 8, 9, 13, 14, 16, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32, 36},
    7: {0, 1, 4},
    8: {1, 3, 6, 9, 11, 16, 25, 33, 36, 37, 41, 44, 45, 50},
}

# 437's glyphs for 01h-1Fh and 7Fh.
CP437_LOW = "☺☻♥♦♣♠•◘○◙♂♀♪♫☼►◄↕‼¶§▬↨↑↓→←∟↔▲▼"


def cp437_byte(u):
    """The 437 byte that shows a character, or None."""
    if u in CP437_LOW:
        return CP437_LOW.index(u) + 1
    if u == "⌂":
        return 0x7F
    b = single_byte(u, "cp437")
    return b if b is not None and b >= 0x20 else None

# Adobe's private-use code points for the Symbol font's extension pieces, and
# the letters that the Symbol font shows for Hebrew.
SYMBOL_PUA = {
    0xF8E6: 0x23D0, 0xF8E7: 0x23AF, 0xF8E8: 0x00AE, 0xF8E9: 0x00A9, 0xF8EA: 0x2122,
    0xF8EB: 0x239B, 0xF8EC: 0x239C, 0xF8ED: 0x239D, 0xF8EE: 0x23A1, 0xF8EF: 0x23A2,
    0xF8F0: 0x23A3, 0xF8F1: 0x23A7, 0xF8F2: 0x23A8, 0xF8F3: 0x23A9, 0xF8F4: 0x23AA,
    0xF8F5: 0x23AE, 0xF8F6: 0x239E, 0xF8F7: 0x239F, 0xF8F8: 0x23A0, 0xF8F9: 0x23A4,
    0xF8FA: 0x23A5, 0xF8FB: 0x23A6, 0xF8FC: 0x23AB, 0xF8FD: 0x23AC, 0xF8FE: 0x23AD,
}


def wp5_file(body):
    def header(offset):
        return b"\xffWPC" + struct.pack("<I", offset) + bytes([1, 0x0A, 0, 1, 0, 0, 0, 0])
    index = struct.pack("<HHHI", 0xFFFB, 5, 50, 0).ljust(50, b"\0")
    return header(66) + index + body


def without_marks(text):
    return "".join(c for c in text if not unicodedata.combining(c))


def wordperfect_unicode():
    body = b""
    for s in range(1, 13):
        for n in range(256):
            body += b"%d/%d:" % (s, n) + bytes([0xC0, n, s, 0xC0]) + b"\x0a"
    with tempfile.TemporaryDirectory() as d:
        path = os.path.join(d, "all.wp")
        with open(path, "wb") as f:
            f.write(wp5_file(body))
        text = subprocess.run(["wpd2text", path], capture_output=True, check=True).stdout.decode("utf-8")
    chars = {}
    for line in text.splitlines():
        key, _, value = line.partition(":")
        # An accent the peer writes as a combining mark beside its letter
        # counts as the letter.
        value = without_marks(value) if len(value) > 1 else value
        if "/" in key and len(value) == 1 and value != " ":
            s, n = key.split("/")
            chars[(int(s), int(n))] = value
    return chars


def single_byte(u, codec):
    try:
        b = u.encode(codec)
    except UnicodeEncodeError:
        return None
    return b[0] if len(b) == 1 else None


def adobe_symbol():
    out = subprocess.run(
        ["perl", "-MEncode", "-e",
         'for $i (32..255){ $c=decode("AdobeSymbol", chr($i)); '
         'printf "%02X %04X\\n", $i, ord($c) if length($c)==1 && ord($c)!=0xFFFD; }'],
        capture_output=True, check=True, text=True).stdout
    table = {}
    for line in out.splitlines():
        b, u = (int(x, 16) for x in line.split())
        table.setdefault(chr(SYMBOL_PUA.get(u, u)), b)
    return table


def main():
    chars = wordperfect_unicode()
    symbol = adobe_symbol()
    lists = {}
    # 850: the characters page 850 has and page 437 has not.
    lists[850] = [(single_byte(u, "cp850"), s, n) for (s, n), u in chars.items()
                  if (single_byte(u, "cp850") or 0) >= 0x80 and single_byte(u, "cp437") is None]
    in850 = {(s, n) for _, s, n in lists[850]} | {(s, n) for _, s, n in FORCED[850]}
    # 819 (Windows ANSI): what page 850 did not already take.
    lists[819] = [(single_byte(u, "cp1252"), s, n) for (s, n), u in chars.items()
                  if (single_byte(u, "cp1252") or 0) >= 0x80 and (s, n) not in in850]
    lists[9999] = [(single_byte(u, "mac_roman"), s, n) for (s, n), u in chars.items()
                   if (single_byte(u, "mac_roman") or 0) >= 0x80]
    lists[9998] = [(symbol[u], s, n) for (s, n), u in chars.items()
                   if u in symbol and not (symbol[u] < 0x80 and ord(u) == symbol[u])]
    taken = set()
    for page in (850, 819, 9999, 9998):
        taken |= {(s, n) for _, s, n in lists[page]} | {(s, n) for _, s, n in FORCED[page]}
    # 8592 last: only what none of the others holds.
    lists[8592] = [(single_byte(u, "iso8859_2"), s, n) for (s, n), u in chars.items()
                   if (single_byte(u, "iso8859_2") or 0) >= 0x80 and (s, n) not in taken
                   and cp437_byte(u) is None]
    print("// Generated by tools/make_code_page_lists.py; do not edit.")
    print("// Rows {byte in the code page, set, number}, each list ended by a 0 row.")
    for page in (850, 819, 9999, 9998, 8592):
        rows = {(s, n): b for b, s, n in lists[page]}
        for b, s, n in FORCED[page]:
            rows[(s, n)] = b
        ordered = sorted((b, s, n) for (s, n), b in rows.items())
        print("inline constexpr CodePageRow CODE_PAGE_%d_ROWS[] = {  // %d rows" % (page, len(ordered)))
        line = "   "
        for b, s, n in ordered:
            item = " {0x%02X, %d, %d}," % (b, s, n)
            if len(line) + len(item) > 100:
                print(line)
                line = "   "
            line += item
        print(line + " {0, 0, 0},")
        print("};")
    # What 437 has that the set tables leave out: {set, number, 437 byte}, in
    # order (a list may hold the character too, for its own page).
    extra = sorted((s, n, cp437_byte(u)) for (s, n), u in chars.items()
                   if n not in SET_TABLE_NUMBERS.get(s, set()) and cp437_byte(u) is not None
                   and not (s == 0 and 0x20 <= n < 0x7F))
    print("// Characters of code page 437 that the set tables leave out: {set, number, 437 byte}.")
    print("inline constexpr CodePageRow IN_437_ROWS[] = {  // %d rows" % len(extra))
    line = "   "
    for s, n, b in extra:
        item = " {0x%02X, %d, %d}," % (b, s, n)
        if len(line) + len(item) > 100:
            print(line)
            line = "   "
        line += item
    print(line + " {0, 0, 0},")
    print("};")


if __name__ == "__main__":
    sys.exit(main())
