// The HP PCL kind (/V0): the printer reset, the line starts, the strings of
// the attribute codes and the margin resets, byte for byte; every escape it
// writes parses as PCL; and, when a PCL interpreter is installed, the text it
// prints is the text of the document.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cctype>
#include <string>
#include <vector>

#include "convert/output/tests/pass_support.h"
#include "convert/output/tests/pcl_scan.h"

namespace vxr::conv::test {
namespace {

const std::string ESC = "\x1b";
const std::string START = ESC + "E" + ESC + "&l0O" + ESC + "(10U" + ESC + "(s0P" + ESC + "(s10H" + ESC + "(s12V" +
                          ESC + "(s0S" + ESC + "(s0B" + ESC + "(s3T" + ESC + "9";
// A new line the page end writes.
const std::string NL = ESC + "9\r\n";
const std::vector<std::string> PCL = {"/B", "/V0"};

TEST(PclKind, SmallDocumentByteForByte) {
  TempDir dir;
  const PassRun run = runPass(dir, "\"ab\"\nBOLD_ON\n\"c\"\nBOLD_OFF\nITALIC_ON\n\"d\"\nITALIC_OFF\nHNL\n"
                                   "UNDERLINE_ON\n\"e\"\nUNDERLINE_OFF\nHNL", PCL);
  EXPECT_EQ(run.code, 0);
  // The first line start after the reset is sent twice, later ones once.
  const std::string body = ESC + "&a0L" + ESC + "&a0Lab" + ESC + "(s3Bc" + ESC + "(s0B" + ESC + "(s1Sd" + ESC +
                           "(s0S" + ESC + "9\r\n" + ESC + "&a0L" + ESC + "&dDe" + ESC + "&d@" + ESC + "9\r\n";
  std::string page = START + NL + NL + body;
  for (int i = 0; i < 52 + 2; ++i) page += NL;
  page += "\f" + NL;
  EXPECT_EQ(run.out, page);
}

TEST(PclKind, LineStartsAndMarginResets) {
  struct Case {
    const char* name;
    const char* text;
    std::string line;  // the first line of the text area
  };
  const Case cases[] = {
      // The column the smart ASCII layout starts after n - 1 blanks.
      {"left margin", "MARGINS 0 75 10 70\n\"x\"\nHNL", ESC + "&a10L" + ESC + "&a10Lx" + ESC + "9"},
      {"centred", "CENTER 0 0 0\n\"abc\"\nEND_CENTER\nHNL", ESC + "&a37L" + ESC + "&a37Labc" + ESC + "9" + ESC + "9"},
      {"flush right", "FLUSH_RIGHT 10 75 0\n\"abcde\"\nEND_FLUSH_RIGHT\nHNL",
       ESC + "&a71L" + ESC + "&a71Labcde" + ESC + "9" + ESC + "9"},
      {"page offset", "PAGE_OFFSET 4\n\"y\"\nHNL", ESC + "&a4L" + ESC + "&a4Ly" + ESC + "9"},
  };
  for (const Case& c : cases) {
    TempDir dir;
    const PassRun run = runPass(dir, c.text, PCL);
    EXPECT_EQ(run.code, 0) << c.name;
    const std::string head = START + NL + NL;
    ASSERT_TRUE(run.out.starts_with(head)) << c.name;
    EXPECT_EQ(run.out.substr(head.size(), run.out.find("\r\n", head.size()) - head.size()), c.line) << c.name;
  }
}

TEST(PclKind, PageNumberInHeaderIsFilledInAndNoEscapeIsStray) {
  TempDir dir;
  const PassRun run = runPass(dir, "HEADER 0 1 0 75 1 2\nBOLD_ON\n\"Page \"\nPAGE_NUMBER\nBOLD_OFF\nHNL\n"
                                   "END_OF_HEADER_FOOTER 1 0 0\n\"one\"\nHNP\n\"two\"\nHNL", PCL);
  EXPECT_EQ(run.code, 0);
  const PclScan scan = scanPcl(run.out);
  EXPECT_EQ(scan.stray, -1) << run.out.substr(static_cast<size_t>(std::max(0L, scan.stray)), 20);
  EXPECT_EQ(run.out.find('\0'), std::string::npos);
  EXPECT_NE(run.out.find(ESC + "(s3BPage 1" + ESC + "(s0B"), std::string::npos);
  EXPECT_NE(run.out.find(ESC + "(s3BPage 2" + ESC + "(s0B"), std::string::npos);
  // After the header the body's position is sent again.
  EXPECT_NE(run.out.find(ESC + "&a0L" + ESC + "&a0Lone"), std::string::npos);
  EXPECT_NE(run.out.find(ESC + "&a0L" + ESC + "&a0Ltwo"), std::string::npos);
}

TEST(PclKind, EveryEscapeOfALaidOutDocumentParses) {
  const std::string text =
      "HEADER 0 1 0 75 1 2\n\"h\"\nPAGE_NUMBER\nHNL\nEND_OF_HEADER_FOOTER 1 0 0\n"
      "FOOTER 0 1 0 75 1 2\n\"f\"\nHNL\nEND_OF_HEADER_FOOTER 1 0 0\n"
      "MARGINS 0 75 2 60\n\"a\"\nTAB\n\"b\"\nFOOTNOTE\n\"note\"\nHNL\nEND_OF_NOTE\nSNL\n"
      "DOUBLE_UNDERLINE_ON_ALT\n\"du\"\nDOUBLE_UNDERLINE_OFF\nHNL\nCENTER 0 0 0\n\"c\"\nEND_CENTER\nHNL\n" +
      times(70, "\"line\"\nHNL\n") + "\"end\"";
  TempDir dir;
  const PassRun run = runPass(dir, text, PCL);
  EXPECT_EQ(run.code, 0);
  const PclScan scan = scanPcl(run.out);
  EXPECT_EQ(scan.stray, -1) << run.out.substr(static_cast<size_t>(std::max(0L, scan.stray)), 20);
  EXPECT_TRUE(run.out.starts_with(START));
  EXPECT_NE(run.out.find(ESC + "&dDdu" + ESC + "&d@"), std::string::npos);
  // Without its escapes the output is the smart ASCII layout's words in order.
  EXPECT_NE(scan.text.find("h1"), std::string::npos);
  EXPECT_NE(scan.text.find("h2"), std::string::npos);
  EXPECT_NE(scan.text.find("(1)note"), std::string::npos);
  EXPECT_LT(scan.text.find("du"), scan.text.find("end"));
}

// gpcl6 when installed; Debian 12 packages no PCL interpreter, the
// upstream ghostpdl build provides it.
std::string gpcl6Path() {
  for (const char* dir : {"/usr/bin", "/usr/local/bin"}) {
    const std::string p = std::string(dir) + "/gpcl6";
    if (access(p.c_str(), X_OK) == 0) return p;
  }
  return "";
}

// Blank runs as one blank, no blank at either end.
std::string foldBlanks(const std::string& s) {
  std::string r;
  for (const char c : s) {
    const bool blank = std::isspace(static_cast<unsigned char>(c)) != 0;
    if (blank && (r.empty() || r.back() == ' ')) continue;
    r += blank ? ' ' : c;
  }
  if (!r.empty() && r.back() == ' ') r.pop_back();
  return r;
}

TEST(PclKind, PeerPrintsTheDocumentsText) {
  const std::string gpcl6 = gpcl6Path();
  if (gpcl6.empty()) GTEST_SKIP() << "gpcl6 not installed (ghostpdl; Debian 12 has no package for it)";
  TempDir dir;
  const PassRun run = runPass(dir, "\"Hello, (PCL) world.\"\nHNL\nBOLD_ON\n\"Bold\"\nBOLD_OFF\n\" and plain.\"\nHNL\n"
                                   "CENTER 0 0 0\n\"middle\"\nEND_CENTER\nHNL", PCL);
  ASSERT_EQ(run.code, 0);
  const std::string file = dir.file("out.pcl");
  writeAll(file, run.out);
  test_support::Spawn spawn;
  spawn.argv = {gpcl6, "-q", "-dNOPAUSE", "-dBATCH", "-sDEVICE=txtwrite", "-sOutputFile=-", file};
  spawn.err = test_support::Stream::DISCARD;
  const test_support::SpawnRun peer = test_support::spawn_program(spawn);
  ASSERT_TRUE(peer.exited);
  EXPECT_EQ(peer.status, 0);
  EXPECT_EQ(foldBlanks(peer.out), "Hello, (PCL) world. Bold and plain. middle");
}

}  // namespace
}  // namespace vxr::conv::test
