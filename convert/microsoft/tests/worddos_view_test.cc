// Word for DOS and Works documents through the viewer: `vxr view FILE`, F
// for the formatted view, which must show what both passes make of them.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "convert/microsoft/tests/worddos_fixtures.h"
#include "convert/microsoft/worddos_reader.h"
#include "convert/microsoft/works_reader.h"
#include "tests/support/formatted_view.h"
#include "tests/support/temp_dir.h"

namespace vxr::conv::ms {
namespace {

namespace fs = std::filesystem;
using namespace vxr::test_support;

TEST(e2e, WordDosAndWorksThroughTheViewer) {
  VXR_REQUIRE_VIEWER();
  const ConverterUnderTest word = {"vxr_v_mw.vxp", profile::CC42, &convertMsWordDos, {}};
  const ConverterUnderTest works = {"vxr_vwor.vxp", profile::CC42, &convertWorks, {}};
  TempDir dir;
  std::vector<FormattedView> views;
  for (const auto& d : test::wordDosFixtures())
    if (d.name == "align.doc" || d.name == "styled.doc" || d.name == "sections.doc")
      views.push_back({dir.write(d.name, d.bytes), word});
  for (const auto& d : test::worksFixtures())
    if (d.name == "align.wps" || d.name == "notes.wps") views.push_back({dir.write(d.name, d.bytes), works});
  const std::string corpus = VXR_CORPUS_DIR;
  if (fs::exists(corpus + "/worddos/lo_Word_5.0_DOS.doc")) views.push_back({corpus + "/worddos/lo_Word_5.0_DOS.doc", word});
  // Ends with 12: a message box first, then the view goes on.
  if (fs::exists(corpus + "/works-wps/lo_Works_2.00A_DOS.wps"))
    views.push_back({.document = corpus + "/works-wps/lo_Works_2.00A_DOS.wps", .converter = works, .warns = true});
  for (const FormattedView& v : views) EXPECT_EQ(formatted_view_faults(v), "");
}

}  // namespace
}  // namespace vxr::conv::ms
