// The Enable, RapidFile, Framework and Q&A Write documents of the test kit
// through both passes: the text the formatted view shows holds every word of
// each, in order; Enable and RapidFile pass the viewer's detection (or, for
// RapidFile variant 32, do not); and one of each through `vxr view`, F for
// the formatted view.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "convert/other/enable_reader.h"
#include "convert/other/framework_reader.h"
#include "convert/other/qa_reader.h"
#include "convert/other/rapidfile_reader.h"
#include "convert/other/tests/framework_builder.h"
#include "convert/other/tests/other_samples.h"
#include "convert/other/tests/qa_builder.h"
#include "tests/support/peer_compare.h"
#include "tests/support/temp_dir.h"
#include "tests/support/view_run.h"
#include "viewer/document_format.h"

namespace vxr::conv::other {
namespace {

namespace fs = std::filesystem;
using namespace vxr::test_support;

const std::string BIN = VXR_BIN_DIR;
const ConverterUnderTest ENABLE = {"vxr_v_en.vxp", profile::CC39, &convertEnable, {"/B", "/V0"}};
const ConverterUnderTest RAPIDFILE = {"vxr_vrap.vxp", profile::CC53, &convertRapidFile, {"/B", "/V0"}};
const ConverterUnderTest FRAMEWORK = {"vxr_vfrm.vxp", profile::CC53, &convertFramework, {"/B", "/V0"}};
const ConverterUnderTest QA = {"vxr_v_qa.vxp", profile::CC39, &qaConvert, {"/B", "/V0"}};

int detected(const std::string& document) {
  int version = -1;
  return viewer::detect_document_format(reinterpret_cast<const uint8_t*>(document.data()),
                                        static_cast<int>(std::min<size_t>(document.size(), 4096)), &version);
}

void expectWordsOf(const ConverterUnderTest& converter, const test::Sample& s) {
  SCOPED_TRACE(s.name);
  TempDir dir;
  const ViewerText t = viewer_text(converter, dir.write(s.name, s.document));
  ASSERT_EQ(t.converter, 0);
  ASSERT_EQ(t.output_pass, 0);
  const InOrder in = compare_in_order(t.text, s.words);
  EXPECT_EQ(in.first_difference, "") << t.text;
  EXPECT_EQ(fold_spaces(t.text), fold_spaces(fold_peer_utf8(s.words))) << t.text;
}

TEST(OtherWords, EnableSamples) {
  for (const test::Sample& s : test::enableSamples()) {
    EXPECT_EQ(detected(s.document), 28) << s.name;
    expectWordsOf(ENABLE, s);
  }
}

TEST(OtherWords, RapidFileSamples) {
  for (const test::Sample& s : test::rapidFileSamples()) {
    // The viewer knows variants 16 and 18 by their signature and the settings
    // record's type; variant 32 is read but never detected.
    const bool variant32 = s.document.compare(0, 4, "\x40\xBB\x4D\xE6") == 0;
    EXPECT_EQ(detected(s.document), variant32 ? 0 : 25) << s.name;
    expectWordsOf(RAPIDFILE, s);
  }
}

TEST(OtherWords, FrameworkSamples) {
  for (const test::Sample& s : test::frameworkSamples()) expectWordsOf(FRAMEWORK, s);
}

TEST(OtherWords, QaWriteSamples) {
  for (const test::Sample& s : test::qaSamples()) expectWordsOf(QA, s);
}

void expectFormattedView(const ConverterUnderTest& converter, const test::Sample& s, const char* program) {
  if (!fs::exists(BIN + "/vxr") || !fs::exists(BIN + "/vxr_view.vxp")) GTEST_SKIP() << "vxr is not built";
  TempDir dir;
  const std::string document = dir.write(s.name, s.document);
  ViewRunOptions o;
  o.keys = "key F; snap formatted; key Q";
  const ViewRun r = run_view(document, o);
  ASSERT_EQ(r.status, 0) << r.err << r.execs();
  EXPECT_NE(r.execs().find(program), std::string::npos) << r.execs();
  ConverterUnderTest given = converter;
  given.options = {"/B", r.variant_given()};
  const ViewerText t = viewer_text(given, document);
  ASSERT_EQ(t.converter, 0);
  EXPECT_EQ(text_rows(r.snaps.at("formatted")), formatted_rows(t.text));
  EXPECT_TRUE(r.work_files.empty()) << r.work_files.front();
}

TEST(e2e, EnableThroughTheViewer) { expectFormattedView(ENABLE, test::enableSamples().front(), "vxr_v_en"); }
TEST(e2e, RapidFileThroughTheViewer) { expectFormattedView(RAPIDFILE, test::rapidFileSamples().front(), "vxr_vrap"); }
TEST(e2e, FrameworkThroughTheViewer) { expectFormattedView(FRAMEWORK, test::frameworkSamples().front(), "vxr_vfrm"); }
TEST(e2e, QaWriteThroughTheViewer) { expectFormattedView(QA, test::qaSamples().front(), "vxr_v_qa"); }

}  // namespace
}  // namespace vxr::conv::other
