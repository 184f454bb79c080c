#include "lib/trap_frame.h"

namespace vxr::lib {

TrapDecision trap_continue() { return {false, 0}; }
TrapDecision trap_abandon() { return {true, 0}; }

uint16_t TrapFrames::push_trap_frame(TrapTarget target) {
  frames_.push_back(std::move(target));
  return nesting();
}

void TrapFrames::pop_trap_frame() {
  if (!frames_.empty()) frames_.pop_back();
}

uint16_t TrapFrames::trapped_call() {
  if (frames_.empty()) return 0;
  uint16_t depth = nesting();
  TrapDecision d = frames_.back() ? frames_.back()() : trap_continue();
  if (!d.abandon) return d.ax;
  pop_trap_frame();
  throw TrapUnwind{depth, d.ax};
}

bool run_trapped(TrapFrames& frames, TrapTarget target, const std::function<void()>& work,
                 const std::function<void(uint16_t)>& handler) {
  uint16_t depth = frames.push_trap_frame(std::move(target));
  // However the work ends, this frame is gone afterwards: popped here, or by
  // the abandon that unwinds to it; a throw of another kind pops it too.
  struct Pop {
    TrapFrames& f;
    uint16_t depth;
    ~Pop() {
      while (f.nesting() >= depth) f.pop_trap_frame();
    }
  };
  try {
    Pop pop{frames, depth};
    work();
  } catch (const TrapUnwind& u) {
    if (u.depth < depth) throw;  // meant for a frame further out
    if (handler) handler(u.ax);
    return false;
  }
  return true;
}

}  // namespace vxr::lib
