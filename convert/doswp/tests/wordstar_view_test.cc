// DOS word-processor documents through the viewer: `vxr view FILE`, F for
// the formatted view, which must show what both passes make of the document.
#include <gtest/gtest.h>

#include <string>

#include "convert/doswp/tests/volkswriter_builder.h"
#include "convert/doswp/tests/wordstar_builder.h"
#include "convert/doswp/vwriter_reader.h"
#include "convert/doswp/wordstar_reader.h"
#include "tests/support/formatted_view.h"
#include "tests/support/temp_dir.h"

namespace vxr::conv::doswp {
namespace {

using namespace vxr::test_support;

TEST(e2e, WordStarThroughTheViewer) {
  VXR_REQUIRE_VIEWER();
  TempDir dir;
  struct Road {
    const char* fixture;
    const char* variant;  // what detection must give
  } roads[] = {{"letter40", "/V2"}, {"notes55", "/V4"}, {"styles60", "/V5"}, {"softtabs50", "/V3"}};
  for (const Road& road : roads) {
    std::string bytes;
    for (const auto& f : test::wordStarFixtures())
      if (std::string(f.name) == road.fixture) bytes = f.make();
    EXPECT_EQ(formatted_view_faults({.document = dir.write(std::string(road.fixture) + ".ws", bytes),
                                     .converter = {"vxr_v_ws.vxp", profile::CC59, &convertWordStar, {}},
                                     .variant = road.variant}),
              "");
  }
}

TEST(e2e, VolkswriterThroughTheViewer) {
  VXR_REQUIRE_VIEWER();
  TempDir dir;
  const auto& fixture = test::volkswriterFixtures().front();  // its .. lines are known
  EXPECT_EQ(formatted_view_faults({.document = dir.write(fixture.name, fixture.make()),
                                   .converter = {"vxr_vvk3.vxp", profile::CC42, &convertTotalWord, {}}}),
            "");
}

}  // namespace
}  // namespace vxr::conv::doswp
