#!/usr/bin/env python3
"""Writes convert/doswp/xywrite_chars.inc, the XyWrite reader's character table.

Run it from the repository root:

  python3 convert/doswp/tools/make_xywrite_chars.py

The table has 653 rows:
  0-127    the high bytes 80h-FFh of a document: code page 437's characters,
           except 9Eh, which XyWrite shows as the multiplication sign of 850
  128-652  the characters 0-524 of the FEh notation (FEh, low byte, high
           byte), in the order of FEH_GROUPS below: signs, the letters and
           signs of 850, 852, 857, 869 and 855 that 437 lacks, the rest of
           Latin Extended-A, the symbol set, typographic punctuation; the
           list is cut at 525 characters

A row holds the character's code in 437, 850, 852, 855, 857, 869 and 899 (the
nearest substitute where a page lacks it), the character in its own page and
that page (the first of 850, 852, 855, 857, 869, 899 that has it; 437 when
437 has it; 0 when no page has it). Python's codecs give every page but 899;
899, the symbol set, is laid out by hand below as the PostScript Symbol font.

Substitutes: the letter without its accent (on the Cyrillic and Greek pages
the page's look-alike capital or small letter when it has one), else a listed
near character, else "_".
"""
import os
import unicodedata

PAGES = [437, 850, 852, 855, 857, 869, 899]
CODECS = {437: "cp437", 850: "cp850", 852: "cp852", 855: "cp855", 857: "cp857", 869: "cp869"}
FEH_COUNT = 525
OUTPUT = "convert/doswp/xywrite_chars.inc"

# Code page 899 by hand: the symbol set in the PostScript Symbol font's layout.
SYMBOL_899 = {
    0x20: " ", 0x21: "!", 0x22: "∀", 0x23: "#", 0x24: "∃", 0x25: "%", 0x26: "&", 0x27: "∋",
    0x28: "(", 0x29: ")", 0x2A: "∗", 0x2B: "+", 0x2C: ",", 0x2D: "−", 0x2E: ".", 0x2F: "/",
    **{0x30 + d: str(d) for d in range(10)},
    0x3A: ":", 0x3B: ";", 0x3C: "<", 0x3D: "=", 0x3E: ">", 0x3F: "?", 0x40: "≅",
    **{0x41 + i: c for i, c in enumerate("ΑΒΧΔΕΦΓΗΙϑΚΛΜΝΟΠΘΡΣΤΥςΩΞΨΖ")},
    0x5B: "[", 0x5C: "∴", 0x5D: "]", 0x5E: "⊥", 0x5F: "_",
    **{0x61 + i: c for i, c in enumerate("αβχδεφγηιϕκλμνοπθρστυϖωξψζ")},
    0x7B: "{", 0x7C: "|", 0x7D: "}", 0x7E: "∼",
    0xA1: "ϒ", 0xA2: "′", 0xA3: "≤", 0xA4: "⁄", 0xA5: "∞", 0xA6: "ƒ", 0xA7: "♣", 0xA8: "♦",
    0xA9: "♥", 0xAA: "♠", 0xAB: "↔", 0xAC: "←", 0xAD: "↑", 0xAE: "→", 0xAF: "↓", 0xB0: "°",
    0xB1: "±", 0xB2: "″", 0xB3: "≥", 0xB4: "×", 0xB5: "∝", 0xB6: "∂", 0xB7: "•", 0xB8: "÷",
    0xB9: "≠", 0xBA: "≡", 0xBB: "≈", 0xBC: "…", 0xC0: "ℵ", 0xC1: "ℑ", 0xC2: "ℜ", 0xC3: "℘",
    0xC4: "⊗", 0xC5: "⊕", 0xC6: "∅", 0xC7: "∩", 0xC8: "∪", 0xC9: "⊃", 0xCA: "⊇", 0xCB: "⊄",
    0xCC: "⊂", 0xCD: "⊆", 0xCE: "∈", 0xCF: "∉", 0xD0: "∠", 0xD1: "∇", 0xD2: "®", 0xD3: "©",
    0xD4: "™", 0xD5: "∏", 0xD6: "√", 0xD7: "⋅", 0xD8: "¬", 0xD9: "∧", 0xDA: "∨", 0xDB: "⇔",
    0xDC: "⇐", 0xDD: "⇑", 0xDE: "⇒", 0xDF: "⇓", 0xE0: "◊", 0xE1: "〈", 0xE5: "∑", 0xF1: "〉",
    0xF2: "∫", 0xF3: "⌠", 0xF5: "⌡",
}

