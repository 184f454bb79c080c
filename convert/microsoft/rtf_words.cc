/*
 * Translates control words between their names and their numbers. A number is a name's place in
 * one list, counted from 1, so that list and the Word values must keep the same order. Looking up
 * a name uses a second table of numbers sorted by name, built on first use; going back from number
 * to name indexes the list directly. Both the sort and the search rely on the same comparison,
 * which ignores case.
 */
#include "convert/microsoft/rtf_words.h"

#include <algorithm>
#include <array>
#include <cctype>

namespace vxr::conv::ms::rtf {

namespace {

// The names in the order of their numbers, from 1.
constexpr std::string_view NAMES[WORD_COUNT] = {
    "par", "b", "plain", "i", "strike", "shad", "v", "brdrl", "ul", "caps", "scaps", "f", "fs", "ulw", "uld", "uldb",
    "ulnone", "up", "dn", "~", "_", "-", "page", "line", "chpgn", "tab", "tqr", "tqc", "tqdec", "tldot", "tlhyph",
    "tlul", "tlth", "tx", "ql", "qr", "qc", "qj", "fi", "li", "ri", "sl", "paperw", "paperh", "margl", "margr",
    "margt", "margb", "pgnstart", "pgnlcrm", "pgndec", "sbkcol", "sbkpage", "headery", "footery", "vertalt",
    "vertalc", "cols", "colsx", "header", "headerl", "headerr", "footer", "footerl", "footerr", "chdate", "chtime",
    "endnotes", "footnote", "ftnbj", "chftn", "pard", "rtf", "ansi", "info", "sect", "sectd", "sbknone", "column",
    "fonttbl", "stylesheet", "pict", "pgnucrm", "pgnucltr", "pgnlcltr", "pgnstarts", "linemod", "linex",
    "linestarts", "linerestart", "lineppage", "linecont", "linestart", "sbkeven", "sbkodd", "sa", "sb", "s",
    "facingp", "widowctrl", "keep", "keepn", "revised", "pgnx", "pgny", "pgnrestart", "footerf", "headerf", "field",
    "fldinst", "ftntj", "atnid", "annotation", "cell", "cellx", "trgaph", "trleft", "bkmkend", "bkmkstart", "pagebb",
    "ftnstart", "pc", "clbrdrb", "clbrdrt", "clbrdrl", "clbrdrr", "trowd", "trql", "trqr", "trqc", "trrh", "clmgf",
    "clmrg", "intbl", "brdrs", "brdrth", "brdrsh", "brdrdb", "brdrdot", "brdrhair", "row", "deff", "pca", "titlepg",
    "template", "mac", "posx", "posxc", "posxi", "posxl", "posxo", "posxr", "posy", "posyil", "posyt", "posyc",
    "posyb", "absw", "dxfrtext", "pvmrg", "pvpg", "phmrg", "phpg", "phcol", "brdrr", "brdrb", "brdrt", "subject",
    "author", "operator", "keywords", "doccomm", "sbasedon", "snext", "lquote", "rquote", "ldblquote", "rdblquote",
    "bullet", "emdash", "endash", "ftncn", "absh", "fldrslt", "xe", "tc", "tcl", "cb", "tcf", "cf", "colortbl",
    "red", "green", "blue", "wmetafile", "picw", "pich", "picwGoal", "pichGoal", "landscape", "bin", "picscaled",
    "picscalex", "picscaley", "wpeqn", "enddoc", "piccropt", "piccropl", "piccropr", "piccropb", "title", "objdata",
    "outl", "macpict", "objclass", "objtopic", "objitem", "objname", "objsect", "objalias", "bkmkpub", "objicemb",
    "deftab", "pgwsxn", "pghsxn", "marglsxn", "margrsxn", "margtsxn", "margbsxn", "lndscpsxn", "facpsxn", "binfsxn",
    "gutter", "lang", "keycode", "box", "pntxtb", "pntxta",
};

// Returns -1, 0 or 1. When one name is the beginning of the other, the shorter sorts first, so
// "par" comes before "pard".
int compareNoCase(std::string_view a, std::string_view b) {
  const size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    // The casts keep bytes above 7Fh from reaching tolower as negative values, for which it is
    // undefined.
    const int x = std::tolower(static_cast<unsigned char>(a[i])), y = std::tolower(static_cast<unsigned char>(b[i]));
    if (x != y) return x < y ? -1 : 1;
  }
  return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

// The numbers sorted by name once, for the binary search.
const std::array<int16_t, WORD_COUNT>& byName() {
  // A function-local static is initialised once, at the first call, even when several threads
  // arrive together.
  static const std::array<int16_t, WORD_COUNT> sorted = [] {
    std::array<int16_t, WORD_COUNT> s{};
    for (int i = 0; i < WORD_COUNT; ++i) s[static_cast<size_t>(i)] = static_cast<int16_t>(i + 1);
    // The entries are numbers from 1, hence the - 1 for the index. Sorting by any other order than
    // compareNoCase would make findWord miss names.
    std::sort(s.begin(), s.end(), [](int16_t a, int16_t b) { return compareNoCase(NAMES[a - 1], NAMES[b - 1]) < 0; });
    return s;
  }();
  return sorted;
}

}  // namespace

// Needs the whole name, without backslash or number. Case does not matter: "picwgoal" finds
// "picwGoal".
Word findWord(std::string_view name) {
  const auto& sorted = byName();
  size_t lo = 0, hi = sorted.size();
  // The name, if present, lies in the range from lo up to but not including hi. The range shrinks
  // at each step, and an empty one means the name is unknown.
  while (lo < hi) {
    const size_t mid = (lo + hi) / 2;
    const int c = compareNoCase(NAMES[sorted[mid] - 1], name);
    if (c == 0) return static_cast<Word>(sorted[mid]);
    if (c < 0) lo = mid + 1;
    else hi = mid;
  }
  return NO_WORD;
}

std::string_view wordName(Word word) {
  // Any number outside the list, NO_WORD's included if it lies there, gives an empty name instead
  // of reading past the array.
  return word >= 1 && word <= WORD_COUNT ? NAMES[word - 1] : std::string_view();
}

}  // namespace vxr::conv::ms::rtf
