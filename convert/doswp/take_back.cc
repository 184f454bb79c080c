#include "convert/doswp/take_back.h"

#include <algorithm>

#include "convert/engine/idf_write.h"

namespace vxr::conv::doswp {

namespace {

// Puts a reversed run of bytes back on the output.
void restore(Streams& io, const std::vector<uint8_t>& reversed, size_t from) {
  for (size_t i = reversed.size(); i > from; --i) io.putByte(reversed[i - 1]);
}

// The packed number of a code whose bytes, first to last, are `code`.
uint16_t codeNumberOf(const uint8_t* code) {
  const char name[4] = {static_cast<char>(code[2]), static_cast<char>(code[3]), static_cast<char>(code[4]), 0};
  const int32_t packed = packCodeName(name);
  return packed < 0 ? 0 : static_cast<uint16_t>(packed);
}

}  // namespace

TakenBack takeBackUntil(Streams& io, const UnitTest& stopAt, uint32_t limit) {
  TakenBack result;
  std::vector<uint8_t> reversed;  // everything taken, last byte first
  reversed.reserve(std::min<uint32_t>(limit, 4096));
  for (;;) {
    if (reversed.size() >= limit) {
      result.end = TakeBackEnd::LIMIT;
      break;
    }
    const int last = io.unputByte();
    if (last < 0) break;  // the start of the output
    const size_t unitStart = reversed.size();
    reversed.push_back(static_cast<uint8_t>(last));
    OutputUnit unit;
    unit.byte = static_cast<uint8_t>(last);
    if (last == IDF_RS) {
      // Back to the code's ESC GS. Parameters never hold ESC, so the first
      // ESC GS met is the code's start.
      bool found = false, atStart = false;
      while (reversed.size() < limit) {
        const int b = io.unputByte();
        if (b < 0) {
          atStart = true;
          break;
        }
        reversed.push_back(static_cast<uint8_t>(b));
        if (b == IDF_ESC && reversed.size() - unitStart >= 3 && reversed[reversed.size() - 2] == IDF_GS) {
          found = true;
          break;
        }
      }
      if (!found && !atStart) {  // the code reaches past the limit: it stays whole
        restore(io, reversed, unitStart);
        reversed.resize(unitStart);
        result.end = TakeBackEnd::LIMIT;
        break;
      }
      if (found && reversed.size() - unitStart >= 6) {
        uint8_t head[5];
        for (int i = 0; i < 5; ++i) head[i] = reversed[reversed.size() - 1 - i];
        unit.isCode = true;
        unit.code = codeNumberOf(head);
      } else {  // an RS of text: what lay before it goes back
        restore(io, reversed, unitStart + 1);
        reversed.resize(unitStart + 1);
      }
    }
    if (stopAt(unit)) {
      restore(io, reversed, unitStart);
      reversed.resize(unitStart);
      result.end = TakeBackEnd::STOP;
      result.stop = unit;
      break;
    }
  }
  result.bytes.assign(reversed.rbegin(), reversed.rend());
  return result;
}

int writeAgain(Streams& io, const std::vector<uint8_t>& bytes) {
  for (uint8_t b : bytes)
    if (int rc = io.putByte(b); rc != 0) return rc;
  return 0;
}

}  // namespace vxr::conv::doswp
