// The text form of intermediate streams, and the idfdump and idfbuild tools.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "convert/engine/code_registry.h"
#include "convert/engine/idf_text.h"
#include "convert/engine/idf_write.h"
#include "convert/engine/tests/test_support.h"

namespace vxr::conv {
namespace {

// The write functions need nothing from their target but putByte, so this stands in for an engine
// and keeps the raw stream for comparison.
struct Bytes {
  void putByte(uint8_t b) { v.push_back(b); }
  std::vector<uint8_t> v;
};

std::vector<uint8_t> raw(const std::string& s) { return {s.begin(), s.end()}; }

// The same stream is made twice, by the write functions and from text, and the dump must then give
// that text back exactly. The text is thus the one normal form; the builder accepts more than the
// dump produces.
TEST(IdfText, BuildsWhatTheWritersWrite) {
  Bytes b;
  beginCode(b, Code::DOCUMENT_HEADER);
  writeDecimalParam(b, 7);
  endCode(b);
  for (char c : std::string("Hello, \"you\"")) b.putByte(static_cast<uint8_t>(c));
  beginCode(b, Code::FONT_CHANGE);
  writeDecimalParam(b, 10);
  writeDecimalParam(b, 0);
  writeTextParam(b, "Times Roman");
  endCode(b);
  // A lone US is one empty parameter, not none, so the text form has to show it as "".
  beginCode(b, Code::SNL);
  b.putByte(IDF_US);
  endCode(b);
  // One parameter made of text, a nested code and more text. Only the US written after "here" ends
  // it, so the text form puts the three pieces in one pair of parentheses.
  beginCode(b, Code::HIDDEN_TEXT);
  for (char c : std::string("note ")) b.putByte(static_cast<uint8_t>(c));
  writeCode(b, Code::BOLD_ON);
  writeTextParam(b, "here");
  endCode(b);
  beginCode(b, Code::EXTENDED_CHAR);
  writeHexByteParam(b, 0x82);
  writeHexByteParam(b, 0x8A);
  endCode(b);
  // The control character as the Microsoft readers write it: no US.
  beginCode(b, Code::CONTROL_CHAR);
  b.putByte('0');
  b.putByte('7');
  endCode(b);

  const std::string text =
      "DOCUMENT_HEADER 7\n"
      "\"Hello, \\\"you\\\"\"\n"
      "FONT_CHANGE 10 0 \"Times Roman\"\n"
      "SNL \"\"\n"
      "HIDDEN_TEXT (\"note \" {BOLD_ON} \"here\")\n"
      "EXTENDED_CHAR 82 8A\n"
      "CONTROL_CHAR 07;\n";
  // The comment and the blank line are there for the builder alone; they add no bytes, and the
  // dump below is compared without them.
  const IdfBuild built = buildIntermediate("# a comment\n\n" + text);
  ASSERT_TRUE(built.ok()) << built.line << ": " << built.error;
  EXPECT_EQ(built.bytes, b.v);
  const IdfDump dump = dumpIntermediate(b.v);
  EXPECT_TRUE(dump.ok());
  EXPECT_EQ(dump.text, text);
}

TEST(IdfText, FramingProblemsAreReportedAndNothingIsLost) {
  // A code is ESC GS, a three-letter name, parameters each ended by US, then RS. The pieces are
  // joined at run time because a hex escape takes in every hex digit after it: written in one
  // literal, "\x1f" followed by "a" would be read as a single escape.
  const std::string ESC_GS = "\x1b\x1d", US = "\x1f", RS = "\x1e";
  // Each stream breaks one rule of the framing. In the last one the RS closes only the inner BON,
  // so the outer parameter is still open when the stream ends. In the fifth both codes are closed,
  // but no US stands between the two RS.
  const struct {
    const char* what;
    std::string stream;
    const char* problem;
  } cases[] = {
      {"raw control byte", "a\x01z", "byte 01h outside a code"},
      {"raw high byte", "a\xe9z", "byte E9h outside a code"},
      {"ESC without GS", "a\x1bxyz", "ESC not followed by GS"},
      {"unknown name", ESC_GS + "QQQ" + RS, "unknown code name \"QQQ\""},
      {"missing US after a nested code", ESC_GS + "HID" + "a" + ESC_GS + "BON" + RS + RS, "parameter not ended by US"},
      {"ends in a code", ESC_GS + "MAR" + "10" + US, "stream ends inside a code"},
      {"ends in a name", ESC_GS + "MA", "stream ends inside a code name"},
      {"control byte in a parameter", ESC_GS + "HID" + "a\x01" + US + RS, "byte 01h in a parameter"},
      {"unbalanced nesting", ESC_GS + "HID" + "a" + ESC_GS + "BON" + US + RS, "stream ends inside a parameter"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const IdfDump dump = dumpIntermediate(raw(c.stream));
    // Must hold before front() is used, which needs a non-empty list.
    ASSERT_FALSE(dump.ok());
    // Only the first problem is compared; one break may lead to further ones.
    EXPECT_EQ(dump.problems.front().message, c.problem);
    const IdfBuild back = buildIntermediate(dump.text);
    ASSERT_TRUE(back.ok()) << back.error;
    EXPECT_EQ(back.bytes, raw(c.stream));
  }
}

TEST(IdfText, BadTextIsRefusedWithItsLine) {
  const struct {
    const char* text;
    int line;
  } cases[] = {{"HNL\nNO_SUCH_CODE\n", 2}, {"\"open", 1}, {"MARGINS (\"a\"", 1}, {"HNL x y \"z\" (", 1},
               {"HIDDEN_TEXT ({BOLD_ON)", 1}, {"<AB> 1", 1}, {"MARGINS 1; 2", 1}, {"\"a\" b", 1}, {"\"\\q\"", 1}};
  for (const auto& c : cases) {
    const IdfBuild b = buildIntermediate(c.text);
    EXPECT_FALSE(b.ok()) << c.text;
    EXPECT_EQ(b.line, c.line) << c.text;
  }
}

// Random streams of registry codes with every parameter kind and nesting.
std::vector<uint8_t> randomStream(std::mt19937& rng) {
  Bytes b;
  // Gives 0 to n - 1. n must not be 0, since n - 1 would wrap around to the largest size_t.
  auto pick = [&](size_t n) { return std::uniform_int_distribution<size_t>(0, n - 1)(rng); };
  // A lambda cannot name itself, so it receives itself as the first argument in order to nest.
  auto code = [&](auto& self, int depth) -> void {
    beginCode(b, CODE_REGISTRY[pick(CODE_COUNT)].code);
    const size_t params = pick(5);
    for (size_t i = 0; i < params; ++i) {
      switch (pick(5)) {
        case 0: writeDecimalParam(b, static_cast<uint16_t>(rng())); break;
        case 1: writeHexByteParam(b, static_cast<uint8_t>(rng())); break;
        // Up to five copies of one byte from 20h to FFh. Bytes below 20h are left out because they
        // include the framing bytes, and the dump reports control bytes in a parameter as a
        // problem.
        case 2: writeTextParam(b, std::string(pick(6), static_cast<char>(0x20 + pick(0xE0)))); break;
        case 3:
          // Codes nest at most four deep, depths 0 to 3. At the limit only the US is written,
          // which makes an empty parameter.
          if (depth < 3) {
            b.putByte('x');
            self(self, depth + 1);
          }
          b.putByte(IDF_US);
          break;
        default: b.putByte(IDF_US); break;
      }
    }
    endCode(b);
  };
  const size_t items = pick(20);
  for (size_t i = 0; i < items; ++i) {
    if (pick(2) == 0) {
      // Text outside codes stays within 20h to 7Fh, because higher bytes there are reported as
      // problems and this stream must dump without one.
      for (size_t n = pick(10) + 1; n > 0; --n) b.putByte(static_cast<uint8_t>(0x20 + pick(0x60)));
    } else {
      code(code, 0);
    }
  }
  return b.v;
}

TEST(IdfText, RandomStreamsRoundTrip) {
  std::mt19937 rng(5);
  for (int i = 0; i < 2000; ++i) {
    const std::vector<uint8_t> stream = randomStream(rng);
    const IdfDump dump = dumpIntermediate(stream);
    ASSERT_TRUE(dump.ok()) << dump.problems.front().message;
    const IdfBuild back = buildIntermediate(dump.text);
    ASSERT_TRUE(back.ok()) << back.error;
    ASSERT_EQ(back.bytes, stream) << dump.text;
  }
  // Any bytes at all come back as they were, problems or not.
  for (int i = 0; i < 2000; ++i) {
    std::vector<uint8_t> junk(rng() % 64);
    // About a quarter of the bytes fall in 1Bh to 1Fh, the range holding ESC, GS, RS and US, so
    // that broken frames come up often. Evenly spread bytes would seldom form one.
    for (uint8_t& c : junk) c = static_cast<uint8_t>(rng() % 4 == 0 ? 0x1B + rng() % 5 : rng());
    // The dump's ok() is not asked here, as problems are expected. The text must still build and
    // give the same bytes.
    const IdfBuild back = buildIntermediate(dumpIntermediate(junk).text);
    ASSERT_TRUE(back.ok()) << back.error;
    ASSERT_EQ(back.bytes, junk);
  }
}

TEST(IdfTools, DumpRoundTripsBuild) {
  test::TempDir dir;
  const std::string text =
      "DOCUMENT_HEADER 7\n\"Title\"\nHNL\nMARGINS 10 74 10 74 1440 10656\nHIDDEN_TEXT (\"a \" {ITALIC_ON} \"b\")\n";
  test::writeAll(dir.file("in.txt"), text);
  // The builder writes its stream to the file named second, while the dump tool prints to standard
  // output, which runProgram collects in the last file given.
  test::ProgramRun r = test::runProgram(
      {test::binPath("idfbuild"), dir.file("in.txt"), dir.file("stream.tmp")}, dir.file("out1"));
  ASSERT_EQ(r.status, 0);
  r = test::runProgram({test::binPath("idfdump"), dir.file("stream.tmp")}, dir.file("out2"));
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, text);

  // Empty text is an empty stream, and the other way round.
  test::writeAll(dir.file("empty.txt"), "");
  r = test::runProgram({test::binPath("idfbuild"), dir.file("empty.txt"), dir.file("empty.tmp")}, dir.file("out4"));
  EXPECT_EQ(r.status, 0);
  EXPECT_TRUE(test::readAll(dir.file("empty.tmp")).empty());
  r = test::runProgram({test::binPath("idfdump"), dir.file("empty.tmp")}, dir.file("out5"));
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "");
  EXPECT_TRUE(buildIntermediate("").ok());
  EXPECT_TRUE(buildIntermediate("").bytes.empty());

  test::writeAll(dir.file("bad.tmp"), "\x1b\x1dQQQ\x1e");
  // A problem in the stream gives exit status 1, yet the text is still printed in full. The
  // unknown name stands in angle brackets.
  r = test::runProgram({test::binPath("idfdump"), dir.file("bad.tmp")}, dir.file("out3"));
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "<QQQ>\n");
}

}  // namespace
}  // namespace vxr::conv
