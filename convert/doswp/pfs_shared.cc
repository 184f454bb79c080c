#include "convert/doswp/pfs_shared.h"

#include <algorithm>

#include "convert/engine/idf_write.h"
#include "convert/engine/role_crosswalk.h"

namespace vxr::conv::doswp {

namespace {

struct AttributeCodes {
  uint8_t bit;
  Code on, off;
};
constexpr AttributeCodes ATTRIBUTES[] = {
    {PFS_UNDER, roleCode("underline-start"), roleCode("underline-end")},
    {PFS_BOLD, roleCode("bold-start"), roleCode("bold-end")},
    {PFS_ITALIC, roleCode("italic-start"), roleCode("italic-end")},
    {PFS_SUPER, roleCode("superscript-start"), roleCode("superscript-end")},
    {PFS_SUB, roleCode("subscript-start"), roleCode("subscript-end")},
};

}  // namespace

void PfsLines::setStops(const std::vector<int>& columns, const std::vector<char>& k) {
  stops.clear();
  kinds.clear();
  std::fill(std::begin(bitmap), std::end(bitmap), uint8_t{0});
  int previous = 0;
  for (size_t i = 0; i < columns.size() && stops.size() < PFS_MAX_STOPS; ++i) {
    const int c = columns[i];
    if (c <= previous && !stops.empty()) continue;  // stops must ascend
    stops.push_back(c - previous);
    kinds.push_back(i < k.size() ? k[i] : 'N');
    previous = c;
    if (c >= 0 && c < static_cast<int>(PFS_BITMAP_BYTES * 8)) bitmap[c / 8] |= static_cast<uint8_t>(0x80 >> (c % 8));
  }
}

void rewriteSoftLineEnd(Engine& eng, PfsLines& s) {
  if (s.softAt == 0 || eng.io.getOutputCount() != s.softAt) return;
  s.softAt = 0;
  // ESC GS, three letters, RS.
  for (int i = 0; i < 6; ++i) eng.io.unputByte();
  writeCode(eng.io, roleCode("hard new-line"));
}

int nextTabStop(const PfsLines& s, TabWalk& w, int indent) {
  if (w.entry >= s.stops.size()) return -1;
  const int base = s.left < 2 ? 0 : s.left;
  if (w.position >= indent) return -1;
  int column = 0;
  for (size_t i = 0; i <= w.entry; ++i) column += s.stops[i];
  ++w.entry;
  const int from = w.entry == 1 ? base : base + w.position;
  const int span = std::max(0, column - from);
  w.position = column - base;
  return span;
}

void writeIndentCodes(Engine& eng, const PfsLines& s, int indent) {
  if (s.stops.empty()) {
    for (int i = 0; i < indent; ++i) eng.io.putByte(' ');
    return;
  }
  TabWalk w;
  while (nextTabStop(s, w, indent) >= 0) writeCode(eng.io, roleCode("left-indent"));
}

void checkDecimalTab(Engine& eng, PfsLines& s) {
  // A '.' at a decimal stop: the stop's column is the one the point stands in.
  int column = 0;
  for (size_t i = 0; i < s.stops.size(); ++i) {
    column += s.stops[i];
    if (column == s.column + (s.left < 2 ? 0 : s.left) && s.kinds[i] == 'D') {
      writeCode(eng.io, roleCode("decimal-tab"));
      s.decimalPending = true;
      break;
    }
  }
  eng.io.putByte('.');
  ++s.column;
}

void writeLineSpacing(Engine& eng, PfsLines& s, int spacing) {
  beginCode(eng.io, roleCode("line-spacing"));
  writeDecimalParam(eng.io, static_cast<uint16_t>(s.spacing));
  writeDecimalParam(eng.io, static_cast<uint16_t>(spacing));
  endCode(eng.io);
  s.spacing = spacing;
}

void endOfText(PfsLines& s) { s.endFlag = true; }

void skipByte(Engine& eng) { eng.io.getByte(); }

void resetLineCount(PfsLines& s) { s.lineCount = 0; }

void writeCommandText(Engine& eng, PfsLines& s, const std::string& command) {
  const size_t blank = command.find(' ');
  std::string text = blank == std::string::npos ? std::string() : command.substr(blank + 1);
  writeTextParam(eng.io, text);
  endCode(eng.io);
  writeCode(eng.io, roleCode("soft new-line"));
  s.softAt = eng.io.getOutputCount();
}

void startAttributes(Engine& eng, PfsLines& s, uint8_t bits) {
  for (const auto& a : ATTRIBUTES)
    if ((bits & a.bit) != 0 && (s.open & a.bit) == 0) {
      writeCode(eng.io, a.on);
      s.open |= a.bit;
    }
}

void closeAttributes(Engine& eng, PfsLines& s) {
  for (const auto& a : ATTRIBUTES)
    if ((s.open & a.bit) != 0) writeCode(eng.io, a.off);
  s.open = 0;
}

void writeTabCodes(Engine& eng, const PfsLines& s, bool leader) {
  if (leader) {
    beginCode(eng.io, roleCode("tab-leader"));
    for (int twice = 0; twice < 2; ++twice)
      for (uint8_t b : s.bitmap) writeHexByteParam(eng.io, b);
    endCode(eng.io);
  }
  beginCode(eng.io, roleCode("tab-stops"));
  for (uint8_t b : s.bitmap) writeHexByteParam(eng.io, b);
  for (int i = 0; i < 12; ++i) writeHexByteParam(eng.io, 0);
  for (size_t pair = 0; pair < PFS_BITMAP_BYTES; ++pair) {
    uint8_t k = 0;
    const size_t a = pair * 2, b = a + 1;
    if (a < s.kinds.size()) k = (s.kinds[a] == 'D' ? '0' : 0) + (b < s.kinds.size() && s.kinds[b] == 'D' ? 3 : 0);
    writeHexByteParam(eng.io, k);
  }
  endCode(eng.io);
}

void writeLineEnd(Engine& eng, PfsLines& s, bool hard) {
  if (s.decimalPending) hard = true;
  s.decimalPending = false;
  writeCode(eng.io, hard ? roleCode("hard new-line") : roleCode("soft new-line"));
  s.softAt = hard ? 0 : eng.io.getOutputCount();
  if (s.pageLines > 0 && s.lineCount >= s.pageLines) {
    writeCode(eng.io, roleCode("soft page-break"));
    s.lineCount = 0;
    s.softAt = 0;
  }
  ++s.lineCount;
  s.column = 0;
}

}  // namespace vxr::conv::doswp
