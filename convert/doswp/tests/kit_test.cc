// The routines the DOS word-processor readers share.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "convert/doswp/companion_file.h"
#include "convert/doswp/date_time.h"
#include "convert/doswp/tab_bitmap.h"
#include "convert/doswp/take_back.h"
#include "convert/engine/engine.h"
#include "tests/support/temp_dir.h"

namespace vxr::conv::doswp {
namespace {

// Spells a code as the bytes it has in the output: ESC, GS, the letters of the code's number, the
// parameters and RS. The caller ends each parameter with US (1Fh) itself, and a code without
// parameters passes nothing. The tests put these bytes like plain text, so take-back has to find a
// code's edges by itself.
std::string codeText(Code c, const std::string& params = "") {
  std::string s = "\x1b\x1d";
  for (char l : codeLetters(codeNumber(c))) s += l;
  return s + params + "\x1e";
}

// Output through a small buffer, so take-back crosses buffer halves.
struct Output {
  Engine engine{profile::CC59};
  std::vector<uint8_t> sink;
  Output() {
    engine.io.openBuffers(-1, -1, 8);
    engine.io.writeTo(&sink);
  }
  void put(const std::string& s) {
    for (char c : s) engine.io.putByte(static_cast<uint8_t>(c));
  }
  // Closes the buffers before reading the sink, because the last bytes written may still be
  // waiting in them.
  std::string close() {
    engine.io.closeBuffers();
    return std::string(sink.begin(), sink.end());
  }
};

std::string text(const std::vector<uint8_t>& b) { return std::string(b.begin(), b.end()); }

// The isCode test comes first so that a code never counts as a blank, whatever its byte member
// holds.
const UnitTest AT_BLANK = [](const OutputUnit& u) { return !u.isCode && u.byte == ' '; };

TEST(TakeBack, StopsAtTheLastBlankOutsideCodesAndGivesTheBytesInOrder) {
  // The margins code holds blanks in a text parameter; the blank before
  // "one" is the first one outside a code.
  Output o;
  // Two parameters, each with a blank inside. A scan that looked at single bytes would stop at the
  // blank in "c d" and cut the code in two.
  const std::string margins = codeText(Code::MARGINS, "a b\x1f" "c d\x1f");
  const std::string after = "two" + margins + "three" + codeText(Code::BOLD_ON) + "four";
  o.put("one " + after);
  const TakenBack t = takeBackUntil(o.engine.io, AT_BLANK, 1990);
  EXPECT_EQ(t.end, TakeBackEnd::STOP);
  EXPECT_EQ(t.stop.byte, ' ');
  EXPECT_EQ(text(t.bytes), after);
  // The bracket shows where the output now ends: behind the blank. The unit that stopped the scan
  // stays written and is not among the taken bytes.
  o.put("[");
  writeAgain(o.engine.io, t.bytes);
  EXPECT_EQ(o.close(), "one [" + after);
}

TEST(TakeBack, StopsAtACodeOfTheCallersSet) {
  Output o;
  const std::string para = "text " + codeText(Code::BOLD_ON) + "more";
  o.put("a" + codeText(Code::HNL) + para);
  // The scan passes BOLD_ON, a code the predicate does not name, and takes it along whole with the
  // text around it.
  const TakenBack t = takeBackUntil(o.engine.io, [](const OutputUnit& u) { return u.is(Code::HNL); }, 1990);
  ASSERT_EQ(t.end, TakeBackEnd::STOP);
  EXPECT_TRUE(t.stop.is(Code::HNL));
  EXPECT_EQ(text(t.bytes), para);
  writeAgain(o.engine.io, t.bytes);
  EXPECT_EQ(o.close(), "a" + codeText(Code::HNL) + para);
}

TEST(TakeBack, EdgesOfTheOutputAndOfTheLimit) {
  struct Case {
    const char* name;
    std::string written;
    uint32_t limit;
    TakeBackEnd end;
    std::string taken;
  };
  // 600 bytes of parameter, so the code alone is longer than 512 bytes and still has to come back
  // as one unit.
  const std::string longCode = codeText(Code::MARGINS, std::string(600, 'x') + "\x1f");
  const std::vector<Case> cases = {
      {"nothing written", "", 100, TakeBackEnd::START, ""},
      {"no blank before the start", "abc", 100, TakeBackEnd::START, "abc"},
      {"limit inside the text", "a bcdef", 3, TakeBackEnd::LIMIT, "def"},
      {"a code past the limit stays whole", "a b" + codeText(Code::BOLD_ON), 4, TakeBackEnd::LIMIT, ""},
      {"a code of more than 512 bytes", "a b" + longCode, 1990, TakeBackEnd::STOP, "b" + longCode},
      // RS and US written as text, with no code around them
      {"text RS and US", "a \x1e" "b\x1f" "c", 100, TakeBackEnd::STOP, "\x1e" "b\x1f" "c"},
  };
  // Whichever way the scan ends, writing the taken bytes again must restore the output exactly. In
  // the case "a bcdef" with limit 3, "def" is taken, "a bc" stays, and both together give the text
  // back.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Output o;
    o.put(c.written);
    const TakenBack t = takeBackUntil(o.engine.io, AT_BLANK, c.limit);
    EXPECT_EQ(t.end, c.end);
    EXPECT_EQ(text(t.bytes), c.taken);
    writeAgain(o.engine.io, t.bytes);
    EXPECT_EQ(o.close(), c.written);
  }
}

TEST(DateTime, PicturesArePaddedToThirtyHexBytes) {
  std::string out;
  struct Sink {
    std::string& s;
    void putByte(uint8_t b) { s += static_cast<char>(b); }
  } sink{out};
  writeDateTimeCode(sink, DATE_PICTURE);
  std::string want = "\x1b\x1d";
  for (char l : codeLetters(codeNumber(Code::DATE_TIME))) want += l;
  // The six bytes of the picture "3 1, 4", each as two hex digits and a US. With the 24 zero
  // parameters that follow they make the fixed count of 30.
  want += "33\x1f" "20\x1f" "31\x1f" "2C\x1f" "20\x1f" "34\x1f";
  for (int i = 0; i < 24; ++i) want += "00\x1f";
  want += "\x1e";
  EXPECT_EQ(out, want);
}

TEST(TabBitmap, ColumnsFromTheOriginAndOutsideStopsLeftOut) {
  const std::vector<int> stops = {1, 2, 9, 0, 400};
  // The first column is the top bit of byte 0, and 32 bytes cover 256 columns. From origin 1,
  // column 9 is bit 8, the top bit of byte 1; stop 0 lies before the origin and stop 400 past the
  // last bit, so both are left out.
  const TabBitmap fromOne = buildTabBitmap(stops, 1, 32);
  EXPECT_EQ(fromOne.size, 32u);
  EXPECT_EQ(fromOne.bytes[0], 0xC0);  // columns 1 and 2
  EXPECT_EQ(fromOne.bytes[1], 0x80);  // column 9
  // From origin 0 the same stops move one bit on: stop 0 now has a place, and column 9 becomes the
  // second bit of byte 1 (40h).
  const TabBitmap fromZero = buildTabBitmap(stops, 0, 20);
  EXPECT_EQ(fromZero.bytes[0], 0xE0);  // 0, 1, 2
  EXPECT_EQ(fromZero.bytes[1], 0x40);  // 9
  EXPECT_EQ(fromZero.size, 20u);

  std::string out;
  struct Sink {
    std::string& s;
    void putByte(uint8_t b) { s += static_cast<char>(b); }
  } sink{out};
  // Only two kinds for five stops: they are written as 4C and 52, and the next parameter is 00.
  const std::vector<uint8_t> kinds = {'L', 'R'};
  writeTabBitmapCode(sink, OFFICE_WRITER_TABS, stops, kinds);
  size_t params = 0;
  for (char c : out) params += c == '\x1f';
  // A US ends each parameter, so counting them counts the parameters: 52 in all.
  EXPECT_EQ(params, 20u + 12u + 20u);
  EXPECT_NE(out.find("\x1f" "4C\x1f" "52\x1f" "00"), std::string::npos);
}

TEST(CompanionFile, ABareNameInTheDocumentsDirectoryInAnyCase) {
  test_support::TempDir dir;
  const std::string document = dir.write("doc.ws", "x");
  dir.write("ws2.con", "printer");
  dir.write("OTHER.FMT", "format");
  Engine engine{profile::CC59};
  struct Case {
    const char* name;
    bool opens;
  };
  // Case does not matter in either direction, whether the file or the request has the capitals.
  // Names with a separator, a drive or dots are refused along with the missing one, the empty one
  // and the DOS device name AUX.
  const Case cases[] = {
      {"ws2.con", true},     {"WS2.CON", true},       {"other.fmt", true},
      {"missing.con", false}, {"..\\x", false},       {"/etc/passwd", false},
      {"..", false},          {"C:ws2.con", false},   {"AUX", false},
      {"", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const int h = openCompanionFile(engine.files, document, c.name);
    EXPECT_EQ(h >= 0, c.opens);
    if (h >= 0) engine.files.closeFile(h);
  }
  // The separator stays on the directory, so a file name can be appended directly; a bare name
  // gives an empty directory.
  EXPECT_EQ(documentDirectory("C:\\DOCS\\A.WS"), "C:\\DOCS\\");
  EXPECT_EQ(documentDirectory("A.WS"), "");
}

}  // namespace
}  // namespace vxr::conv::doswp
