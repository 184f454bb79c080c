// Office Writer, MultiMate and Samna Word documents through the viewer:
// `vxr view FILE`, F for the formatted view; detection must give the
// reader and variant, and the view must show what both passes make.
#include <gtest/gtest.h>

#include <string>

#include "convert/doswp/multimate_reader.h"
#include "convert/doswp/officewriter_reader.h"
#include "convert/doswp/samna_reader.h"
#include "convert/doswp/tests/dosdocs_builder.h"
#include "tests/support/formatted_view.h"
#include "tests/support/temp_dir.h"

namespace vxr::conv::doswp {
namespace {

using namespace vxr::test_support;

struct Kit {
  ConverterUnderTest converter;
  const std::vector<test::DosFixture>& (*fixtures)();
  std::vector<const char*> variants;  // what detection must give each fixture
};

TEST(e2e, DosDocumentsThroughTheViewer) {
  VXR_REQUIRE_VIEWER();
  const Kit kits[] = {
      {{"vxr_voff.vxp", profile::CC57, &convertOfficeWriter, {}}, &test::officeWriterFixtures,
       {"/V1", "/V0", "/V2"}},  // 5.0, 4.0, 6.0
      {{"vxr_v_mm.vxp", profile::CC40, &mmConvert, {}}, &test::multiMateFixtures,
       {"/V1", "/V3"}},  // 3.3x (its footnote file beside it), Advantage II
      {{"vxr_vsam.vxp", profile::CC54, &convertSamnaWord, {}}, &test::samnaFixtures, {"/V0", "/V0"}},
  };
  for (const Kit& kit : kits) {
    ASSERT_EQ(kit.fixtures().size(), kit.variants.size()) << kit.converter.program;
    for (size_t i = 0; i < kit.variants.size(); ++i) {
      const test::DosFixture& f = kit.fixtures()[i];
      TempDir dir;
      const std::string document = dir.write(f.name, f.make());
      for (const auto& [name, make] : f.companions) dir.write(name, make());
      EXPECT_EQ(formatted_view_faults({.document = document, .converter = kit.converter, .variant = kit.variants[i]}), "");
    }
  }
}

}  // namespace
}  // namespace vxr::conv::doswp
