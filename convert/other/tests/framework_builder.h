// Framework documents for the tests, the fuzz seeds and otherfixtures: a
// header block, then frames, each a 16-byte frame head, its links at 30, 58
// and 62 and its text.
#pragma once
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

#include "convert/other/tests/dca_samples.h"

namespace vxr::conv::other::test {

inline constexpr uint8_t FW_TEXT = 0x00, FW_TITLE = 0x04, FW_SETTINGS = 0x09, FW_OUTLINE = 0x0A, FW_HEAD = 0x15,
                         FW_NOTE = 0x16, FW_OTHER = 0x01;

struct FwFrame {
  uint16_t number = 1;
  uint8_t type = FW_TEXT;
  std::string text;
  uint16_t title = 0, heads = 0, settings = 0;  // links at 30, 58, 62
  uint8_t byte4 = 0;
  // What the head says when it should not say the truth.
  std::optional<uint16_t> textStart, textLength, paragraphs;
};

// A frame with its links (at 30, 58 and 62).
FwFrame fwFrame(uint16_t number, uint8_t type, std::string text, uint16_t title = 0, uint16_t heads = 0,
                uint16_t settings = 0);

struct FwDocument {
  std::vector<FwFrame> frames;
  std::optional<uint16_t> frameCount;  // default: the frames, at least 2
  uint16_t word12 = 300;
  bool signature = true;               // EDh FBh at 6
  uint16_t headerParagraphs = 4;
};

std::string framework(const FwDocument& d);
// One text frame holding text.
std::string frameworkText(const std::string& text);

// A format code: 00h, the code byte, each value plus 1, 00h.
std::string fwCode(uint8_t kind, std::initializer_list<int> values = {});
// A paragraph format: margins, tab interval, alignment, first-line indent, spacing.
std::string fwParagraph(int left, int right, int tabEvery, int alignment, int indent, int spacing);
// The page settings as key and value words; heads and feet by frame number.
std::string fwSettings(int top, int offset, int bottom, int page, std::initializer_list<uint16_t> slots = {});

std::vector<Sample> frameworkSamples();
// Text frames of paragraphs with attributes and notes, at least size bytes.
std::string largeFramework(size_t size);
// Text frames taking turns between two heads, each the first two bytes of a
// frame of headBytes more: a head is written again for every text frame.
std::string sharedHeadsFramework(size_t frames, size_t headBytes);

}  // namespace vxr::conv::other::test
