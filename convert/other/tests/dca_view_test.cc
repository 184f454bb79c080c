// The DCA documents of the test kit through both passes: the text the
// formatted view shows holds every word of each, in order; and one of each
// form through `vxr view`, F for the formatted view.
#include <gtest/gtest.h>

#include <string>

#include "convert/other/dca_reader.h"
#include "convert/other/fft_reader.h"
#include "convert/other/tests/dca_samples.h"
#include "tests/support/formatted_view.h"
#include "tests/support/temp_dir.h"

namespace vxr::conv::other {
namespace {

using namespace vxr::test_support;

const ConverterUnderTest FFT = {"vxr_vfft.vxp", profile::CC53, &convertFinalFormText, {"/B", "/V0"}};
const ConverterUnderTest RFT = {"vxr_v_dc.vxp", profile::CC43, &dcaMain, {"/B", "/V0"}};

TEST(DcaWords, KitSamplesShowTheirWords) {
  for (const test::Sample& s : test::fftSamples()) EXPECT_EQ(words_faults(FFT, s.name, s.document, s.words), "");
  for (const test::Sample& s : test::rftSamples()) EXPECT_EQ(words_faults(RFT, s.name, s.document, s.words), "");
}

TEST(e2e, DcaFormsThroughTheViewer) {
  VXR_REQUIRE_VIEWER();
  TempDir dir;
  // Final-Form Text, an RFT stream, an RFT block document.
  const std::pair<ConverterUnderTest, test::Sample> forms[] = {
      {FFT, test::fftSamples().front()}, {RFT, test::rftSamples()[0]}, {RFT, test::rftSamples()[1]}};
  for (const auto& [converter, s] : forms)
    EXPECT_EQ(formatted_view_faults({.document = dir.write(s.name, s.document), .converter = converter}), "");
}

}  // namespace
}  // namespace vxr::conv::other
