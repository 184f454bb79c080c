// The DCA documents of the test kit through both passes: the text the
// formatted view shows holds every word of each, in order; and one of each
// form through `vxr view`, F for the formatted view.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "convert/other/dca_reader.h"
#include "convert/other/fft_reader.h"
#include "convert/other/tests/dca_samples.h"
#include "tests/support/peer_compare.h"
#include "tests/support/temp_dir.h"
#include "tests/support/view_run.h"

namespace vxr::conv::other {
namespace {

namespace fs = std::filesystem;
using namespace vxr::test_support;

const std::string BIN = VXR_BIN_DIR;
const ConverterUnderTest FFT = {"vxr_vfft.vxp", profile::CC53, &convertFinalFormText, {"/B", "/V0"}};
const ConverterUnderTest RFT = {"vxr_v_dc.vxp", profile::CC43, &dcaMain, {"/B", "/V0"}};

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

TEST(DcaWords, FinalFormTextSamples) {
  for (const test::Sample& s : test::fftSamples()) expectWordsOf(FFT, s);
}

TEST(DcaWords, RftSamples) {
  for (const test::Sample& s : test::rftSamples()) expectWordsOf(RFT, s);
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

TEST(e2e, FinalFormTextThroughTheViewer) { expectFormattedView(FFT, test::fftSamples().front(), "vxr_vfft"); }
TEST(e2e, RftStreamThroughTheViewer) { expectFormattedView(RFT, test::rftSamples()[0], "vxr_v_dc"); }
TEST(e2e, RftBlockDocumentThroughTheViewer) { expectFormattedView(RFT, test::rftSamples()[1], "vxr_v_dc"); }

}  // namespace
}  // namespace vxr::conv::other
