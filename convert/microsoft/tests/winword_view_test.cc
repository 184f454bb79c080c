// Word for Windows and Word for the Macintosh documents through the viewer:
// `vxr view FILE`, F for the formatted view, which must show what both
// passes make of the document.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "convert/microsoft/tests/winword_builder.h"
#include "convert/microsoft/winword_reader.h"
#include "tests/support/formatted_view.h"
#include "tests/support/temp_dir.h"

namespace vxr::conv::ms {
namespace {

namespace fs = std::filesystem;
using namespace vxr::test_support;

TEST(e2e, WordForWindowsAndMacintoshThroughTheViewer) {
  VXR_REQUIRE_VIEWER();
  TempDir dir;
  const ConverterUnderTest windows = {"vxr_vwfw.vxp", profile::CC59, &convertWordForWindows, {}};
  const ConverterUnderTest mac = {"vxr_vwm4.vxp", profile::CC43, &convertWordForMacintosh, {}};
  std::vector<FormattedView> views = {
      {dir.write("kit.doc", test::buildWinWord({.text = "A Word for Windows document\r\nwith caf\xE9\r"})), windows},
      {dir.write("kitmac.doc", test::buildMacWord("A Word for the Macintosh document\rwith caf\x8E", true)), mac},
  };
  const fs::path corpus = VXR_CORPUS_DIR;
  if (fs::exists(corpus / "winword" / "NEWSSLID.DOC")) views.push_back({(corpus / "winword" / "NEWSSLID.DOC").string(), windows});
  if (fs::exists(corpus / "wordmac" / "lo_MicrosoftWord_5.0"))
    views.push_back({(corpus / "wordmac" / "lo_MicrosoftWord_5.0").string(), mac});
  for (const FormattedView& v : views) EXPECT_EQ(formatted_view_faults(v), "");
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
}  // namespace vxr::conv::ms
