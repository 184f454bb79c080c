// A XyWrite letter through the viewer: `vxr view FILE`, F for the
// formatted view, which the viewer's detection sends to vxr_v_xy.
#include <gtest/gtest.h>

#include <string>

#include "convert/doswp/tests/xywrite_builder.h"
#include "convert/doswp/xywrite_reader.h"
#include "tests/support/formatted_view.h"
#include "tests/support/temp_dir.h"

namespace vxr::conv::doswp {
namespace {

using namespace vxr::test_support;

TEST(e2e, XyWriteThroughTheViewer) {
  VXR_REQUIRE_VIEWER();
  TempDir dir;
  const auto sample = test::xySamples().front();
  EXPECT_EQ(formatted_view_faults({.document = dir.write(sample.name, sample.document),
                                   .converter = {"vxr_v_xy.vxp", profile::CC54, &convertXyWrite, {}},
                                   .holds = {"Dear reader, this is underlined text."}}),
            "");
}

}  // namespace
}  // namespace vxr::conv::doswp
