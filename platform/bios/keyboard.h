// The BIOS keyboard: the 16-word key ring in the BIOS data area (15 keys
// fit), int 16h functions 00h/01h/02h and the shift flags. The terminal owner
// (or the key script) pushes; the running program reads.
#pragma once
#include <cstdint>

#include "platform/bios/keys.h"

namespace vxr::bios {

class Machine;

// Shift flags at 0040:0017.
enum ShiftFlag : uint8_t {
  SHIFT_RIGHT = 0x01, SHIFT_LEFT = 0x02, SHIFT_CTRL = 0x04, SHIFT_ALT = 0x08,
  SHIFT_SCROLL = 0x10, SHIFT_NUM = 0x20, SHIFT_CAPS = 0x40, SHIFT_INSERT = 0x80,
};

class Keyboard {
 public:
  static constexpr int CAPACITY = 15;

  explicit Keyboard(Machine& m) : m_(m) {}

  // int 16h 00h: the next key, waiting for one. Headless, a wait on an
  // exhausted script writes a snapshot and exits 77.
  KeyWord read();
  // int 16h 01h: a poll (it costs virtual time). True and the key, left in
  // the buffer, when one waits.
  bool ready(KeyWord* key = nullptr);
  // int 16h 02h: the shift flags (also a poll).
  uint8_t shift_state();
  void set_shift_state(uint8_t flags);

  // Stores a key at the ring's tail; false (and a beep) when it is full.
  bool push(KeyWord key);
  // Keys waiting, without polling.
  int count() const;
  bool empty() const { return count() == 0; }
  // Takes a waiting key without polling or waiting; false when none.
  bool take(KeyWord* key);
  // Empties the ring (int 21h 0Ch and friends).
  void clear();

 private:
  Machine& m_;
};

}  // namespace vxr::bios