# The FEh characters, in order (characters already listed are passed over).
SIGNS = "©®¤¦§¶¨¯´¸¹³¾\u00ad‗ðÐþÞ"
SYMBOLS = "".join(SYMBOL_899[k] for k in sorted(SYMBOL_899) if k >= 0xA1 or not SYMBOL_899[k].isascii())
PUNCTUATION = "–—‘’‚“”„†‡•…‰‹›€™ﬁﬂŒœŸ˜ˆ№"
CP437_LOW = "☺☻♥♦♣♠•◘○◙♂♀♪♫☼►◄↕‼¶§▬↨↑↓→←∟↔▲▼⌂"


def high_half(page):
    return [bytes([b]).decode(CODECS[page], "replace") for b in range(0x80, 0x100)]


FEH_GROUPS = [
    SIGNS,
    "".join(high_half(850)),
    "".join(high_half(852)),
    "".join(high_half(857)),
    "".join(high_half(869)),
    "".join(high_half(855)),
    "".join(chr(c) for c in range(0x100, 0x180)),
    SYMBOLS,
    PUNCTUATION,
    CP437_LOW,
    "".join(chr(c) for c in range(0x180, 0x250)),
]

LOOK_ALIKES = {
    855: dict(zip("ABCEHKMOPTXacepxy", "АВСЕНКМОРТХасерху")),
    869: dict(zip("ABEZHIKMNOPTYXo", "ΑΒΕΖΗΙΚΜΝΟΡΤΥΧο")),
}

NEAR = {
    "©": "C", "®": "R", "™": "T", "×": "x", "Ø": "O", "ø": "o", "Ł": "L", "ł": "l", "Đ": "D", "đ": "d",
    "Ð": "D", "ð": "d", "ı": "i", "Þ": "P", "þ": "p", "Œ": "O", "œ": "o", "ß": "s", "Æ": "A", "æ": "a",
    "“": '"', "”": '"', "„": '"', "‘": "'", "’": "'", "‚": "'", "–": "-", "—": "-", "―": "-",
    "‹": "<", "›": ">", "\u00a0": " ", "\u00ad": "-", "‗": "=", "¦": "|", "´": "'", "΄": "'",
    "¨": '"', "΅": '"', "¸": ",", "˛": ",", "¯": "-", "ˆ": "^", "˜": "~", "˝": '"', "ˇ": "^",
    "˘": "^", "˙": ".", "¹": "1", "³": "3", "²": "2", "¾": "3", "†": "+", "‡": "+", "¤": "*",
    "⁄": "/", "−": "-", "∗": "*", "∼": "~", "•": "*", "…": ".", "‰": "%", "€": "E", "ﬁ": "f",
    "ﬂ": "f", "№": "N", "∑": "Σ", "∏": "π", "∫": "⌠", "◊": "♦", "⋅": "·", "′": "'", "″": '"',
    "¢": "c", "£": "L", "¥": "Y", "₧": "P", "ƒ": "f", "¿": "?", "¡": "!", "ª": "a", "º": "o",
    "¬": "-", "«": "<", "»": ">", "±": "+", "÷": "/", "°": "o", "·": ".", "½": "/", "¼": "/",
    "µ": "μ", "ϑ": "θ", "ϕ": "φ", "ϖ": "π", "ς": "σ", "ϒ": "Υ", "≅": "≈", "∂": "d", "∆": "Δ",
}


