#include "platform/bios/clock.h"

#include <time.h>

#include "platform/bios/machine.h"

namespace vxr::bios {

using namespace vxr::mem;

namespace {
int64_t monotonic_ns() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return int64_t(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}
}  // namespace

uint64_t Clock::now_us() const {
  const ClockState& c = m_.state().clock;
  if (m_.headless()) return load_shared(c.virtual_us);
  int64_t d = monotonic_ns() - c.origin_ns;
  return d > 0 ? uint64_t(d) / 1000 : 0;
}

void Clock::advance_us(uint64_t us) {
  if (!m_.headless()) return;
  ClockState& c = m_.state().clock;
  store_shared(c.virtual_us, load_shared(c.virtual_us) + us);
}

void Clock::advance_to_us(uint64_t t) {
  if (!m_.headless()) return;
  ClockState& c = m_.state().clock;
  if (t > load_shared(c.virtual_us)) store_shared(c.virtual_us, t);
}

// The tick count follows from the time; the BIOS data area holds a copy for
// programs that read 0040:006C, and the rollover flag is raised once for
// each midnight passed.
uint32_t Clock::compute_and_store() const {
  ClockState& c = const_cast<Machine&>(m_).state().clock;
  uint64_t total = c.start_ticks + ticks_in_us(now_us());
  uint32_t days = uint32_t(total / TICKS_PER_DAY), t = uint32_t(total % TICKS_PER_DAY);
  Arena& a = const_cast<Machine&>(m_).arena();
  if (days != c.days) {
    c.days = days;
    a.wr8(BDA_MIDNIGHT, 1);
  }
  a.wr32(BDA_TICKS, t);
  return t;
}

uint32_t Clock::ticks() {
  m_.poll();
  return compute_and_store();
}

uint32_t Clock::peek_ticks() const { return compute_and_store(); }

void Clock::set_ticks(uint32_t ticks) {
  ClockState& c = m_.state().clock;
  uint64_t have = ticks_in_us(now_us());
  uint64_t want = ticks % TICKS_PER_DAY;
  // start + have = want (mod a day); keep start non-negative.
  c.start_ticks = uint32_t((want + TICKS_PER_DAY - have % TICKS_PER_DAY) % TICKS_PER_DAY);
  c.days = uint32_t((c.start_ticks + have) / TICKS_PER_DAY);
  compute_and_store();
}

bool Clock::take_midnight() {
  compute_and_store();
  Arena& a = m_.arena();
  bool rolled = a.rd8(BDA_MIDNIGHT) != 0;
  a.wr8(BDA_MIDNIGHT, 0);
  return rolled;
}

}  // namespace vxr::bios
