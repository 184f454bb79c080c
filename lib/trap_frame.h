// Error trap frames: non-local exits out of deep work. An operation runs
// under a frame that names its decision routine; code anywhere below calls
// trapped_call, and when the routine says to abandon, the stack unwinds to
// the frame (destructors run on the way) and the operation's recovery code
// runs with the frame already popped. Frames nest: an abandon always goes to
// the innermost one, whose handler runs with the outer frame current again.
#pragma once
#include <cstdint>
#include <functional>
#include <vector>

namespace vxr::lib {

// The decision routine's answer: go on, or abandon with a value for the handler.
struct TrapDecision {
  bool abandon = false;
  uint16_t ax = 0;
};
using TrapTarget = std::function<TrapDecision()>;

TrapDecision trap_continue();
TrapDecision trap_abandon();

// What an abandon throws to reach its frame; only run_trapped catches it.
struct TrapUnwind {
  uint16_t depth;  // nesting count of the frame it is meant for
  uint16_t ax;
};

// The module's frames: one record, kept by the module.
class TrapFrames {
 public:
  // A frame pushed by hand has no recovery point of its own: its abandon
  // ends at the nearest run_trapped around it.
  uint16_t push_trap_frame(TrapTarget target);  // returns the new nesting count
  void pop_trap_frame();                         // ignored with no frame
  uint16_t nesting() const { return uint16_t(frames_.size()); }

  // Asks the current frame's routine. Go-on (or no frame): returns its AX.
  // Abandon: pops the frame and unwinds to it; never returns.
  uint16_t trapped_call();

 private:
  std::vector<TrapTarget> frames_;
};

// Runs work under a new frame. Returns true when work ends normally (the
// frame popped); false after an abandon, once handler(ax) has run with the
// frame popped and the stack as it was at the push.
bool run_trapped(TrapFrames& frames, TrapTarget target, const std::function<void()>& work,
                 const std::function<void(uint16_t ax)>& handler);

}  // namespace vxr::lib
