// The WordPerfect 1.0 for the Macintosh reader, first cut: text, the
// one-byte functions, page and column ends, font changes and extended
// characters; every other function from C0h is passed over up to its
// closing byte. Numbers in functions are big-endian, measures in points.
#include "convert/wordperfect/wpmac1_reader.h"

#include <array>
#include <iterator>

#include "convert/engine/characters.h"
#include "convert/engine/code_registry.h"
#include "convert/engine/exit_codes.h"
#include "convert/engine/idf_write.h"
#include "convert/engine/layout.h"

namespace vxr::wp {
namespace {

using conv::Code;

constexpr uint32_t MAC1_BUFFER_SIZE = 8192;
constexpr int MAC_CODE_PAGE = 9999;

struct OneByteRow {
  uint8_t byte;
  Code code;
  Code second;  // NONE: one code only
};
constexpr Code NONE = Code::UNCONVERTED;

// Functions below C0h that write codes.
constexpr OneByteRow ONE_BYTE_ROWS[] = {
    {0x09, Code::TAB, NONE}, {0x0A, Code::HNL, NONE}, {0x0D, Code::SNL, NONE}, {0x0E, Code::PAGE_NUMBER, NONE},
    {0x8F, Code::PAGE_NUMBER, NONE}, {0x83, Code::END_CENTER, NONE}, {0x84, Code::END_FLUSH_RIGHT, NONE},
    {0x86, Code::CENTER_PAGE, NONE}, {0x87, Code::COLUMNS_ON, NONE}, {0x89, Code::TAB, NONE},
    {0x8A, Code::WIDOW_ORPHAN_ON, NONE}, {0x8B, Code::WIDOW_ORPHAN_OFF, NONE},
    {0x8C, Code::HNL, Code::SOFT_NEW_PAGE}, {0x90, Code::REDLINE_ON, NONE}, {0x91, Code::REDLINE_OFF, NONE},
    {0x92, Code::STRIKEOUT_ON, NONE}, {0x93, Code::STRIKEOUT_OFF, NONE}, {0x94, Code::UNDERLINE_ON, NONE},
    {0x95, Code::UNDERLINE_OFF, NONE}, {0x96, Code::WORDPERFECT_96H, NONE}, {0x97, Code::WORDPERFECT_97H, NONE},
    {0x98, Code::WORDPERFECT_98H, NONE}, {0x9A, Code::CANCEL_HYPHENATION, NONE},
    {0x9B, Code::END_OF_GENERATED_TEXT, NONE}, {0x9C, Code::BOLD_OFF, NONE}, {0x9D, Code::BOLD_ON, NONE},
    {0x9E, Code::HYPHENATION_OFF, NONE}, {0x9F, Code::HYPHENATION_ON, NONE}, {0xA0, Code::REQUIRED_SPACE, NONE},
    {0xA9, Code::HARD_HYPHEN, NONE}, {0xAA, Code::HARD_HYPHEN, Code::SNL},
    {0xAB, Code::HARD_HYPHEN, Code::SOFT_NEW_PAGE}, {0xAC, Code::SOFT_HYPHEN, NONE},
    {0xAD, Code::SOFT_HYPHEN, Code::SNL}, {0xAE, Code::SOFT_HYPHEN, Code::SOFT_NEW_PAGE},
    {0xAF, Code::COLUMNS_OFF, NONE}, {0xB0, Code::COLUMNS_OFF, NONE}, {0xB2, Code::ITALIC_ON, NONE},
    {0xB3, Code::ITALIC_OFF, NONE}, {0xB4, Code::SHADOW_ON, NONE}, {0xB5, Code::SHADOW_OFF, NONE},
    {0xB6, Code::OUTLINE_ON, NONE}, {0xB7, Code::OUTLINE_OFF, NONE}, {0xB8, Code::SUBSCRIPT_OFF, NONE},
    {0xB9, Code::SUPERSCRIPT_OFF, NONE}, {0xBA, Code::SNL, NONE}, {0xBB, Code::SOFT_NEW_PAGE, NONE},
    {0xBC, Code::SUPERSCRIPT_ON, NONE}, {0xBD, Code::SUBSCRIPT_ON, NONE},
};
// Functions below C0h that write nothing.
constexpr uint8_t SILENT_BYTES[] = {0x03, 0x04, 0x05, 0x06, 0x07, 0x0F, 0x10, 0x11, 0x12, 0x13, 0x14, 0x15,
                                    0x16, 0x80, 0x81, 0x82, 0x85, 0x8D, 0x8E, 0x99, 0xA1, 0xA2, 0xA3, 0xA4,
                                    0xA5, 0xA6, 0xA7, 0xA8, 0xB1, 0xBE, 0xBF};

constexpr int16_t SILENT = -2;
constexpr std::array<int16_t, 256> oneByteIndex() {
  std::array<int16_t, 256> index{};
  index.fill(-1);
  for (uint8_t b : SILENT_BYTES) index[b] = SILENT;
  for (size_t i = 0; i < std::size(ONE_BYTE_ROWS); ++i) index[ONE_BYTE_ROWS[i].byte] = static_cast<int16_t>(i);
  return index;
}
constexpr std::array<int16_t, 256> ONE_BYTE = oneByteIndex();

class ReaderMac1 {
 public:
  explicit ReaderMac1(conv::Engine& eng) : eng_(eng), out_(eng.io) {}

