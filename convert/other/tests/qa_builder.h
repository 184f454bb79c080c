// Q&A Write documents for the tests, the fuzz seeds and otherfixtures: the
// 38-byte header, the line table of a "WP" document, the text and the
// layout block after it.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "convert/other/tests/dca_samples.h"

namespace vxr::conv::other::test {

inline constexpr uint8_t QA_HARD = 0x80, QA_PARAGRAPH = 0x20, QA_SOFT = 0x00;

struct QaLine {
  QaLine(std::string t, uint8_t f = 0x80, int16_t l = 0, int16_t r = 0)
      : text(std::move(t)), flags(f), left(l), right(r) {}
  std::string text;
  uint8_t flags = QA_HARD;
  int16_t left = 0, right = 0;
  std::optional<uint32_t> end;  // what the table says, when not the truth
};

struct QaDocument {
  bool wp = true;
  std::vector<QaLine> lines;  // a "WP" document's text
  std::string text;           // a "TX" document's
  // The layout block, in thousandths of an inch where it is a length.
  uint16_t pageWidth = 8500, leftMargin = 1000, rightMargin = 1000, pageLength = 11000, top = 1000, bottom = 1000;
  uint16_t gutter = 0;
  uint8_t columns = 1, gap = 0;
  std::vector<int16_t> tabs = {5, 10, 15, 20, 25, 30};  // negative: a decimal stop
  uint16_t spacing = 1, justify = 0;
  uint16_t headLines = 0, footLines = 0;
  uint32_t headFirst = 1, footFirst = 1;
  uint8_t byte35 = 0;
  std::optional<uint32_t> layoutAt;  // default: after the text
  std::optional<uint32_t> tableLength;
};

std::string qa(const QaDocument& d);
// Hard-ended lines of text.
std::string qaLines(const std::vector<std::string>& lines);
// An FFh format code.
std::string qaCode(uint8_t code);

std::vector<Sample> qaSamples();
// Paragraphs of soft-ended lines of lineLength bytes with attributes,
// centred lines and commands, at least size bytes.
std::string largeQa(size_t size, size_t lineLength);
// Lines of 1000 '*' with a word now and then, at least size bytes: each
// '*' may open a command, and none does.
std::string starredQa(size_t size);

}  // namespace vxr::conv::other::test
