// The converter as the viewer runs it: vxr_vwwr.vxp from the program
// directory, idfdump on its output, then vxr_v_to.vxp.
#include <gtest/gtest.h>

#include <filesystem>

#include "convert/engine/tests/test_support.h"
#include "convert/microsoft/tests/write_builder.h"

namespace vxr::conv::ms::test {
namespace {

TEST(e2e, WriteConverterFromTheCommandLine) {
  conv::test::TempDir dir;
  WriteFixture f;
  f.text = "Bold and plain.\r\n";
  f.fonts = {"Arial"};
  f.characters = {{4, chp({.bold = true})}, {static_cast<uint32_t>(f.text.size()), chp({})}};
  f.paragraphs = {{static_cast<uint32_t>(f.text.size()), pap({})}};
  const std::string wri = dir.file("t.wri"), in = dir.file("t.int"), out = dir.file("t.asc");
  conv::test::writeAll(wri, buildWrite(f));

  auto run = [&](std::vector<std::string> args) { return conv::test::runProgram(args, dir.file("stdout")); };
  ASSERT_EQ(run({conv::test::binPath("vxr_vwwr.vxp"), wri, "/B", "/V0", "/T=" + in}).status, 0);
  const conv::test::ProgramRun dump = run({conv::test::binPath("idfdump"), in});
  EXPECT_EQ(dump.status, 0);
  EXPECT_EQ(dump.out.rfind("DOCUMENT_HEADER 43\nFONT_TABLE 6 3 0 0 Arial 0\n", 0), 0u) << dump.out;
  ASSERT_EQ(run({conv::test::binPath("vxr_v_to.vxp"), out, "/B", "/V1", "/T=" + in}).status, 0);
  EXPECT_NE(conv::test::readAll(out).find("Bold and plain."), std::string::npos);

  // Exit codes from the command line too: a page count of 0, 100 bytes.
  std::string zero = buildWrite(f);
  zero[96] = zero[97] = 0;
  conv::test::writeAll(wri, zero);
  EXPECT_EQ(run({conv::test::binPath("vxr_vwwr.vxp"), wri, "/B", "/V0", "/T=" + in}).status, 9);
  conv::test::writeAll(wri, zero.substr(0, 100));
  EXPECT_EQ(run({conv::test::binPath("vxr_vwwr.vxp"), wri, "/B", "/V0", "/T=" + in}).status, 2);
  EXPECT_FALSE(std::filesystem::exists(in));
}

}  // namespace
}  // namespace vxr::conv::ms::test
