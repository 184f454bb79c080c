// Keys the terminal delivers while the key ring is full (a paste, or typing
// ahead of a busy program): held in order and moved into the ring as the
// program reads, so none is lost. The ring itself still holds only 15; past
// HOLD_MAX held keys the ring's own rule applies again (a beep, the key
// dropped), so a runaway input cannot grow without bound.
#pragma once
#include <cstddef>
#include <deque>

#include "platform/bios/keyboard.h"

namespace vxr::terminal {

class TypeAhead {
 public:
  static constexpr size_t HOLD_MAX = 4096;

  // A key from the terminal: into the ring when it has room and nothing is
  // held before it, else held.
  void offer(bios::Keyboard& ring, bios::KeyWord key);
  // Moves held keys into the ring while it has room.
  void drain(bios::Keyboard& ring);
  size_t held() const { return held_.size(); }

 private:
  std::deque<bios::KeyWord> held_;
};

}  // namespace vxr::terminal
