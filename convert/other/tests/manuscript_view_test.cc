// A Manuscript document through the viewer: `vxr view FILE`, F for the
// formatted view, which must show what both passes make of it.
#include <gtest/gtest.h>

#include <string>

#include "convert/other/manuscript_reader.h"
#include "tests/support/formatted_view.h"
#include "tests/support/temp_dir.h"

namespace vxr::conv::other {
namespace {

using namespace vxr::test_support;
using namespace std::string_literals;

TEST(e2e, ManuscriptThroughTheViewer) {
  VXR_REQUIRE_VIEWER();
  TempDir dir;
  const std::string document = dir.write(
      "letter.man", "*R2\r\nMAAnn\0\r\nFNsig\0\r\nTYours, \x13\x05\x13)\x1D\r\nFN\0\r\n"
                    "TDear reader, this \x12\x01\x00" "letter\x12\x00\x00 is caf\x01\x82.\x1D\r\nBGsig\0\r\n*E\r\n"s);
  EXPECT_EQ(formatted_view_faults({.document = document,
                                   .converter = {"vxr_v_lm.vxp", profile::CC39, &lmConvert, {}},
                                   .holds = {"Yours, Ann"}}),
            "");
}

}  // namespace
}  // namespace vxr::conv::other