  void writeOpening() {
    begin(Code::DOCUMENT_HEADER);
    dec(WPMAC1_SOURCE_FORMAT);
    end();
    begin(Code::PAGE_SIZE);
    for (uint32_t v : {66u, 54u, 66u, 54u}) dec(v);
    end();
    begin(Code::TOP_MARGIN);
    dec(6);
    dec(6);
    end();
    begin(Code::BOTTOM_MARGIN);
    dec(6);
    end();
    begin(Code::MARGINS);
    for (uint32_t v : {10u, 75u, 10u, 75u}) dec(v);
    end();
    eng_.tabs = conv::TabStopTable{};
    eng_.tabs.twips = 1;
    for (uint16_t at = 720; at <= 14400; at += 720) eng_.tabs.positions[eng_.tabs.count++] = at;
    conv::writeTabStops(eng_, 0);
    writeFont(10, 3, 12);
  }

  // 0 at the end of input; 12 when bad data was met or a 00h stopped the
  // text with bytes after it.
  int convertText() {
    for (int c; (c = get()) >= 0;) {
      if (c == 0) {
        // A 00h ends the text; bytes after it are text not converted.
        if (get() >= 0) badData_ = true;
        break;
      }
      handleByte(static_cast<uint8_t>(c));
    }
    code(Code::HNL);
    return badData_ ? conv::WARN_POSSIBLE_ERROR : 0;
  }

 private:
  int get() { return eng_.io.getByte(); }
  void code(Code c) { conv::writeCode(out_, c); }
  void begin(Code c) { conv::beginCode(out_, c); }
  void end() { conv::endCode(out_); }
  void dec(uint32_t v) { conv::writeLongParam(out_, v); }

  void writeFont(uint16_t pitch, uint16_t font, uint16_t points) {
    begin(Code::FONT_CHANGE);
    dec(pitch);
    dec(font);
    dec(pitch);
    dec(font);
    dec(points * 20u);
    end();
  }

  void handleByte(uint8_t c) {
    if (c >= 0x20 && c <= 0x7F) {
      out_.putByte(c);
      return;
    }
    if (c == 0x0B || c == 0x0C) {
      code(inColumns_ ? (c == 0x0B ? Code::SOFT_COLUMN_BREAK : Code::HCB) : (c == 0x0B ? Code::SOFT_NEW_PAGE : Code::HNP));
      return;
    }
    if (c == 0x88) {
      inColumns_ = false;
      code(Code::COLUMNS_OFF);
      return;
    }
    if (c < 0xC0) {
      const int16_t i = ONE_BYTE[c];
      if (i == -1) {
        badData_ = true;
        return;
      }
      if (i == SILENT) return;
      if (c == 0x87) inColumns_ = true;
      code(ONE_BYTE_ROWS[i].code);
      if (ONE_BYTE_ROWS[i].second != NONE) code(ONE_BYTE_ROWS[i].second);
      return;
    }
    function(c);
  }

  // A function from C0h: its data up to the closing copy.
  void function(uint8_t byte) {
    uint8_t d[8];
    size_t n = 0;
    for (int c; (c = get()) >= 0 && c != byte;)
      if (n < sizeof d) d[n++] = static_cast<uint8_t>(c);
    if (byte == 0xE1 && n >= 1) {
      conv::writeChar(out_, d[0], d[0] < 0x20 || d[0] >= 0x80 ? MAC_CODE_PAGE : conv::CODE_PAGE_PC);
    } else if ((byte == 0xCB && n >= 4) || (byte == 0xF4 && n >= 2)) {
      // Both hold the old value and the new: CBh the font, F4h the size.
      if (byte == 0xCB) {
        const uint16_t font = static_cast<uint16_t>(d[2] << 8 | d[3]);
        font_ = font > 65279 ? static_cast<uint16_t>(font & 0xFF) : font;
      } else {
        points_ = d[1];
      }
      if (points_ > 0) writeFont(static_cast<uint16_t>(120 / points_), font_, points_);
    }
  }

  conv::Engine& eng_;
  conv::Streams& out_;
  bool inColumns_ = false;
  bool badData_ = false;
  uint16_t font_ = 3;
  uint16_t points_ = 12;
};

}  // namespace

int convertWordPerfectMac1(conv::Engine& eng, int argc, char** argv) {
  eng.parseCommandLine(argc, argv);
  const char* title =
      eng.options.variant.find('1') != std::string::npos ? "WordPerfect 1.0.x Mac W/O Picts" : "WordPerfect 1.0.x Mac";
  if (eng.queryModuleName(eng.options.document, title) == -1) eng.exitConversion(conv::CONVERSION_OK);
  eng.progress.startProgress(eng.files.getFileSize(eng.options.document.c_str()), 0, 1);
  const int document = eng.files.openFile(eng.options.document.c_str(), conv::OPEN_READ);
  if (document < 0) eng.exitConversion(conv::ERR_OPEN_SOURCE);
  const int target = eng.files.openFile(eng.options.targetName.c_str(), conv::OPEN_CREATE);
  if (target < 0) {
    eng.files.closeFile(document);
    eng.exitConversion(conv::ERR_OPEN_TARGET);
  }
  if (eng.io.openBuffers(document, target, MAC1_BUFFER_SIZE) != 0) eng.exitConversion(conv::ERR_NO_MEMORY);
  ReaderMac1 reader(eng);
  reader.writeOpening();
  const int r = reader.convertText();
  eng.progress.finishProgress();
  eng.io.closeBuffers();
  eng.files.closeFile(target);
  eng.files.closeFile(document);
  eng.exitConversion(r != 0 ? r : eng.finishedCode());
}

}  // namespace vxr::wp
