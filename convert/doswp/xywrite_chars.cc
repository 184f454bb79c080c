/*
 * Turns a row of the XyWrite character table into the code written under the active code page,
 * taking the column from COLUMN_PAGES.
 */
#include "convert/doswp/xywrite_chars.h"

namespace vxr::conv::doswp {

#include "convert/doswp/xywrite_chars.inc"

static_assert(sizeof(XYWRITE_CHARS) / sizeof(XYWRITE_CHARS[0]) == XYWRITE_CHAR_ROWS);

namespace {
constexpr int COLUMN_PAGES[7] = {437, 850, 852, 855, 857, 869, 899};
}

XyWriteCharOutput mapXyWriteChar(size_t row, int activeCodePage) {
  // A row past the end gives the struct's defaults: an underscore and no page.
  if (row >= XYWRITE_CHAR_ROWS) return {};
  const XyWriteCharRow& r = XYWRITE_CHARS[row];
  int column = 0;  // any page the table does not know reads the 437 column
  for (int k = 1; k < 7; ++k)
    if (COLUMN_PAGES[k] == activeCodePage) column = k;
  XyWriteCharOutput out;
  if (r.ownPage != 0 && r.ownPage != 437) {
    out.page = r.ownPage;
    out.own = r.own;
  }
  out.value = r.codes[column];
  return out;
}

}  // namespace vxr::conv::doswp
