// Taking written output back by whole units: a text byte, or a complete
// code (ESC GS, three letters, parameters, RS). Readers that re-lay what
// they already wrote (a justify start put in front of a paragraph, a word
// moved to the next line, a head joined to the one before) walk back to a
// unit of their choosing and write the bytes again. Each reader passes its
// own stop test and byte limit.
#pragma once
#include <cstdint>
#include <functional>
#include <vector>

#include "convert/engine/code_registry.h"
#include "convert/engine/streams.h"

namespace vxr::conv::doswp {

// One unit met on the way back.
struct OutputUnit {
  bool isCode = false;
  uint16_t code = 0;  // the code's packed number when isCode
  uint8_t byte = 0;   // the text byte otherwise
  bool is(Code c) const { return isCode && code == codeNumber(c); }
};

enum class TakeBackEnd { STOP, LIMIT, START };

struct TakenBack {
  std::vector<uint8_t> bytes;  // what followed the stop, in the order it was written
  TakeBackEnd end = TakeBackEnd::START;
  OutputUnit stop;             // the unit stopped at (still in the output) when end is STOP
};

using UnitTest = std::function<bool(const OutputUnit&)>;

// Takes units back until `stopAt` answers true for one (that unit stays
// written), until taking the next unit would pass `limit` bytes (it stays
// too), or until nothing is left.
//
// A code is known by its RS; its ESC GS is looked for no further back than
// the limit allows, and an RS without one there is taken as a text byte.
TakenBack takeBackUntil(Streams& io, const UnitTest& stopAt, uint32_t limit);

// Writes taken bytes again, in order.
int writeAgain(Streams& io, const std::vector<uint8_t>& bytes);

}  // namespace vxr::conv::doswp
