// Word for DOS and Works documents through the viewer: `vxr view FILE`, F
// for the formatted view, which must show what both passes make of them.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "convert/microsoft/tests/worddos_fixtures.h"
#include "convert/microsoft/worddos_reader.h"
#include "convert/microsoft/works_reader.h"
#include "tests/support/peer_compare.h"
#include "tests/support/temp_dir.h"
#include "tests/support/view_run.h"

namespace {

namespace fs = std::filesystem;
using namespace vxr::test_support;

const std::string BIN = VXR_BIN_DIR;

struct Road {
  std::string document;  // a Linux path
  const char* program;
  ConverterUnderTest converter;
  bool warns = false;    // ends with 12: a message box first, then the view goes on
};

void expectFormattedView(const Road& road) {
  SCOPED_TRACE(road.document);
  ViewRunOptions o;
  o.keys = road.warns ? "key F; snap box; key Up; snap formatted; key Q; key Q" : "key F; snap formatted; key Q";
  const ViewRun r = run_view(road.document, o);
  ASSERT_EQ(r.status, 0) << r.err << r.execs();
  if (road.warns) {
    EXPECT_TRUE(r.shows("box", "Error: Invalid data in conversion. "));
  }
  EXPECT_NE(r.execs().find(road.program), std::string::npos) << r.execs();
  ConverterUnderTest c = road.converter;
  c.options = {"/B", r.variant_given()};
  const ViewerText t = viewer_text(c, road.document);
  ASSERT_EQ(t.converter, road.warns ? 12 : 0);
  const std::vector<std::string> expected = formatted_rows(t.text);
  EXPECT_NE(expected, formatted_rows(""));
  EXPECT_EQ(text_rows(r.snaps.at("formatted")), expected);
  EXPECT_TRUE(r.work_files.empty()) << r.work_files.front();
}

TEST(e2e, WordDosAndWorksThroughTheViewer) {
  if (!fs::exists(BIN + "/vxr") || !fs::exists(BIN + "/vxr_view.vxp")) GTEST_SKIP() << "vxr is not built";
  const ConverterUnderTest word = {"vxr_v_mw.vxp", vxr::conv::profile::CC42, &vxr::conv::ms::convertMsWordDos, {}};
  const ConverterUnderTest works = {"vxr_vwor.vxp", vxr::conv::profile::CC42, &vxr::conv::ms::convertWorks, {}};
  TempDir dir;
  std::vector<Road> roads;
  for (const auto& d : vxr::conv::ms::test::wordDosFixtures()) {
    const std::string path = dir.write(d.name, d.bytes);
    if (d.name == "align.doc" || d.name == "styled.doc" || d.name == "sections.doc") roads.push_back({path, "vxr_v_mw", word});
  }
  for (const auto& d : vxr::conv::ms::test::worksFixtures())
    if (d.name == "align.wps" || d.name == "notes.wps") roads.push_back({dir.write(d.name, d.bytes), "vxr_vwor", works});
  const std::string corpus = std::string(VXR_CORPUS_DIR);
  for (const char* f : {"/worddos/lo_Word_5.0_DOS.doc"})
    if (fs::exists(corpus + f)) roads.push_back({corpus + f, "vxr_v_mw", word});
  if (fs::exists(corpus + "/works-wps/lo_Works_2.00A_DOS.wps"))
    roads.push_back({corpus + "/works-wps/lo_Works_2.00A_DOS.wps", "vxr_vwor", works, true});
  for (const Road& road : roads) expectFormattedView(road);
}

}  // namespace
