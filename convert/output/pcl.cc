// What the HP PCL kind adds to the layout: the printer reset at the start,
// the margin reset at paragraph and alignment ends, and the line start as a
// left margin command in place of blanks.
#include <string>

#include "convert/output/output_pass.h"

namespace vxr::conv {

namespace {
// Reset, portrait, PC-8 symbol set, fixed spacing, 10 characters per inch,
// 12 point, upright, medium, Courier, margins cleared.
constexpr std::string_view PCL_START =
    "\x1b" "E" "\x1b" "&l0O" "\x1b" "(10U" "\x1b" "(s0P" "\x1b" "(s10H" "\x1b" "(s12V" "\x1b" "(s0S"
    "\x1b" "(s0B" "\x1b" "(s3T" "\x1b" "9";
constexpr std::string_view PCL_MARGIN_RESET = "\x1b" "9";
}  // namespace

void OutputPass::writeStart() {
  if (postscript()) writePrologue();
  if (!pcl()) return;
  for (const char c : PCL_START) out_.putByte(static_cast<uint8_t>(c));
}

void OutputPass::putMarginReset(PassBuffer& into) { into.put(PCL_MARGIN_RESET); }

void OutputPass::writePclLineStart(PassBuffer& to, int column) {
  const std::string command = "\x1b&a" + std::to_string(column) + "L";
  to.put(command);
  // After a page, a header or the start the printer is told twice.
  if (positionReset_) {
    to.put(command);
    positionReset_ = false;
  }
}

}  // namespace vxr::conv
