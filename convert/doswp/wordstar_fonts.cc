// The printer font numbers of WordStar and the names the font-change code
// carries for them, in ascending number order.
#include "convert/doswp/wordstar_reader.h"

namespace vxr::conv::doswp {

namespace {

struct PrinterFont {
  int16_t number;
  const char* name;
};

constexpr PrinterFont PRINTER_FONTS[] = {
    {0, "Courier"}, {1, "Courier"}, {2, "Courier"}, {3, "Courier"}, {4, "Helv"}, {5, "Tms Rmn"},
    {6, "Avant Garde"}, {12, "Helv"}, {16, "Century"}, {23, "Schoolbook"}, {24, "Roman"},
    {25, "Helv"}, {31, "Times"}, {40, "Helv"}, {41, "Helv"}, {44, "Avant Garde"}, {47, "Tms Rmn"},
    {48, "Courier"}, {51, "Courier"}, {52, "Avant Garde"}, {72, "New Century Schoolbook"},
    {73, "Avant Garde"}, {74, "Palatino"}, {81, "Zapf Chancery"}, {82, "Zapf Dingbats"},
    {84, "New Century Schoolbook"}, {91, "Helv-Narrow"}, {120, "Avant Garde"}, {123, "Bookman Light"},
    {125, "Swiss-Narrow"}, {136, "Swiss"}, {138, "CourierItalic"}, {139, "Bookman Light"},
    {145, "Swiss"}, {146, "Dutch"}, {151, "Bookman"}, {157, "Courier"}, {158, "Courier"},
    {175, "Helv"}, {192, "Symbol"}, {201, "Courier"}, {207, "Roman"}, {209, "Avant Garde"},
    {210, "TimesItalic"}, {212, "TimesBoldItalic"}, {217, "Avant Garde"}, {219, "Avant Garde"},
    {232, "Avant Garde"}, {240, "Helvetica"}, {241, "Helvetica"},
};
static_assert(std::size(PRINTER_FONTS) == 50);
// An index into the table, not a font number. Row 5 holds number 5, Tms Rmn, but from row 7 on the
// two differ: row 7 is number 12. A row added before it changes the fallback name.
constexpr size_t DEFAULT_FONT_ROW = 5;

}  // namespace

// Looks for an exact match, so 16 gives Century, while a number in a gap such as 7, or a negative
// one, gives Tms Rmn. The result is never null and points at a string literal, so nobody has to
// free it.
const char* wordStarFontName(int number) {
  for (const PrinterFont& f : PRINTER_FONTS)
    if (f.number == number) return f.name;
  return PRINTER_FONTS[DEFAULT_FONT_ROW].name;
}

}  // namespace vxr::conv::doswp
