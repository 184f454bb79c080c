// The PC speaker through port 61h: the speaker sounds while bits 0 (timer
// gate) and 1 (speaker data) are both set. Each off-to-on edge counts one
// beep; the terminal owner rings the terminal bell for new beeps.
#pragma once
#include <cstdint>

namespace vxr::bios {

class Machine;

class Speaker {
 public:
  explicit Speaker(Machine& m) : m_(m) {}

  void out61(uint8_t value);
  uint8_t in61() const;
  bool on() const { return (in61() & 3) == 3; }
  // A beep that is not a port edge (teletype BEL).
  void beep();
  uint32_t beeps() const;

 private:
  Machine& m_;
};

}  // namespace vxr::bios