def code_in(page, ch):
    """The character's code in the page, or None."""
    if page == 437 and ch in CP437_LOW:
        return 1 + CP437_LOW.index(ch) if ch != "⌂" else 0x7F
    if page == 899:
        for code, c in SYMBOL_899.items():
            if c == ch:
                return code
        return None
    try:
        b = ch.encode(CODECS[page])
    except UnicodeEncodeError:
        return None
    return b[0] if len(b) == 1 else None


def box_forms(ch):
    """A box-drawing character with mixed lines: the all-double, then the all-single form."""
    name = unicodedata.name(ch, "")
    parts = name.split()
    if not name.startswith("BOX DRAWINGS ") or "AND" not in parts or len(parts) != 7:
        return []
    first, second = parts[2], parts[5]
    forms = []
    for weight in ("DOUBLE", "LIGHT"):
        try:
            forms.append(unicodedata.lookup(f"BOX DRAWINGS {weight} {first} AND {second}"))
        except KeyError:
            pass
    return forms


def substitute(page, ch):
    """The page's code of the character or of its nearest substitute."""
    code = code_in(page, ch)
    if code is not None:
        return code
    base = unicodedata.normalize("NFD", ch)[0]
    tries = box_forms(ch)
    if base != ch:
        tries.append(base)
    if ch in NEAR:
        tries.append(NEAR[ch])
    for t in list(tries):
        if t in NEAR:
            tries.append(NEAR[t])
    for t in tries:
        if page in LOOK_ALIKES and t in LOOK_ALIKES[page] and code_in(page, LOOK_ALIKES[page][t]) is not None:
            return code_in(page, LOOK_ALIKES[page][t])
        code = code_in(page, t)
        if code is not None and (page != 899 or not t.isalpha()):
            return code
    return 0x5F


def own_page(ch):
    if code_in(437, ch) is not None:
        return 437, code_in(437, ch)
    for page in PAGES[1:]:
        code = code_in(page, ch)
        if code is not None:
            return page, code
    return 0, substitute(437, ch)


def rows():
    high = high_half(437)
    table = []
    for i, ch in enumerate(high):
        if i == 0x1E:
            table.append(("×", 850, 0x9E))
        else:
            table.append((ch, 437, 0x80 + i))
    seen = {r[0] for r in table}
    feh = []
    for group in FEH_GROUPS:
        for ch in group:
            if ch not in seen and len(feh) < FEH_COUNT and ch != "\ufffd" and unicodedata.category(ch) not in ("Cn", "Cc"):
                seen.add(ch)
                feh.append(ch)
    assert len(feh) == FEH_COUNT, len(feh)
    for ch in feh:
        page, code = own_page(ch)
        table.append((ch, page, code))
    return table


def main():
    table = rows()
    # Rows whose values are known: Ç in six pages, 9Eh and FEh 0.
    assert [substitute(p, "Ç") for p in PAGES[:6]] == [0x80, 0x80, 0x80, 0xE4, 0x80, 0x43]
    assert table[0x1E][1:] == (850, 0x9E) and substitute(437, "×") == 0x78
    assert table[128] == ("©", 850, 0xB8) and substitute(437, "©") == 0x43
    lines = [
        "// Generated by convert/doswp/tools/make_xywrite_chars.py; do not edit.",
        "// Per row: the codes in 437, 850, 852, 855, 857, 869, 899; the character in",
        "// its own page; that page. Rows 0-127 are the bytes 80h-FFh, then FEh 0-524.",
        "const XyWriteCharRow XYWRITE_CHARS[XYWRITE_CHAR_ROWS] = {",
    ]
    for i, (ch, page, code) in enumerate(table):
        cells = ", ".join(f"0x{substitute(p, ch):02X}" for p in PAGES)
        label = f"{0x80 + i:02X}h" if i < 128 else f"FEh {i - 128}"
        lines.append(f"    {{{{{cells}}}, 0x{code:02X}, {page}}},  // {label} U+{ord(ch):04X}")
    lines.append("};")
    with open(OUTPUT, "w", encoding="utf-8") as f:
        f.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    os.chdir(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", ".."))
    main()
