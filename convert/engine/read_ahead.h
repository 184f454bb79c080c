// Reading ahead and giving back. A reader that must know what follows before
// it writes (the width of the rest of a line, whether the next line starts
// the same way, where a word ends) reads it into a virtual buffer, looks at
// each byte on the way, and gives it all back, so that its input delivers
// the same bytes again in the same order. The reader keeps its own rules in
// the look function; this routine only moves the bytes.
#pragma once
#include <cstdint>
#include <functional>

namespace vxr::conv {

class Engine;

// What the look function makes of a byte read ahead.
enum class Ahead : uint8_t {
  TAKE,    // keep it and read on
  LAST,    // keep it; it is the last one
  REFUSE,  // not part of what is measured: given back at once, and the end
};

using AheadLook = std::function<Ahead(uint8_t byte)>;

// Reads at most `limit` bytes through next() (stopping at its end, -1),
// shows each to look(), then gives every byte read back through back(), the
// last first. Returns the bytes kept (a refused one is not counted), or -1
// when no virtual buffer of `limit` bytes can be had (then nothing is read).
int readAhead(Engine& eng, const std::function<int()>& next, const std::function<void(int)>& back, uint32_t limit,
              const AheadLook& look);
// The same on the engine's own input (getByte, ungetByte).
int readAhead(Engine& eng, uint32_t limit, const AheadLook& look);

// The bytes from the next one up to a control character (for a decimal stop
// up to and including the point), at most `limit`; -1 when no buffer.
int measureAhead(Engine& eng, const std::function<int()>& next, const std::function<void(int)>& back, bool decimal,
                 int limit);

}  // namespace vxr::conv
