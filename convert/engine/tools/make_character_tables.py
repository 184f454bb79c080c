#!/usr/bin/env python3
"""Writes the engine's character tables from published data.

  code_page_table.inc  the 268 rows that map characters between the seven code
                       pages (437, Macintosh, 850, Windows ANSI, ISO 8859-1,
                       Symbol, ISO 8859-2)
  code_page_rows.inc   each row's character as Unicode, and the stand-in text
                       of the rows that 437 cannot show even as one substitute
  font_widths.inc      widths at 12 points, in twips, of Times and Helvetica
                       (plain, bold, italic, bold italic) for 20h-FFh

Sources: Python's codecs for the text pages; groff's PostScript font
descriptions (the Adobe font metrics of Symbol, Times and Helvetica) for the
Symbol encoding and the widths. Run it from the repository root:

  python3 convert/engine/tools/make_character_tables.py [groff devps folder]

Rows:
  0-127    code page 437, 80h-FFh, in order
  128-263  every other character of 80h-FFh of the Macintosh set, 850, Windows
           ANSI, 8859-1 and 8859-2, in that order of pages and codes
  264-267  the Symbol font's card suits, which 437 shows at 03h-06h
A row holds each page's code of its character, or the nearest substitute
(the letter without its accent, a plain quote for a curly one, 0 where
nothing fits); the flags byte has bit k set where column k really has it.
"""
import glob
import os
import sys
import unicodedata

COLUMNS = [437, 9999, 850, 819, 8591, 9998, 8592]
CODECS = {437: "cp437", 9999: "mac_roman", 850: "cp850", 819: "cp1252", 8591: "latin_1", 8592: "iso8859_2"}
SYMBOL = 9998
ROWS = 268

# The graphic characters that 437 shows for 01h-1Fh and 7Fh.
CP437_LOW = "☺☻♥♦♣♠•◘○◙♂♀♪♫☼►◄↕‼¶§▬↨↑↓→←∟↔▲▼"
CARD_SUITS = "♣♦♥♠"

# Substitutes where a page lacks a character and the character is no accented
# letter (those lose their accent).
SUBSTITUTES = {
    "Ø": "O", "ø": "o", "Ł": "L", "ł": "l", "Đ": "D", "đ": "d", "Ð": "D", "ð": "d", "ı": "i",
    "“": '"', "”": '"', "„": '"', "‘": "'", "’": "'", "‚": "'", "–": "-", "—": "-",
    "‹": "<", "›": ">", "\u00a0": " ",
    "∑": "\u03a3", "∏": "\u03c0", "∫": "\u2320", "◊": "\u2666", "˚": "\u00b0", "×": "x", "¦": "|",
    "´": "'", "¨": '"', "¸": ",", "˛": ",", "¯": "-", "ˆ": "^", "˜": "~", "˝": '"', "¹": "1", "³": "3",
    "†": "+", "‡": "+", "¤": "*", "⁄": "/", "∂": "d", "∆": "D", "\u00ad": "-", "‗": "=",
}

# Stand-ins of more than one character, for rows that no single 437 character
# can stand in for; 437 has no such row, so these come only after a page's own
# character (CODE_PAGE_CHAR) as the text that follows it.
STAND_IN_TEXTS = {
    "©": "(c)", "®": "(R)", "™": "TM", "…": "...", "Œ": "OE", "œ": "oe", "€": "EUR", "ﬁ": "fi",
    "ﬂ": "fl", "‰": "o/oo", "Þ": "Th", "þ": "th", "¾": "3/4",
}

# Rows given as they are (the 437 code of the row, then the columns that differ
# from the rule): the Greek alpha is a plain "a" in the Macintosh set and 850.
OVERRIDES = {0xE0: {9999: 0x61, 850: 0x61}}

# Symbol glyphs drawn the same as a character of the text pages.
SYMBOL_SAME_AS = {"beta": "ß", "mu": "µ", "Delta": "∆", "dotmath": "·"}

