// Word for Windows and Word for the Macintosh documents through the viewer:
// `vxr view FILE`, F for the formatted view, which must show what both
// passes make of the document.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "convert/microsoft/tests/winword_builder.h"
#include "convert/microsoft/winword_reader.h"
#include "tests/support/peer_compare.h"
#include "tests/support/temp_dir.h"
#include "tests/support/view_run.h"

namespace {

namespace fs = std::filesystem;
using namespace vxr::test_support;

const std::string BIN = VXR_BIN_DIR;

TEST(e2e, WordForWindowsAndMacintoshThroughTheViewer) {
  if (!fs::exists(BIN + "/vxr") || !fs::exists(BIN + "/vxr_view.vxp")) GTEST_SKIP() << "vxr is not built";
  TempDir dir;
  const ConverterUnderTest windows = {"vxr_vwfw.vxp", vxr::conv::profile::CC59, &vxr::conv::ms::convertWordForWindows,
                                      {}};
  const ConverterUnderTest mac = {"vxr_vwm4.vxp", vxr::conv::profile::CC43, &vxr::conv::ms::convertWordForMacintosh,
                                  {}};
  struct Road {
    std::string document;
    ConverterUnderTest converter;
    std::string shows = {};  // a row the view must show
  };
  std::vector<Road> roads = {
      {dir.write("kit.doc", vxr::conv::ms::test::buildWinWord({.text = "A Word for Windows document\r\nwith caf\xE9\r"})),
       windows},
      {dir.write("kitmac.doc", vxr::conv::ms::test::buildMacWord(
                                   {.text = "A Word for the Macintosh document\rwith caf\x8E",
                                    .version5 = true,
                                    .heads = {"The head of the page\r", "Its foot\r"},
                                    .sections = {{0, ""}}})),
       mac, "The head of the page"},
  };
  const fs::path corpus = VXR_CORPUS_DIR;
  if (fs::exists(corpus / "winword" / "NEWSSLID.DOC")) roads.push_back({(corpus / "winword" / "NEWSSLID.DOC").string(), windows});
  if (fs::exists(corpus / "wordmac" / "lo_MicrosoftWord_5.0"))
    roads.push_back({(corpus / "wordmac" / "lo_MicrosoftWord_5.0").string(), mac});
  for (Road& road : roads) {
    SCOPED_TRACE(road.document);
    ViewRunOptions o;
    o.keys = "key F; snap formatted; key Q";
    const ViewRun r = run_view(road.document, o);
    ASSERT_EQ(r.status, 0) << r.err << r.execs();
    EXPECT_NE(r.execs().find(std::string(road.converter.program).substr(0, 8)), std::string::npos) << r.execs();
    road.converter.options = {"/B", r.variant_given()};
    const ViewerText t = viewer_text(road.converter, road.document);
    ASSERT_EQ(t.converter, 0);
    const std::vector<std::string> expected = formatted_rows(t.text);
    EXPECT_NE(expected, formatted_rows(""));
    EXPECT_EQ(text_rows(r.snaps.at("formatted")), expected);
    if (!road.shows.empty()) {
      bool shown = false;
      for (const std::string& row : expected) shown = shown || row.find(road.shows) != std::string::npos;
      EXPECT_TRUE(shown) << road.shows;
    }
    EXPECT_TRUE(r.work_files.empty()) << r.work_files.front();
  }
}

// Symbols and broken aligned lines as the formatted view shows them after
// both passes (the margin is 13 columns).
TEST(e2e, WordForWindowsKitDocumentsAsTheViewShowsThem) {
  using vxr::conv::ms::test::buildWinWord;
  const ConverterUnderTest windows = {"vxr_vwfw.vxp", vxr::conv::profile::CC59, &vxr::conv::ms::convertWordForWindows,
                                      {"/B", "/V0"}};
  const std::string centred = std::string("\0\0\0\0\0\0\0\x05\x01", 9);
  struct Case {
    const char* name;
    vxr::conv::ms::test::WinWordSpec spec;
    std::vector<std::string> rows;  // the first rows of the view, blanks at their ends dropped
  } cases[] = {
      {"symbols: box lines, one of code page 819, one the PC lacks",
       {.text = "a\x13SYMBOL 189\x15\x13SYMBOL 226\x15\x13SYMBOL 65\x14x\x15z\r"},
       {std::string(13, ' ') + "a\xB3r_z"}},
      {"both lines of a centred paragraph are centred",
       {.text = "one\vthree\r", .paraRuns = {{0, 10, centred}}},
       {std::string(42, ' ') + "one", std::string(41, ' ') + "three"}},
  };
  TempDir dir;
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    const ViewerText t = viewer_text(windows, dir.write("kit.doc", buildWinWord(k.spec)));
    ASSERT_EQ(t.converter, 0);
    ASSERT_EQ(t.output_pass, 0);
    std::vector<std::string> rows;
    for (size_t at = 0; at < t.text.size() && rows.size() < k.rows.size();) {
      size_t eol = t.text.find('\n', at);
      if (eol == std::string::npos) eol = t.text.size();
      std::string row = t.text.substr(at, eol - at);
      while (!row.empty() && (row.back() == ' ' || row.back() == '\r')) row.pop_back();
      if (!row.empty() || !rows.empty()) rows.push_back(row);
      at = eol + 1;
    }
    EXPECT_EQ(rows, k.rows) << t.text;
  }
}

}  // namespace
