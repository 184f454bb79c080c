// A converter's text against a peer tool's, the way a reader sees both:
// both passes of the formatted view give our smart ASCII; the peer's UTF-8
// is folded to code page 437 with the stand-ins our converters use; white
// space is folded alike on both sides; then the characters are compared in
// order, and the first place where the two part is shown with its context.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "convert/engine/engine.h"

namespace vxr::test_support {

// A peer's UTF-8 as code page 437 shows it: each character as 437's own,
// else the near character or stand-in text the engine writes for it, else
// "_"; a glyph that the output pass shows by a near character (a tab's
// circle, a form feed's sign) is folded to that character too; combining
// accents are dropped.
std::string fold_peer_utf8(std::string_view utf8);

// Both sides: every run of blanks, tabs, line and page ends and hard spaces
// (437 FFh) becomes one blank; none at the start or the end.
std::string fold_spaces(std::string_view pc);

// The words of a text: its runs between blanks, tabs, line and page ends.
std::vector<std::string> words_of(std::string_view text);

struct InOrder {
  size_t peer_chars = 0;         // characters of the folded peer text
  size_t matched = 0;            // of them, in ours in the same order
  std::string first_difference;  // where the texts part, with context; empty when equal
  double coverage() const { return peer_chars == 0 ? 1.0 : static_cast<double>(matched) / peer_chars; }
};

// ours: smart ASCII (code page 437); peer: UTF-8. Both are folded here.
InOrder compare_in_order(std::string_view ours_pc, std::string_view peer_utf8);

// A converter under test, run in this process on its own build line.
struct ConverterUnderTest {
  const char* program;  // "vxr_vwp5.vxp"
  conv::EngineProfile profile;
  conv::ConverterEntry entry;
  std::vector<std::string> options;  // before /T=, as the viewer gives them ("/B", "/V1")
};

struct ViewerText {
  int converter = -1;    // pass one's exit code
  int output_pass = -1;  // pass two's
  std::string text;      // the smart ASCII the viewer would show
};

// Both passes as the formatted view runs them, in a folder of their own.
ViewerText viewer_text(const ConverterUnderTest& converter, const std::string& document);

struct PeerCheck {
  ViewerText ours;
  int peer_status = -1;
  std::string peer_text;  // UTF-8, as the peer printed it
  InOrder in_order;
};

// Both passes, then the peer (its argument vector, the document added last),
// then the comparison.
PeerCheck check_against_peer(const ConverterUnderTest& converter, const std::string& document,
                             std::vector<std::string> peer_argv);

}  // namespace vxr::test_support
