// The prolog, the character map and the font table of the PostScript kind,
// and the lookup of a document's font name in the table.
#include <algorithm>
#include <cctype>

#include "convert/output/postscript.h"

namespace vxr::conv {

// One unit is 1/20 point; the page starts 15240 units up, lines are 240
// units apart, a column is 144 units wide.
const std::array<std::string_view, PS_PROLOG_LINES> PS_PROLOG = {
    "%!",
    "/DUx 0 def",
    "/DUy 0 def",
    "/Sx  0 def",
    "/Sy  0 def",
    "/Ux  0 def",
    "/Uy  0 def",
    "/_s { show } def",
    "/_ep {",
    "showpage",
    "_sc",
    "/ypos 15240 def",
    "xpos ypos _m",
    "} def",
    // Underline: _U keeps where it begins, _u draws it up to the current point.
    "/_U {",
    "currentpoint",
    "/Uy exch def",
    "/Ux exch def",
    "} def",
    "/_u {",
    "gsave",
    "12 setlinewidth",
    "1 setlinecap",
    "currentpoint 30 sub moveto",
    "Ux Uy 30 sub lineto",
    "stroke",
    "grestore",
    "} def",
    // Double underline: two lines, 30 and 60 units below.
    "/_DU {",
    "currentpoint",
    "/DUy exch def",
    "/DUx exch def",
    "} def",
    "/_du {",
    "gsave",
    "8 setlinewidth",
    "1 setlinecap",
    "currentpoint",
    "2 copy",
    "30 sub",
    "moveto",
    "DUx DUy",
    "30 sub",
    "lineto",
    "60 sub",
    "moveto",
    "DUx DUy",
    "60 sub",
    "lineto",
    "stroke",
    "grestore",
    "} def",
    "/ypos 15240 def",
    "/xpos 1440 def",
    "/_nl {",
    "/ypos ypos 240 sub def",
    "xpos ypos moveto",
    "} def",
    "/_m { moveto } def",
    "/_r { rmoveto } def",
    "/_up { 0 +65 _r } def",
    "/_dn { 0 -65 _r } def",
    "/_sc { .05 .05 scale } def",
    "/_ff { findfont } def ",
    "/_sf { scalefont setfont } def",
    // basename newname [code glyph ...] ReEncode: a copy of the base font
    // with the pairs stored into its encoding, defined as the new name.
    "/reencodedict 20 dict def",
    "/ReEncode {",
    "reencodedict begin",
    "/pairs exch def",
    "/newname exch def",
    "/basedict exch findfont def",
    "/newfont basedict maxlength dict def",
    "basedict {",
    "exch dup /FID ne {",
    "dup /Encoding eq {",
    "exch dup length array copy newfont 3 1 roll put",
    "} {",
    "exch newfont 3 1 roll put",
    "} ifelse",
    "} {",
    "pop pop",
    "} ifelse",
    "} forall",
    "newfont /FontName newname put",
    "pairs aload pop",
    "pairs length 2 idiv {",
    "newfont /Encoding get 3 1 roll put",
    "} repeat",
    "newname newfont definefont pop",
    "end",
    "} def",
    "/ucs [",
    "8#300 /Ccedilla",
    "8#301 /udieresis",
    "8#302 /eacute",
    "8#303 /acircumflex",
    "8#304 /adieresis",
    "8#305 /agrave",
    "8#306 /aring",
    "8#307 /ccedilla",
    "8#310 /ecircumflex",
    "8#311 /edieresis",
    "8#312 /egrave",
    "8#313 /idieresis",
    "8#315 /icircumflex",
    "8#316 /igrave",
    "8#321 /Adieresis",
    "8#322 /Aring",
    "8#323 /Eacute",
    "8#324 /ocircumflex",
    "8#325 /odieresis",
    "8#330 /ograve",
    "8#331 /ucircumflex",
    "8#332 /ugrave",
    "8#333 /ydieresis",
    "8#334 /Odieresis",
    "8#340 /Udieresis",
    "8#342 /aacute",
    "8#344 /iacute",
    "8#347 /oacute",
    "8#360 /uacute",
    "8#362 /ntilde",
    "8#364 /Ntilde",
    "8#367 /Ntilde",
    "] def",
    "/Courier /UcsCourier ucs ReEncode",
    "_sc",
    "xpos ypos _m",
    "/UcsCourier _ff 240 _sf",
};

// Letters of 80h-A5h go to the slots the prolog's vector gives them; other
// letters and signs to their place in the fonts' standard encoding (E1h is
// the German sharp s there, as the readers write it, not a beta); Greek,
// mathematical signs, arrows and card suits to the Symbol font; box drawing
// and what no font holds to a blank.
const std::array<PsCharacter, 256> PS_CHARACTERS = {{
    {0, 0x20}, {0, 0x20}, {0, 0x20}, {1, 0xA9}, {1, 0xA8}, {1, 0xA7}, {1, 0xAA}, {1, 0xB7},  // 00
    {0, 0x20}, {0, 0x20}, {0, 0x20}, {0, 0x20}, {0, 0x20}, {0, 0x20}, {0, 0x20}, {0, 0x20},
    {0, 0x20}, {0, 0x20}, {0, 0x20}, {0, 0x21}, {0, 0xB6}, {0, 0xA7}, {0, 0x20}, {0, 0x20},  // 10
    {1, 0xAD}, {1, 0xAF}, {1, 0xAE}, {1, 0xAC}, {0, 0x20}, {1, 0xAB}, {0, 0x20}, {0, 0x20},
    {0, 0x20}, {0, 0x21}, {0, 0x22}, {0, 0x23}, {0, 0x24}, {0, 0x25}, {0, 0x26}, {0, 0x27},  // 20
    {0, 0x28}, {0, 0x29}, {0, 0x2A}, {0, 0x2B}, {0, 0x2C}, {0, 0x2D}, {0, 0x2E}, {0, 0x2F},
    {0, 0x30}, {0, 0x31}, {0, 0x32}, {0, 0x33}, {0, 0x34}, {0, 0x35}, {0, 0x36}, {0, 0x37},  // 30
    {0, 0x38}, {0, 0x39}, {0, 0x3A}, {0, 0x3B}, {0, 0x3C}, {0, 0x3D}, {0, 0x3E}, {0, 0x3F},
    {0, 0x40}, {0, 0x41}, {0, 0x42}, {0, 0x43}, {0, 0x44}, {0, 0x45}, {0, 0x46}, {0, 0x47},  // 40
    {0, 0x48}, {0, 0x49}, {0, 0x4A}, {0, 0x4B}, {0, 0x4C}, {0, 0x4D}, {0, 0x4E}, {0, 0x4F},
    {0, 0x50}, {0, 0x51}, {0, 0x52}, {0, 0x53}, {0, 0x54}, {0, 0x55}, {0, 0x56}, {0, 0x57},  // 50
    {0, 0x58}, {0, 0x59}, {0, 0x5A}, {0, 0x5B}, {0, 0x5C}, {0, 0x5D}, {0, 0x5E}, {0, 0x5F},
    {0, 0x60}, {0, 0x61}, {0, 0x62}, {0, 0x63}, {0, 0x64}, {0, 0x65}, {0, 0x66}, {0, 0x67},  // 60
    {0, 0x68}, {0, 0x69}, {0, 0x6A}, {0, 0x6B}, {0, 0x6C}, {0, 0x6D}, {0, 0x6E}, {0, 0x6F},
    {0, 0x70}, {0, 0x71}, {0, 0x72}, {0, 0x73}, {0, 0x74}, {0, 0x75}, {0, 0x76}, {0, 0x77},  // 70
    {0, 0x78}, {0, 0x79}, {0, 0x7A}, {0, 0x7B}, {0, 0x7C}, {0, 0x7D}, {0, 0x7E}, {0, 0x20},
    {0, 0xC0}, {0, 0xC1}, {0, 0xC2}, {0, 0xC3}, {0, 0xC4}, {0, 0xC5}, {0, 0xC6}, {0, 0xC7},  // 80
    {0, 0xC8}, {0, 0xC9}, {0, 0xCA}, {0, 0xCB}, {0, 0xCD}, {0, 0xCE}, {0, 0xD1}, {0, 0xD2},
    {0, 0xD3}, {0, 0xF1}, {0, 0xE1}, {0, 0xD4}, {0, 0xD5}, {0, 0xD8}, {0, 0xD9}, {0, 0xDA},  // 90
    {0, 0xDB}, {0, 0xDC}, {0, 0xE0}, {0, 0xA2}, {0, 0xA3}, {0, 0xA5}, {0, 0x50}, {0, 0xA6},
    {0, 0xE2}, {0, 0xE4}, {0, 0xE7}, {0, 0xF0}, {0, 0xF2}, {0, 0xF4}, {0, 0xE3}, {0, 0xEB},  // A0
    {0, 0xBF}, {1, 0xD8}, {1, 0xD8}, {0, 0x20}, {0, 0x20}, {0, 0xA1}, {0, 0xAB}, {0, 0xBB},
    {0, 0x20}, {0, 0x20}, {0, 0x20}, {0, 0x20}, {0, 0x20}, {0, 0x20}, {0, 0x20}, {0, 0x20},  // B0
    {0, 0x20}, {0, 0x20}, {0, 0x20}, {0, 0x20}, {0, 0x20}, {0, 0x20}, {0, 0x20}, {0, 0x20},
    {0, 0x20}, {0, 0x20}, {0, 0x20}, {0, 0x20}, {0, 0x20}, {0, 0x20}, {0, 0x20}, {0, 0x20},  // C0
    {0, 0x20}, {0, 0x20}, {0, 0x20}, {0, 0x20}, {0, 0x20}, {0, 0x20}, {0, 0x20}, {0, 0x20},
    {0, 0x20}, {0, 0x20}, {0, 0x20}, {0, 0x20}, {0, 0x20}, {0, 0x20}, {0, 0x20}, {0, 0x20},  // D0
    {0, 0x20}, {0, 0x20}, {0, 0x20}, {0, 0x20}, {0, 0x20}, {0, 0x20}, {0, 0x20}, {0, 0x20},
    {1, 0x61}, {0, 0xFB}, {1, 0x47}, {1, 0x70}, {1, 0x53}, {1, 0x73}, {1, 0x6D}, {1, 0x74},  // E0
    {1, 0x46}, {1, 0x51}, {1, 0x57}, {1, 0x64}, {1, 0xA5}, {1, 0x66}, {1, 0x65}, {1, 0xC7},
    {1, 0xBA}, {1, 0xB1}, {1, 0xB3}, {1, 0xA3}, {1, 0xF3}, {1, 0xF5}, {1, 0xB8}, {1, 0xBB},  // F0
    {1, 0xB0}, {1, 0xD7}, {0, 0xB4}, {1, 0xD6}, {0, 0x6E}, {0, 0x32}, {0, 0x20}, {0, 0x20},
}};

// The row order carries meaning. A family's four rows follow each other in style order, because
// psFontVariant reaches a variant by arithmetic on the row. Each regular face stands before its
// variants, so a search that takes the first hit gives the regular one for a bare family name:
// "Times" finds row 4, Times-Roman. Courier must stay at row 0, the one PsFontTable starts out
// with as re-encoded.
const std::array<PsFont, PS_FONT_COUNT> PS_FONTS = {{
    {"Courier", 0}, {"Courier-Bold", 1}, {"Courier-Oblique", 2}, {"Courier-BoldOblique", 3},
    {"Times-Roman", 0}, {"Times-Bold", 1}, {"Times-Italic", 2}, {"Times-BoldItalic", 3},
    {"Helvetica", 0}, {"Helvetica-Bold", 1}, {"Helvetica-Oblique", 2}, {"Helvetica-BoldOblique", 3},
    {"AvantGarde-Book", 0}, {"AvantGarde-Demi", 1}, {"AvantGarde-BookOblique", 2}, {"AvantGarde-DemiOblique", 3},
    {"Palatino-Roman", 0}, {"Palatino-Bold", 1}, {"Palatino-Italic", 2}, {"Palatino-BoldItalic", 3},
    {"NewCenturySchlbk-Roman", 0}, {"NewCenturySchlbk-Bold", 1}, {"NewCenturySchlbk-Italic", 2},
    {"NewCenturySchlbk-BoldItalic", 3},
    {"ZapfChancery-MediumItalic", -1}, {"ZapfDingbats", -1},
    {"Bookman-Light", 0}, {"Bookman-Demi", 1}, {"Bookman-LightItalic", 2}, {"Bookman-DemiItalic", 3},
    {"Symbol", -1},
}};

namespace {

// Where the text stands in the name, ignoring case; npos when it does not.
size_t findNoCase(std::string_view name, std::string_view text) {
  const auto it = std::search(name.begin(), name.end(), text.begin(), text.end(), [](char a, char b) {
    // The casts matter: a character above 7Fh may be negative as a char, and tolower is undefined
    // for such values. A document's font name can hold these bytes.
    return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
  });
  return it == name.end() ? std::string_view::npos : static_cast<size_t>(it - name.begin());
}

bool holds(std::string_view name, std::string_view text) { return findNoCase(name, text) != std::string_view::npos; }

// Takes out the first occurrence only and leaves the blanks on both sides of it, so a word cut
// from the middle of a name leaves two blanks in a row. Callers follow up with eraseFirstBlank
// where that matters.
void eraseText(std::string& name, std::string_view text) {
  if (const size_t at = findNoCase(name, text); at != std::string::npos) name.erase(at, text.size());
}

void eraseFirstBlank(std::string& name, size_t from = 0) {
  if (const size_t at = name.find(' ', from); at != std::string::npos) name.erase(at, 1);
}

// The table's name must hold the given one, not the other way round, so a part of a name is
// enough: "Palat" gives row 16, Palatino-Roman. The lowest matching row wins.
int searchTable(std::string_view name) {
  // An empty text is found at the start of any font name, so without this test an empty name would
  // match row 0 and turn into Courier.
  if (name.empty()) return -1;
  for (size_t row = 0; row < PS_FONTS.size(); ++row)
    if (holds(PS_FONTS[row].name, name)) return static_cast<int>(row);
  return -1;
}

}  // namespace

// Rewrites the name step by step towards the table's spelling. The steps that look for words with
// blanks between them come first, since the last step leaves no blank behind. A name that no step
// touches comes back unchanged.
std::string normalisePsFontName(std::string name) {
  // "Times Roman Bold" becomes "Times  Bold", then "Times Bold", and the last step makes it
  // "Times-Bold", row 5.
  if (holds(name, "Times") && holds(name, "Roman")) {
    eraseText(name, "Roman");
    eraseFirstBlank(name);
  }
  eraseText(name, "ITC ");
  // "ITC Avant Garde Gothic Book" has lost "ITC " by now; this joins it to "AvantGarde Gothic
  // Book", the next step drops "Gothic" and one blank, and the end result is "AvantGarde-Book",
  // row 12.
  if (const size_t at = findNoCase(name, "Avant Garde"); at != std::string::npos) eraseFirstBlank(name, at);
  if (holds(name, "Gothic")) {
    eraseText(name, "Gothic");
    eraseFirstBlank(name);
  }
  // The first call joins "New" and "Century", the second finds the blank that is then the next
  // one, before "Schoolbook". This has to run before "Schoolbook" is shortened below, as it looks
  // for the full spelling. "New Century Schoolbook Bold" ends as "NewCenturySchlbk-Bold", row 21.
  if (const size_t at = findNoCase(name, "New Century Schoolbook"); at != std::string::npos) {
    eraseFirstBlank(name, at);
    eraseFirstBlank(name, at);
  }
  // Without this the blank would become a hyphen, and "Zapf-Dingbats" would be cut back to "Zapf"
  // in findPsFont, which finds ZapfChancery first.
  if (const size_t at = findNoCase(name, "Zapf "); at != std::string::npos) name.erase(at + 4, 1);
  if (const size_t at = findNoCase(name, "Schoolbook"); at != std::string::npos) name.replace(at, 10, "Schlbk");
  // The table has no narrow faces, so the word is dropped and the normal width is used: "Helvetica
  // Narrow Bold" becomes "Helvetica-Bold".
  if (holds(name, "Narrow")) {
    eraseText(name, "Narrow");
    eraseFirstBlank(name);
  }
  // The first blank still left separates family and style and becomes the hyphen; the blanks after
  // it go. "Courier Bold Oblique" becomes "Courier-BoldOblique", row 3.
  if (const size_t at = name.find(' '); at != std::string::npos) {
    name[at] = '-';
    name.erase(std::remove(name.begin() + static_cast<long>(at), name.end(), ' '), name.end());
  }
  return name;
}

// Tries the name as it is, then ever coarser forms of it, with a new search after each change.
// "TimesNew-" loses its hyphen, then "New", and "Times" gives row 4.
int findPsFont(std::string_view normalised) {
  std::string name(normalised);
  // Every round makes the name shorter, so the search ends.
  for (;;) {
    if (const int row = searchTable(name); row >= 0) return row;
    // This replacement and the next can make the name longer, but the loop still ends: the table
    // holds both "Times" and "Helvetica", so the next search succeeds. What else the name said,
    // such as a style, is given up, and the regular face is taken.
    if (holds(name, "Tms")) {
      name = "Times";
      continue;
    }
    if (holds(name, "Helv") || holds(name, "Swiss")) {
      name = "Helvetica";
      continue;
    }
    // Cuts from the first hyphen on, so an unknown style falls back to the family:
    // "Palatino-Light" becomes "Palatino", row 16.
    if (const size_t dash = name.find('-'); dash != std::string::npos) {
      name.erase(dash);
      continue;
    }
    // Cuts the last capitalised word. In "TimesNew" the reverse search stops at the N, rend minus
    // capital is 6, and erasing from index 5 leaves "Times".
    const auto capital = std::find_if(name.rbegin(), name.rend(),
                                      [](char c) { return std::isupper(static_cast<unsigned char>(c)) != 0; });
    // A name with no capital left cannot be cut further. "Arial" ends here too: cutting at its A
    // leaves an empty name, which the next round neither finds nor shortens.
    if (capital == name.rend()) return -1;
    name.erase(static_cast<size_t>(name.rend() - capital) - 1);
  }
}

// A row outside the table comes back unchanged, so the caller must not take the result as a valid
// index unless the row it gave was one.
int psFontVariant(int row, int boldItalic) {
  if (row < 0 || static_cast<size_t>(row) >= PS_FONTS.size()) return row;
  const int style = PS_FONTS[static_cast<size_t>(row)].style;
  // A style of -1 must not reach the sum below: for Symbol, the last row, it would point past the
  // end of the table.
  if (style < 0) return row;
  // Subtracting the style gives the family's regular row, and the two bits count from there: 1
  // bold, 2 italic, 3 both. From Times-Bold, row 5 with style 1, a value of 3 gives 5 - 1 + 3 = 7,
  // Times-BoldItalic. The mask keeps the result within the family's four rows.
  return row - style + (boldItalic & 3);
}

}  // namespace vxr::conv