SYMBOL_NAMES = {
    "universal": "∀", "existential": "∃", "suchthat": "∋", "asteriskmath": "∗", "minus": "−",
    "congruent": "≅", "therefore": "∴", "perpendicular": "⊥", "similar": "∼", "Euro": "€",
    "minute": "′", "lessequal": "≤", "fraction": "⁄", "infinity": "∞", "florin": "ƒ", "club": "♣",
    "diamond": "♦", "heart": "♥", "spade": "♠", "arrowboth": "↔", "arrowleft": "←", "arrowup": "↑",
    "arrowright": "→", "arrowdown": "↓", "degree": "°", "plusminus": "±", "second": "″",
    "greaterequal": "≥", "multiply": "×", "proportional": "∝", "partialdiff": "∂", "bullet": "•",
    "divide": "÷", "notequal": "≠", "equivalence": "≡", "approxequal": "≈", "ellipsis": "…",
    "carriagereturn": "↵", "aleph": "ℵ", "Ifraktur": "ℑ", "Rfraktur": "ℜ", "weierstrass": "℘",
    "circlemultiply": "⊗", "circleplus": "⊕", "emptyset": "∅", "intersection": "∩", "union": "∪",
    "propersuperset": "⊃", "reflexsuperset": "⊇", "notsubset": "⊄", "propersubset": "⊂",
    "reflexsubset": "⊆", "element": "∈", "notelement": "∉", "angle": "∠", "gradient": "∇",
    "registerserif": "®", "copyrightserif": "©", "trademarkserif": "™", "product": "∏",
    "radical": "√", "logicalnot": "¬", "logicaland": "∧", "logicalor": "∨", "arrowdblboth": "⇔",
    "arrowdblleft": "⇐", "arrowdblup": "⇑", "arrowdblright": "⇒", "arrowdbldown": "⇓",
    "lozenge": "◊", "angleleft": "〈", "registersans": "®", "copyrightsans": "©",
    "trademarksans": "™", "summation": "∑", "angleright": "〉", "integral": "∫", "integraltp": "⌠",
    "integralbt": "⌡", "theta1": "ϑ", "sigma1": "ς", "phi1": "ϕ", "omega1": "ϖ", "Upsilon1": "ϒ",
}

# Glyph names of Windows ANSI 20h-FFh, for the width tables (None: no character).
ASCII_NAMES = (
    "space exclam quotedbl numbersign dollar percent ampersand quotesingle parenleft parenright "
    "asterisk plus comma hyphen period slash zero one two three four five six seven eight nine "
    "colon semicolon less equal greater question at A B C D E F G H I J K L M N O P Q R S T U V W "
    "X Y Z bracketleft backslash bracketright asciicircum underscore grave a b c d e f g h i j k l "
    "m n o p q r s t u v w x y z braceleft bar braceright asciitilde").split() + [None]
ANSI_HIGH_NAMES = (
    "Euro - quotesinglbase florin quotedblbase ellipsis dagger daggerdbl circumflex perthousand "
    "Scaron guilsinglleft OE - Zcaron - - quoteleft quoteright quotedblleft quotedblright bullet "
    "endash emdash tilde trademark scaron guilsinglright oe - zcaron Ydieresis "
    "space exclamdown cent sterling currency yen brokenbar section dieresis copyright ordfeminine "
    "guillemotleft logicalnot hyphen registered macron degree plusminus twosuperior threesuperior "
    "acute mu paragraph periodcentered cedilla onesuperior ordmasculine guillemotright onequarter "
    "onehalf threequarters questiondown Agrave Aacute Acircumflex Atilde Adieresis Aring AE "
    "Ccedilla Egrave Eacute Ecircumflex Edieresis Igrave Iacute Icircumflex Idieresis Eth Ntilde "
    "Ograve Oacute Ocircumflex Otilde Odieresis multiply Oslash Ugrave Uacute Ucircumflex "
    "Udieresis Yacute Thorn germandbls agrave aacute acircumflex atilde adieresis aring ae "
    "ccedilla egrave eacute ecircumflex edieresis igrave iacute icircumflex idieresis eth ntilde "
    "ograve oacute ocircumflex otilde odieresis divide oslash ugrave uacute ucircumflex udieresis "
    "yacute thorn ydieresis").split()
WIDTH_FONTS = [("TIMES", ["TR", "TB", "TI", "TBI"]), ("HELVETICA", ["HR", "HB", "HI", "HBI"])]


def page_map(page):
    """character -> code for the characters of a text page from 80h on."""
    out = {}
    for code in range(0x80, 0x100):
        try:
            ch = bytes([code]).decode(CODECS[page])
        except UnicodeDecodeError:
            continue
        if unicodedata.category(ch) == "Cc":
            continue
        out.setdefault(ch, code)
    if page == 437:
        for code, ch in enumerate(CP437_LOW, start=1):
            out.setdefault(ch, code)
    return out


def charset(path):
    """(code, glyph name, width) of each glyph of a groff font description."""
    glyphs, inside = [], False
    for line in open(path, encoding="latin-1"):
        line = line.rstrip("\n")
        if line.startswith("charset"):
            inside = True
            continue
        if not inside or not line or (line.startswith("#") and "\t" not in line):
            continue
        fields = line.split("\t")
        if len(fields) >= 5 and fields[1] != '"':
            glyphs.append((int(fields[3]), fields[4].strip(), int(fields[1].split(",")[0])))
    return glyphs


