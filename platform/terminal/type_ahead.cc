#include "platform/terminal/type_ahead.h"

namespace vxr::terminal {

// Only the running program takes keys out of the ring, so room seen here
// is still there at the push.
void TypeAhead::drain(bios::Keyboard& ring) {
  while (!held_.empty() && ring.count() < bios::Keyboard::CAPACITY) {
    if (!ring.push(held_.front())) return;
    held_.pop_front();
  }
}

void TypeAhead::offer(bios::Keyboard& ring, bios::KeyWord key) {
  drain(ring);
  if (held_.empty() && ring.count() < bios::Keyboard::CAPACITY) {
    ring.push(key);
  } else if (held_.size() < HOLD_MAX) {
    held_.push_back(key);
  } else {
    ring.push(key);  // full: beeps and drops, as the BIOS does
  }
}

}  // namespace vxr::terminal
