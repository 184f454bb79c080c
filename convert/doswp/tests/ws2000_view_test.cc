// A WordStar 2000 letter through the viewer: `vxr view FILE`, F for the
// formatted view, with its printer description beside it.
#include <gtest/gtest.h>

#include <string>

#include "convert/doswp/tests/ws2000_builder.h"
#include "convert/doswp/ws2000_reader.h"
#include "tests/support/formatted_view.h"
#include "tests/support/temp_dir.h"

namespace vxr::conv::doswp {
namespace {

using namespace vxr::test_support;

TEST(e2e, WordStar2000ThroughTheViewer) {
  VXR_REQUIRE_VIEWER();
  TempDir dir;
  dir.write("TESTPRN", test::ws2SamplePrinterFile());
  EXPECT_EQ(formatted_view_faults({.document = dir.write("LETTER.WS2", test::ws2SampleLetter()),
                                   .converter = {"vxr_vws2.vxp", profile::CC40, &convertWordStar2000, {}},
                                   .holds = {"Annual letter", "the year went well."}}),
            "");
}

}  // namespace
}  // namespace vxr::conv::doswp
