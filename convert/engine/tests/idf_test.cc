// Writers and readers of the intermediate format, and the unpack slots.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "convert/engine/code_names.h"
#include "convert/engine/idf_read.h"
#include "convert/engine/idf_write.h"

namespace vxr::conv {
namespace {

// A byte stream in memory with the engine's give-back rule.
struct Bytes {
  // Writers append to out and readers take from input, so one type serves both kinds of test.
  // Writer tests leave input empty.
  explicit Bytes(std::string in = {}) : input(std::move(in)) {}
  void putByte(uint8_t b) { out += static_cast<char>(b); }
  // Returned bytes come first, the latest one leading, then input from pos. At the end it gives -1
  // without moving pos, so it can be asked again. The cast to uint8_t makes byte E9 come out as
  // 233; as a negative char it could be mistaken for the end.
  int getByte() {
    if (!back.empty()) {
      const int b = back.back();
      back.pop_back();
      return b;
    }
    return pos < input.size() ? static_cast<uint8_t>(input[pos++]) : -1;
  }
  // A reader may hand back whatever getByte gave it, the end mark included. Dropping negative
  // values keeps -1 from turning up later as a byte.
  void ungetByte(int b) {
    if (b >= 0) back.push_back(b);
  }
  // What a reader would see next.
  std::string rest() const {
    std::string r;
    // Walks from the newest returned byte to the oldest, the order in which getByte would deliver
    // them. After returning 'b' and then 'a' with "c" unread, the result is "abc".
    for (auto it = back.rbegin(); it != back.rend(); ++it) r += static_cast<char>(*it);
    return r + input.substr(pos);
  }
  std::string out, input;
  size_t pos = 0;
  std::vector<int> back;
};

// The framing bytes: ESC GS opens a code, US ends a parameter and RS closes the code.
const std::string US = "\x1f", RS = "\x1e", ESC_GS = "\x1b\x1d";

// Takes the letters from the code table, so the expected frames follow the table if a code's
// letters change.
std::string letters(Code c) { return codeInfo(c).letters; }

TEST(IdfWrite, ParameterForms) {
  const struct {
    // The lambdas capture nothing, so they convert to plain function pointers and fit in a table.
    // Values sit at the range limits: the clamped form turns -1 into 0 and 65536 into 65535, while
    // its LONG form lets 65536 through and stops at 4294967295. writeHexDigit keeps only the low
    // four bits, so 1C gives "C". In text, control bytes become blanks, since a US or RS there
    // would end the parameter or the code early.
    void (*write)(Bytes&);
    std::string expected;
  } cases[] = {
      {[](Bytes& b) { writeDecimalParam(b, 0); }, "0" + US},
      {[](Bytes& b) { writeDecimalParam(b, 7); }, "7" + US},
      {[](Bytes& b) { writeDecimalParam(b, 10000); }, "10000" + US},
      {[](Bytes& b) { writeDecimalParam(b, 65535); }, "65535" + US},
      {[](Bytes& b) { writeLongParam(b, 0); }, "0" + US},
      {[](Bytes& b) { writeLongParam(b, 1000000000); }, "1000000000" + US},
      {[](Bytes& b) { writeLongParam(b, 4294967295u); }, "4294967295" + US},
      {[](Bytes& b) { writeHexByte(b, 0x0A, 1); }, "0A" + US},
      {[](Bytes& b) { writeHexByte(b, 0xF0, 0); }, "F0"},
      {[](Bytes& b) { writeHexByteParam(b, 0xFF); }, "FF" + US},
      {[](Bytes& b) { writeHexPair(b, 0x8D); }, "8D"},
      {[](Bytes& b) { writeHexWordParam(b, 0x1234); }, "1234" + US},
      {[](Bytes& b) { writeHexWord(b, 0x00AB); }, "00AB" + US},
      {[](Bytes& b) { writeHexDigit(b, 0x1C); }, "C"},
      {[](Bytes& b) { writeTextParam(b, std::string("a\x1b" "b\x1e" "c\x1f" "d\x01\xe9", 9)); },
       "a b c d \xe9" + US},
      {[](Bytes& b) { writeClampedParam(b, -1); }, "0" + US},
      {[](Bytes& b) { writeClampedParam(b, 65536); }, "65535" + US},
      {[](Bytes& b) { writeClampedParam<DecimalRange::LONG>(b, -70000); }, "0" + US},
      {[](Bytes& b) { writeClampedParam<DecimalRange::LONG>(b, 65536); }, "65536" + US},
      {[](Bytes& b) { writeClampedParam<DecimalRange::LONG>(b, 4294967296); }, "4294967295" + US},
  };
  for (const auto& c : cases) {
    Bytes b;
    c.write(b);
    EXPECT_EQ(b.out, c.expected);
  }
}

TEST(IdfWrite, CodesAreFramed) {
  Bytes b;
  // writeCode gives a complete frame, beginCode and endCode leave room for parameters between
  // them, and writeCodeName writes the bare letters with no framing.
  writeCode(b, Code::HNL);
  beginCode(b, Code::MARGINS);
  writeDecimalParam(b, 10);
  writeDecimalParam(b, 74);
  endCode(b);
  writeCodeName(b, Code::TAB);
  EXPECT_EQ(b.out, ESC_GS + "HNL" + RS + ESC_GS + letters(Code::MARGINS) + "10" + US + "74" + US + RS + "TAB");
}

// A reader's own short forms write the same frames as the long ones.
TEST(IdfWrite, CodeWriterOfAReader) {
  // Derives from CodeWriter as a format's reader would, so the short forms are called as members
  // and write into the stream given at construction.
  struct Reader : CodeWriter<Bytes> {
    explicit Reader(Bytes& b) : CodeWriter(b) {}
  };
  Bytes b;
  Reader r(b);
  // The values are clamped like those of writeClampedParam: -3 becomes 0 and 70000 becomes 65535.
  r.decimals(Code::MARGINS, {10, -3, 70000});
  r.begin(Code::TAB);
  // Only the low byte is written, so 1FF gives "FF".
  r.hex(0x1FF);
  r.text("x\x1ey");
  r.end();
  r.code(Code::HNL);
  EXPECT_EQ(b.out, ESC_GS + letters(Code::MARGINS) + "10" + US + "0" + US + "65535" + US + RS + ESC_GS +
                       letters(Code::TAB) + "FF" + US + "x y" + US + RS + ESC_GS + "HNL" + RS);
}

// Each row checks the value and what is left unread. A US is consumed with its parameter, but an
// RS is given back, because the caller needs it to see the end of the code. A zero directly before
// RS counts as no parameter and gives -1, while a zero before US is a real 0.
TEST(IdfRead, NumbersStopAtTheirEnd) {
  const struct {
    const char* what;
    // A result of int64_t lets the 16-bit and the long readers share the table: 4294967295 fits
    // and stays distinct from -1.
    int64_t (*read)(Bytes&);
    std::string input;
    int64_t value;
    std::string rest;
  } cases[] = {
      {"decimal to US", [](Bytes& b) -> int64_t { return readDecimalParam(b); }, "12" + US + "x", 12, "x"},
      {"decimal to RS", [](Bytes& b) -> int64_t { return readDecimalParam(b); }, "12" + RS, 12, RS},
      {"decimal RS alone", [](Bytes& b) -> int64_t { return readDecimalParam(b); }, RS, -1, RS},
      {"decimal 0 at RS", [](Bytes& b) -> int64_t { return readDecimalParam(b); }, "0" + RS, -1, RS},
      {"decimal 0 at US", [](Bytes& b) -> int64_t { return readDecimalParam(b); }, "0" + US, 0, ""},
      {"decimal skips", [](Bytes& b) -> int64_t { return readDecimalParam(b); }, "a1b2" + US, 12, ""},
      {"decimal at end", [](Bytes& b) -> int64_t { return readDecimalParam(b); }, "34", 34, ""},
      {"decimal empty input", [](Bytes& b) -> int64_t { return readDecimalParam(b); }, "", -1, ""},
      {"decimal wraps to 16 bits", [](Bytes& b) -> int64_t { return readDecimalParam(b); }, "65537" + US, 1, ""},
      {"hex to US", [](Bytes& b) -> int64_t { return readHexParam(b); }, "aF" + US, 0xAF, ""},
      {"hex 0 at US", [](Bytes& b) -> int64_t { return readHexParam(b); }, "0" + US, 0, ""},
      {"hex 0 at RS", [](Bytes& b) -> int64_t { return readHexParam(b); }, "0" + RS, -1, RS},
      {"hex skips", [](Bytes& b) -> int64_t { return readHexParam(b); }, "x1y2" + US, 0x12, ""},
      {"long", [](Bytes& b) -> int64_t { return readLongParam(b); }, "4294967295" + US, 4294967295ll, ""},
      {"long 0 at RS", [](Bytes& b) -> int64_t { return readLongParam(b); }, "0" + RS, -1, RS},
      {"pair", [](Bytes& b) -> int64_t { return readHexPairParam(b); }, "ABC", 0xAB, "C"},
      {"pair counts others", [](Bytes& b) -> int64_t { return readHexPairParam(b); }, "xAB", 0x0A, "B"},
      {"pair at US", [](Bytes& b) -> int64_t { return readHexPairParam(b); }, "A" + US + "B", 0x0A, "B"},
      {"pair US first", [](Bytes& b) -> int64_t { return readHexPairParam(b); }, US + "B", -1, "B"},
      {"pair at RS", [](Bytes& b) -> int64_t { return readHexPairParam(b); }, "7" + RS, 7, RS},
      {"pair at end", [](Bytes& b) -> int64_t { return readHexPairParam(b); }, "7", -1, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Bytes b(c.input);
    EXPECT_EQ(c.read(b), c.value);
    // Catches a reader that returns the right value but takes a byte too many or too few. The pair
    // reader, for instance, counts any two bytes: "xAB" gives 0A and must leave "B".
    EXPECT_EQ(b.rest(), c.rest);
  }
}

TEST(IdfRead, SkippingCountsNestedCodes) {
  // The rest of a HIDDEN_TEXT code whose text holds a bold code.
  const std::string nested = "note " + ESC_GS + letters(Code::BOLD_ON) + RS + "here" + US + RS;
  Bytes a(nested + "after");
  skipCode(a);
  EXPECT_EQ(a.rest(), "after");
  Bytes b(nested + "after");
  skipToCodeEnd(b);
  EXPECT_EQ(b.rest(), "here" + US + RS + "after");

  Bytes c(std::string("ab") + ESC_GS + letters(Code::HNL) + RS + US + RS);
  EXPECT_EQ(readTextParamChar(c), '.');  // a nested code counts as "."
  EXPECT_EQ(c.rest(), RS);
  Bytes d("xyz" + US + "q");
  EXPECT_EQ(readTextParamChar(d), 'z');
  EXPECT_EQ(d.rest(), "q");
  // No US comes before the RS, so there is no parameter to take a character from. The x and y are
  // used up all the same, and only the RS is given back.
  Bytes e("xy" + RS);
  EXPECT_EQ(readTextParamChar(e), -1);
  EXPECT_EQ(e.rest(), RS);
}

// A peek reads through getByte and returns the bytes in reverse, so a lost or swapped byte would
// show in rest(). The second look at the same stream also depends on the first having restored it.
TEST(IdfRead, PeekingGivesEverythingBack) {
  const std::string bold = ESC_GS + letters(Code::BOLD_ON) + RS;
  Bytes a(bold + "x");
  EXPECT_EQ(peekCodeName(a, Code::BOLD_ON), 0);
  EXPECT_EQ(peekCodeName(a, Code::BOLD_OFF), -1);
  EXPECT_EQ(a.rest(), bold + "x");

  Bytes b("some text " + bold);
  EXPECT_EQ(peekNestedCodeName(b, Code::BOLD_ON), 0);
  EXPECT_EQ(b.rest(), "some text " + bold);

  Bytes c("abc");  // the end of input comes first
  EXPECT_EQ(peekNestedCodeName(c, Code::BOLD_ON), -1);
  EXPECT_EQ(c.rest(), "abc");
  Bytes d(std::string(40, 'x') + bold);  // beyond 30 bytes it is not seen
  EXPECT_EQ(peekNestedCodeName(d, Code::BOLD_ON), -1);
  EXPECT_EQ(d.rest(), std::string(40, 'x') + bold);
}

TEST(IdfRead, HeaderCodeIsSkippedAndAnythingElseLeftAlone) {
  // Starts at a value that is not expected anywhere below, so a call that failed to store a format
  // would be noticed.
  uint16_t format = 99;
  Bytes a(ESC_GS + letters(Code::DOCUMENT_HEADER) + "7" + US + RS + "Text");
  readHeaderCode(a, format);
  EXPECT_EQ(format, 7);
  EXPECT_EQ(a.rest(), "Text");

  // The inputs are plain text, a different code, a code name broken off by the end of input, and
  // nothing at all. format still holds 7 from the step above on the first pass, so the 0 has to be
  // stored, not just left.
  for (const std::string& start : {std::string("Text"), ESC_GS + letters(Code::HNL) + RS, ESC_GS + "DO", std::string()}) {
    Bytes b(start);
    readHeaderCode(b, format);
    EXPECT_EQ(format, 0);
    EXPECT_EQ(b.rest(), start);
  }
}

TEST(CodeNames, SeventeenthUnpackReusesTheFirstSlot) {
  CodeNameSlots slots;
  const char* first = slots.unpackCodeName(codeNumber(Code::HNL));
  std::vector<const char*> seen{first};
  // Together with the HNL call this uses up sixteen slots. A caller may therefore hold a name
  // across 15 further calls, but not across 16.
  for (int i = 1; i < 16; ++i) seen.push_back(slots.unpackCodeName(codeNumber(Code::TAB)));
  EXPECT_STREQ(first, "HNL");  // still valid after 15 more
  const char* seventeenth = slots.unpackCodeName(codeNumber(Code::SNL));
  EXPECT_EQ(seventeenth, first);
  EXPECT_STREQ(first, "SNL");
  // Compares addresses, not text: the fifteen TAB names must each have had a slot other than the
  // first.
  for (int i = 1; i < 16; ++i) EXPECT_NE(seen[i], first);
}

}  // namespace
}  // namespace vxr::conv
