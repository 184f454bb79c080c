// Time. Headless, a virtual clock that moves only on polls (50 us each) and
// on waits that jump it to the next scripted event, so delays cost no wall
// time and runs repeat exactly. Interactive, real monotonic time. Either way
// the BIOS tick count at 0040:006C is floor(t x 1193182 / 65536) plus the
// start value, wrapping at 1573040 ticks a day.
#pragma once
#include <cstdint>

namespace vxr::bios {

class Machine;

inline constexpr uint64_t POLL_COST_US = 50;
inline constexpr uint32_t PIT_HZ = 1193182;
inline constexpr uint32_t PIT_DIVISOR = 65536;

// Whole ticks in a time, and the time of a tick count (rounded up).
inline constexpr uint64_t ticks_in_us(uint64_t us) { return us * PIT_HZ / (uint64_t(PIT_DIVISOR) * 1000000); }
inline constexpr uint64_t us_for_ticks(uint64_t ticks) {
  return (ticks * uint64_t(PIT_DIVISOR) * 1000000 + PIT_HZ - 1) / PIT_HZ;
}

class Clock {
 public:
  explicit Clock(Machine& m) : m_(m) {}

  // A read of the tick count (a poll): the value at 0040:006C, updated.
  uint32_t ticks();
  // The tick count now, without costing a poll.
  uint32_t peek_ticks() const;
  // Microseconds since the start of the run.
  uint64_t now_us() const;
  // Headless: moves the virtual clock on (ignored when interactive).
  void advance_us(uint64_t us);
  // Headless: moves the virtual clock to t if it is later.
  void advance_to_us(uint64_t t);
  // Makes the tick count read `ticks` now (tests, the host's time option).
  void set_ticks(uint32_t ticks);
  // The rollover flag at 0040:0070: read and cleared (int 1Ah 00h).
  bool take_midnight();

 private:
  uint32_t compute_and_store() const;
  Machine& m_;
};

}  // namespace vxr::bios
