/*
 * Moves the tail of the output through a last-in, first-out buffer so that a code can go in front
 * of it. The output gives its bytes back last first and popping turns them round again: abc is
 * taken as c, b, a and written as a, b, c. The count returned by the hold tells the release how
 * many to write.
 */
#include "convert/other/hold_output.h"

#include <cassert>

namespace vxr::conv::other {

namespace {

// Pops what the buffer holds back into the output, oldest last taken first.
void writeBack(Engine& eng, int buffer, int32_t count) {
  for (int32_t i = 0; i < count; ++i) {
    const int b = eng.buffers.popBufferByte(buffer);
    if (b < 0) break;
    eng.io.putByte(static_cast<uint8_t>(b));
  }
}

void close(Engine& eng, HeldOutput& hold) {
  if (hold.buffer >= 0) eng.buffers.closeVirtualBuffer(hold.buffer);
  hold.buffer = -1;
}

}  // namespace

int32_t holdOutput(Engine& eng, HeldOutput& hold, uint32_t position) {
  assert(hold.buffer < 0 && "holds never nest");
  close(eng, hold);
  hold.buffer = eng.buffers.openVirtualBuffer(HOLD_BUFFER_SIZE);
  if (hold.buffer < 0) return eng.raiseError(ERR_NO_MEMORY);
  const int64_t n = static_cast<int64_t>(eng.io.getTextCount()) - position;
  // The buffer stays open even when nothing is taken, so the release must still follow to close
  // it.
  if (n <= 0) return static_cast<int32_t>(n);
  for (int64_t taken = 0; taken < n; ++taken) {
    const int b = eng.io.unputByte();
    if (b < 0) {
      // Nothing is lost: what came back goes out again before the warning.
      writeBack(eng, hold.buffer, static_cast<int32_t>(taken));
      close(eng, hold);
      return eng.raiseError(WARN_INTERNAL);
    }
    if (eng.buffers.putBufferByte(b, hold.buffer) != 0) return eng.raiseError(ERR_WRITE);
  }
  return static_cast<int32_t>(n);
}

int releaseHeldOutput(Engine& eng, HeldOutput& hold, int32_t count) {
  for (int32_t i = 0; i < count && hold.buffer >= 0; ++i) {
    const int b = eng.buffers.popBufferByte(hold.buffer);
    if (b < 0) {
      close(eng, hold);
      return eng.raiseError(WARN_INTERNAL);
    }
    eng.io.putByte(static_cast<uint8_t>(b));
  }
  close(eng, hold);
  return 0;
}

}  // namespace vxr::conv::other
