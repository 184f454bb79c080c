// The Enable, RapidFile, Framework and Q&A Write documents of the test kit
// through both passes: the text the formatted view shows holds every word of
// each, in order; Enable and RapidFile pass the viewer's detection (or, for
// RapidFile variant 32, do not); and one of each through `vxr view`, F for
// the formatted view.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "convert/other/enable_reader.h"
#include "convert/other/framework_reader.h"
#include "convert/other/qa_reader.h"
#include "convert/other/rapidfile_reader.h"
#include "convert/other/tests/framework_builder.h"
#include "convert/other/tests/other_samples.h"
#include "convert/other/tests/qa_builder.h"
#include "tests/support/formatted_view.h"
#include "tests/support/temp_dir.h"
#include "viewer/document_format.h"

namespace vxr::conv::other {
namespace {

using namespace vxr::test_support;

int enableFormat(const test::Sample&) { return 28; }

// The viewer knows variants 16 and 18 by their signature and the settings
// record's type; variant 32 is read but never detected.
int rapidFileFormat(const test::Sample& s) { return s.document.compare(0, 4, "\x40\xBB\x4D\xE6") == 0 ? 0 : 25; }

struct Kit {
  ConverterUnderTest converter;
  std::vector<test::Sample> (*samples)();
  int (*format)(const test::Sample&);  // the viewer's format code for a sample; nullptr: not checked
};

const Kit KITS[] = {
    {{"vxr_v_en.vxp", profile::CC39, &convertEnable, {"/B", "/V0"}}, &test::enableSamples, &enableFormat},
    {{"vxr_vrap.vxp", profile::CC53, &convertRapidFile, {"/B", "/V0"}}, &test::rapidFileSamples, &rapidFileFormat},
    {{"vxr_vfrm.vxp", profile::CC53, &convertFramework, {"/B", "/V0"}}, &test::frameworkSamples, nullptr},
    {{"vxr_v_qa.vxp", profile::CC39, &qaConvert, {"/B", "/V0"}}, &test::qaSamples, nullptr},
};

int detected(const std::string& document) {
  int version = -1;
  return viewer::detect_document_format(reinterpret_cast<const uint8_t*>(document.data()),
                                        static_cast<int>(std::min<size_t>(document.size(), 4096)), &version);
}

TEST(OtherWords, KitSamplesShowTheirWords) {
  for (const Kit& kit : KITS)
    for (const test::Sample& s : kit.samples()) {
      if (kit.format) {
        EXPECT_EQ(detected(s.document), kit.format(s)) << s.name;
      }
      EXPECT_EQ(words_faults(kit.converter, s.name, s.document, s.words), "");
    }
}

TEST(e2e, OtherFormatsThroughTheViewer) {
  VXR_REQUIRE_VIEWER();
  TempDir dir;
  for (const Kit& kit : KITS) {
    const test::Sample s = kit.samples().front();
    EXPECT_EQ(formatted_view_faults({.document = dir.write(s.name, s.document), .converter = kit.converter}), "");
  }
}

}  // namespace
}  // namespace vxr::conv::other
