/*
 * Port byte and beep count live in the machine's state, so Speaker objects on one machine share
 * them.
 */
#include "platform/bios/speaker.h"

#include "platform/bios/machine.h"

namespace vxr::bios {

void Speaker::out61(uint8_t value) {
  SpeakerState& s = m_.state().speaker;
  // Must be read before the store below overwrites the old bits.
  bool was_on = (s.port61 & 3) == 3;
  s.port61 = value;
  if (!was_on && (value & 3) == 3) bump_shared(s.beeps);
}

uint8_t Speaker::in61() const { return m_.state().speaker.port61; }
void Speaker::beep() { bump_shared(m_.state().speaker.beeps); }
uint32_t Speaker::beeps() const { return load_shared(m_.state().speaker.beeps); }

}  // namespace vxr::bios
