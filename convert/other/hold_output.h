// Putting a code in front of output already written: the output since a
// text-count position is taken back into a buffer, the code is written, and
// the bytes are written again behind it.
//
//   const int32_t n = holdOutput(eng, hold, mark);
//   writeCode(eng.io, Code::UNDERLINE_ON);
//   releaseHeldOutput(eng, hold, n);
//
// Holds never nest: each is released before the next one is taken.
#pragma once
#include <cstdint>

#include "convert/engine/engine.h"

namespace vxr::conv::other {

inline constexpr uint32_t HOLD_BUFFER_SIZE = 1024;

struct HeldOutput {
  int buffer = -1;  // the virtual buffer while a hold is open
};

// Takes back the output written since `position` (a value of the engine's
// text count) and returns how many bytes it took; 0 or less takes nothing.
// When the output cannot give back as much, what was taken is written again
// and warning 5 is recorded.
int32_t holdOutput(Engine& eng, HeldOutput& hold, uint32_t position);

// Writes `count` held bytes again, in the order they were first written,
// and closes the hold; a count of 0 or less only closes it.
int releaseHeldOutput(Engine& eng, HeldOutput& hold, int32_t count);

}  // namespace vxr::conv::other