def symbol_char(name):
    if name in SYMBOL_SAME_AS:
        return SYMBOL_SAME_AS[name]
    if name in SYMBOL_NAMES:
        return SYMBOL_NAMES[name]
    try:
        case = "CAPITAL" if name[0].isupper() else "SMALL"
        return unicodedata.lookup("GREEK %s LETTER %s" % (case, name.upper()))
    except KeyError:
        return None


def symbol_map(devps):
    out = {}
    for code, name, _ in charset(os.path.join(devps, "S")):
        ch = symbol_char(name)
        if 0x20 <= code <= 0xFF and ch is not None:
            out.setdefault(ch, code)
    return out


def substitute(ch, page, page_chars):
    base = unicodedata.normalize("NFD", ch)[0]
    for cand in (SUBSTITUTES.get(ch), base if base != ch else None):
        if cand is None:
            continue
        if ord(cand) < 0x80:
            return ord(cand)
        if cand in page_chars:  # a near character the page has
            return page_chars[cand]
    return 0


def build_rows(devps):
    maps = {p: page_map(p) for p in CODECS}
    maps[SYMBOL] = symbol_map(devps)
    chars = [bytes([c]).decode("cp437") for c in range(0x80, 0x100)]
    for page in (9999, 850, 819, 8591, 8592):
        for ch, _ in sorted(maps[page].items(), key=lambda kv: kv[1]):
            if ch not in chars:
                chars.append(ch)
    chars += CARD_SUITS
    assert len(chars) == ROWS, len(chars)
    rows = []
    for i, ch in enumerate(chars):
        codes, flags = [], 0
        for k, page in enumerate(COLUMNS):
            if ch in maps[page]:
                codes.append(maps[page][ch])
                flags |= 1 << k
            elif page == SYMBOL:
                codes.append(0)
            else:
                codes.append(substitute(ch, page, maps[page]))
        if i < 128 and 0x80 + i in OVERRIDES:
            for page, code in OVERRIDES[0x80 + i].items():
                codes[COLUMNS.index(page)] = code
        rows.append((ch, codes, flags))
    return rows


def width_table(devps, font):
    widths = {name: w for _, name, w in charset(os.path.join(devps, font))}
    out = []
    for name in ASCII_NAMES + ANSI_HIGH_NAMES:
        w = widths.get(name) if name not in (None, "-") else None
        out.append(0 if w is None else (w * 240 + 500) // 1000)
    assert len(out) == 0xE0 and max(out) < 256
    return out


def main():
    found = sorted(glob.glob("/usr/share/groff/*/font/devps"))
    devps = sys.argv[1] if len(sys.argv) > 1 else (found[-1] if found else "")
    if not os.path.exists(os.path.join(devps, "S")):
        sys.exit("groff's devps fonts are needed (Debian package groff-base)")
    here = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    header = "// Generated by tools/make_character_tables.py; do not edit.\n"

    with open(os.path.join(here, "code_page_table.inc"), "w") as f:
        f.write(header)
        f.write("// 437, 9999, 850, 819, 8591, 9998, 8592, flags (bit k: column k has it)\n")
        for ch, codes, flags in build_rows(devps):
            name = unicodedata.name(ch, "U+%04X" % ord(ch)).lower()
            f.write("{{%s}, 0x%02X},  // %s\n" % (", ".join("0x%02X" % c for c in codes), flags, name))

    rows = build_rows(devps)
    with open(os.path.join(here, "code_page_rows.inc"), "w") as f:
        f.write(header)
        f.write("inline constexpr uint16_t CODE_PAGE_ROW_UNICODE[CODE_PAGE_ROWS] = {\n")
        for i in range(0, len(rows), 10):
            f.write("    " + ", ".join("0x%04X" % ord(ch) for ch, _, _ in rows[i:i + 10]) + ",\n")
        f.write("};\n")
        f.write("inline constexpr StandInText STAND_IN_TEXTS[] = {\n")
        for i, (ch, codes, _) in enumerate(rows):
            if codes[0] == 0 and ch in STAND_IN_TEXTS:
                f.write('    {%d, "%s"},  // %s\n' % (i, STAND_IN_TEXTS[ch], unicodedata.name(ch).lower()))
        f.write("};\n")

    with open(os.path.join(here, "font_widths.inc"), "w") as f:
        f.write(header)
        f.write("// Width at 12 points in twips of 20h-FFh (Windows ANSI), per style.\n")
        for family, fonts in WIDTH_FONTS:
            for style, font in zip(("", "_BOLD", "_ITALIC", "_BOLD_ITALIC"), fonts):
                values = width_table(devps, font)
                f.write("inline constexpr uint8_t %s%s_WIDTHS[224] = {\n" % (family, style))
                for i in range(0, 224, 16):
                    f.write("    " + ", ".join("%3d" % v for v in values[i:i + 16]) + ",\n")
                f.write("};\n")


if __name__ == "__main__":
    main()
