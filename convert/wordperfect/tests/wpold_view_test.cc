// WordPerfect 4 and Macintosh documents through the viewer: `vxr view FILE`,
// F for the formatted view, which must show what both passes make of the
// document.
#include <gtest/gtest.h>

#include <string>

#include "convert/wordperfect/tests/wp4_builder.h"
#include "convert/wordperfect/tests/wpmac_builder.h"
#include "convert/wordperfect/wp4_reader.h"
#include "convert/wordperfect/wpmac1_reader.h"
#include "convert/wordperfect/wpmac2_reader.h"
#include "tests/support/formatted_view.h"
#include "tests/support/temp_dir.h"

namespace {

using namespace vxr::test_support;
using vxr::wp::test::MacBytes;

// Enough functions for the viewer's detection to know the format.
MacBytes wp4Document() {
  using namespace vxr::wp::test;
  MacBytes d;
  for (int i = 0; i < 12; ++i) d = d + wp4Function(0xC0, {10, 74, 10, 74});
  d = d + wp4Text("A WordPerfect 4 document") + wp4Byte(0x0A) + wp4Byte(0x9D) + wp4Text("bold") + wp4Byte(0x9C) +
      wp4Text(" and plain text") + wp4Byte(0x0A);
  // Detection reads the functions of a document that is long enough.
  for (int i = 0; i < 3; ++i) d = d + wp4Text("The quick brown fox jumps over the lazy dog.") + wp4Byte(0x0A);
  return d;
}

MacBytes mac1Document() {
  using namespace vxr::wp::test;
  MacBytes d;
  for (int i = 0; i < 12; ++i) d = d + mac1Words(0xCE, {72, 72});
  return d + wp4Text("A Macintosh 1.0 document ") + mac1Function(0xE1, {0x8A}) + wp4Byte(0x0A) +
         wp4Text("second line") + wp4Byte(0x0A);
}

TEST(e2e, WordPerfectOldFormatsThroughTheViewer) {
  VXR_REQUIRE_VIEWER();
  TempDir dir;
  struct Road {
    const char* name;
    MacBytes document;
    ConverterUnderTest converter;
  } roads[] = {
      {"doc4.wp", wp4Document(),
       {"vxr_vwp4.vxp", vxr::conv::withConverterVersion(vxr::conv::profile::CC57, "12"), &vxr::wp::convertWordPerfect4,
        {}}},
      {"mac1.wpd", mac1Document(),
       {"vxr_vwp1.vxp", vxr::conv::withConverterVersion(vxr::conv::profile::CC57, "12"),
        &vxr::wp::convertWordPerfectMac1, {}}},
      {"mac2.wpd", vxr::wp::test::mac2Fixtures()[1].document,
       {"vxr_vwp2.vxp", vxr::conv::withConverterVersion(vxr::conv::profile::CC53, "12"),
        &vxr::wp::convertWordPerfectMac2, {}}},
  };
  for (const Road& road : roads) {
    const std::string document = dir.write(road.name, std::string(road.document.begin(), road.document.end()));
    EXPECT_EQ(formatted_view_faults({.document = document, .converter = road.converter}), "");
  }
}

}  // namespace
