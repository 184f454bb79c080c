// A readable text form of intermediate streams, for tests and for looking at
// what a converter wrote. One item a line:
//
//   DOCUMENT_HEADER 7            a code by role name, parameters after it
//   "Hello, \"you\""             text (escapes: \" \\ \xHH)
//   MARGINS 10 74 10 74          bare parameters: letters, digits, . - + _ : / = ,
//   FONT_CHANGE 10 0 12 3 240 "Times Roman"
//   SNL ""                       an empty parameter
//   CONTROL_CHAR 07;             a last parameter ended by the code's RS alone
//   HIDDEN_TEXT ("note " {BOLD_ON} "here")   a text with nested codes
//   <Q#Z> 1                      a name that no program writes, by its letters
//   # a comment
//
// dumpIntermediate parses a stream strictly and reports what breaks the
// framing; buildIntermediate turns the form back into bytes. For every
// stream that dumps without a problem, building the dump gives the stream.
// A quoted line may hold any bytes, so malformed streams can be built too.
#pragma once
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vxr::conv {

struct IdfProblem {
  size_t offset;  // of the byte where the stream stops making sense
  std::string message;
};

struct IdfDump {
  std::string text;
  std::vector<IdfProblem> problems;
  bool ok() const { return problems.empty(); }
};

IdfDump dumpIntermediate(std::span<const uint8_t> stream);

struct IdfBuild {
  std::vector<uint8_t> bytes;
  std::string error;  // empty when the text was good
  int line = 0;       // where the error is
  bool ok() const { return error.empty(); }
};

IdfBuild buildIntermediate(std::string_view text);

}  // namespace vxr::conv
