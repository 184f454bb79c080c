// The XyWrite character table: the document's high bytes (80h-FFh) and the
// characters of its FEh notation, each with its code in seven DOS code pages
// and the page it belongs to.
#pragma once
#include <cstddef>
#include <cstdint>

namespace vxr::conv::doswp {

struct XyWriteCharRow {
  uint8_t codes[7];  // 437, 850, 852, 855, 857, 869, 899: the character or its substitute
  uint8_t own;       // the character in its own page
  uint16_t ownPage;  // that page; 0 (no page has it) or 437 need no code-page code
};

inline constexpr size_t XYWRITE_CHAR_ROWS = 653;
inline constexpr int XYWRITE_FE_FIRST_ROW = 128;  // FEh character n is row n + 128
extern const XyWriteCharRow XYWRITE_CHARS[XYWRITE_CHAR_ROWS];

// What a row writes under the active code page: the code-page code with
// (page, own) first when page is not 0, then value (from 80h the
// extended-character code, below 20h the control-character code, else text).
struct XyWriteCharOutput {
  int page = 0, own = 0, value = '_';
};
XyWriteCharOutput mapXyWriteChar(size_t row, int activeCodePage);

}  // namespace vxr::conv::doswp
