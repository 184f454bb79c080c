// An Ami Pro document through the viewer: `vxr view FILE`, F for the
// formatted view, which must show what both passes make of it.
#include <gtest/gtest.h>

#include <string>

#include "convert/other/amipro_reader.h"
#include "convert/other/tests/sam_builder.h"
#include "tests/support/formatted_view.h"
#include "tests/support/temp_dir.h"

namespace vxr::conv::other {
namespace {

using namespace vxr::test_support;
using namespace vxr::conv::other::test;

TEST(e2e, AmiProThroughTheViewer) {
  VXR_REQUIRE_VIEWER();
  TempDir dir;
  SamDocument d;
  d.sections = SamStyle{}.section() + SamLayout{}.section();
  d.body = "Dear <+!>reader<-!>, this letter \r\nis short.\r\n\r\nYours, Ann\r\n";
  EXPECT_EQ(formatted_view_faults({.document = dir.write("letter.sam", d.build()),
                                   .converter = {"vxr_vami.vxp", profile::CC42, &convertAmiPro, {}},
                                   .holds = {"Dear reader, this letter is short."}}),
            "");
}

}  // namespace
}  // namespace vxr::conv::other
