#include "convert/engine/read_ahead.h"

#include "convert/engine/engine.h"

namespace vxr::conv {

int readAhead(Engine& eng, const std::function<int()>& next, const std::function<void(int)>& back, uint32_t limit,
              const AheadLook& look) {
  // A buffer keeps one byte less than its even size in memory: two more,
  // so that a full read ahead never goes to a spill file.
  const int hold = eng.buffers.openVirtualBuffer(limit + 2);
  if (hold < 0) return -1;
  int kept = 0;
  for (uint32_t n = 0; n < limit; ++n) {
    const int b = next();
    if (b < 0) break;
    const Ahead verdict = look(static_cast<uint8_t>(b));
    if (verdict == Ahead::REFUSE) {
      back(b);
      break;
    }
    eng.buffers.putBufferByte(b, hold);
    ++kept;
    if (verdict == Ahead::LAST) break;
  }
  // Last first, so that the first byte read is the next one delivered.
  for (int b; (b = eng.buffers.popBufferByte(hold)) >= 0;) back(b);
  eng.buffers.closeVirtualBuffer(hold);
  return kept;
}

int readAhead(Engine& eng, uint32_t limit, const AheadLook& look) {
  return readAhead(
      eng, [&] { return eng.io.getByte(); }, [&](int b) { eng.io.ungetByte(b); }, limit, look);
}

int measureAhead(Engine& eng, const std::function<int()>& next, const std::function<void(int)>& back, bool decimal,
                 int limit) {
  if (limit <= 0) return 0;
  return readAhead(eng, next, back, static_cast<uint32_t>(limit), [decimal](uint8_t b) {
    if (b < 0x20) return Ahead::REFUSE;
    return decimal && b == '.' ? Ahead::LAST : Ahead::TAKE;
  });
}

}  // namespace vxr::conv
