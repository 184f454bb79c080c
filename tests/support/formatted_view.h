// A converter's document through the viewer end to end: `vxr view FILE`, F
// for the formatted view. The viewer must start the converter (with the
// variant detection should give, where one is named), show what both passes
// make of the document with the options it gave, and leave its work
// directory empty.
#pragma once
#include <string>
#include <vector>

#include "tests/support/peer_compare.h"

namespace vxr::test_support {

struct FormattedView {
  std::string document;            // a Linux path
  ConverterUnderTest converter;    // its options are replaced by what the viewer gives
  std::string variant{};           // the /V option detection must give; empty: any
  std::vector<std::string> holds{};  // texts both passes must make of it
  bool warns = false;                // ends with 12: a message box first, then the view goes on
};

// Whether vxr and the viewer are built: the end-to-end tests skip without them.
bool viewer_built();
#define VXR_REQUIRE_VIEWER() \
  if (!vxr::test_support::viewer_built()) GTEST_SKIP() << "vxr is not built"

// The checks that failed, one line each (the document named first); empty
// when the view is as both passes make it.
std::string formatted_view_faults(const FormattedView& view);

// Both passes on a document written as `name` in a folder of its own: what
// went wrong, or empty when both end with 0 and the text is `words` (UTF-8)
// in order, with nothing more once blanks are folded on both sides.
std::string words_faults(const ConverterUnderTest& converter, const std::string& name, const std::string& document,
                         const std::string& words);

}  // namespace vxr::test_support
