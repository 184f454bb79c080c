// The WordPerfect 2.x for the Macintosh reader's record, shared by its main
// loop (wpmac2_reader.cc) and its groups (wpmac2_groups.cc).
//
// A document: the 16-byte prefix, then text bytes 00h-7Fh (Macintosh
// characters) and function bytes 80h-FFh: 80h-BFh alone, C0h-CFh with data
// of a fixed length and the closing copy, D0h-E0h groups {byte, subfunction,
// length, data, length, subfunction, byte} whose length counts the data and
// four; FFh ends the text. Numbers are big-endian; measures in groups are
// points as 16.16 fixed-point numbers.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "convert/engine/code_registry.h"
#include "convert/engine/engine.h"
#include "convert/engine/layout.h"

namespace vxr::wp::mac2 {

using conv::Code;
using Bytes = std::vector<uint8_t>;

inline constexpr uint8_t FILE_PREFIX[8] = {0xFF, 0x57, 0x50, 0x43, 0x10, 0x00, 0x00, 0x00};
inline constexpr uint32_t IO_BUFFER_SIZE = 8192, DOCUMENT_BUFFER_SIZE = 8192, STYLE_BUFFER_SIZE = 4096;
inline constexpr uint32_t PROPERTIES_BUFFER_SIZE = 1024, TEXT_BUFFER_SIZE = 1024;
inline constexpr int REDIRECTION_DEPTH = 10;
inline constexpr uint16_t COLUMN_TWIPS = 144;
inline constexpr uint16_t DEFAULT_POINTS = 12, GENEVA = 3;

// What a header, footer, note or box replaces while it is read.
struct Properties {
  uint8_t justification = 0;  // 0 left, 1 centre, 2 right, 3 full
  uint16_t leftMargin = 1440, rightMargin = 1440, topMargin = 1440, bottomMargin = 1440;  // twips
  uint16_t firstIndent = 0, leftIndent = 0;  // twips
  uint32_t attributes = 0;                  // bit n: attribute n is on
  uint16_t fontNumber = GENEVA, basePoints = DEFAULT_POINTS, points = DEFAULT_POINTS;
  char fontName[32] = "Geneva";
  bool inColumns = false;
  uint8_t columns = 0, column = 0;
  conv::TabStopTable tabs;
};

class Reader;
using Handler = void (Reader::*)(uint8_t byte, Code code, uint16_t value);

// One function byte: the handler and its argument (a code and a type for
// the code writers, the number of data bytes for the skipping handler).
struct Row {
  Handler handler;
  Code code;
  uint16_t value;
};

class Reader : private conv::CodeWriter<conv::Streams, conv::DecimalRange::LONG> {
 public:
  explicit Reader(conv::Engine& eng);
  ~Reader();
  Reader(const Reader&) = delete;
  Reader& operator=(const Reader&) = delete;

  void open();   // buffers and the start of output into the document buffer
  void readFilePrefix();
  void writeDefaults();
  void dispatchLoop();
  void finish();  // alignments, the paragraph, the header, the styles, the text

  // ---- function handlers (wpmac2_reader.cc)
  void writeCodeOfType(uint8_t, Code, uint16_t type);
  void ignored(uint8_t, Code, uint16_t) {}
  void skipData(uint8_t, Code, uint16_t count);
  void character(uint8_t, Code, uint16_t);
  void tabKind(uint8_t, Code, uint16_t);
  void indentKind(uint8_t, Code, uint16_t);
  void attribute(uint8_t, Code, uint16_t);
  void macC7(uint8_t, Code, uint16_t);
  void boxText(uint8_t, Code, uint16_t);
  void group(uint8_t, Code, uint16_t);
  void undefined(uint8_t, Code, uint16_t);

 private:
  // ---- input: the InputFrom stack, else the document up to the end of the
  // group being read
  int get();
  bool readBytes(uint8_t* to, size_t n);
  int readWord();  // -1 at the end
  // ---- redirection
  void inputFrom(int buffer, int on);
  void outputTo(int buffer, int on);
  void putToTop(uint8_t b);
  int takeBackFromTop();
  int openBuffer(uint32_t size);
  // Runs the text bytes of a buffer through the output in place.
  void copyBuffer(int buffer);
  void endBoxText();
  // ---- properties
  void pushDocumentProperties();
  void popDocumentProperties();
  [[noreturn]] void stackError(const char* what);

  // ---- text (wpmac2_reader.cc)
  void dispatch(int c);
  void textByte(uint8_t c);
  void startText();
  void closeAlignment();
  void endParagraph();
  void writeFontChange(uint16_t fromPoints, uint16_t toPoints);
  void writePageSize(uint32_t lengthTwips, uint32_t widthTwips);
  void writeMargins();
  // The text inside a group, up to its end, in its own properties.
  void dispatchInner();
  void writeStyles();

  // ---- groups (wpmac2_groups.cc)
  void pageFormat(uint8_t sub, const Bytes& d);
  void font(uint8_t sub, const Bytes& d);
  void columnGroup(uint8_t sub, const Bytes& d);
  void settings(uint8_t sub, const Bytes& d);
  void headerFooter(uint8_t sub);
  void note(uint8_t sub);
  void marks(uint8_t sub, const Bytes& d);
  void dateGroup(uint8_t sub, const Bytes& d);
  void keepAndHidden(uint8_t sub, const Bytes& d);
  void box(uint8_t sub);
  void style(uint8_t sub);
  Bytes readRest();  // the rest of the group's data

  conv::Engine& eng_;
  conv::Streams& out_;
  Properties p_;
  uint8_t version_[4] = {};  // product type, file type, major, minor version
  bool paragraphStarted_ = false, lineStarted_ = false;
  uint8_t alignment_ = 0;  // the alignment opened on this line: 1 centre, 2 right
  uint16_t pendingBlanks_ = 0;
  uint32_t pageLength_ = 15840, pageWidth_ = 12240;
  bool linked_ = false;
  int documentBuffer_ = -1, styleBuffer_ = -1, boxTextBuffer_ = -1, propertiesBuffer_ = -1;
  int propertiesPushed_ = 0;
  std::array<int, REDIRECTION_DEPTH> inputStack_{}, outputStack_{};
  int inputTop_ = -1, outputTop_ = -1;
  uint64_t pos_ = 0, limit_ = UINT64_MAX;  // document bytes read; the end of the group being read
  bool ended_ = false;                     // FFh met
  const char* failure_ = nullptr;          // the identification of a stack error
};

// Fixed-point points to twips.
inline uint32_t twipsOfFixed(uint32_t fixed) { return static_cast<uint32_t>((uint64_t{fixed} * 20 + 0x8000) >> 16); }
inline uint16_t columnsOf(uint32_t twips) { return static_cast<uint16_t>(std::min<uint32_t>(twips / COLUMN_TWIPS, 0xFFFF)); }
inline uint32_t bigLong(const Bytes& d, size_t at) {
  uint32_t v = 0;
  for (size_t i = 0; i < 4; ++i) v = v << 8 | (at + i < d.size() ? d[at + i] : 0);
  return v;
}
inline uint16_t bigWord(const Bytes& d, size_t at) {
  return static_cast<uint16_t>((at < d.size() ? d[at] : 0) << 8 | (at + 1 < d.size() ? d[at + 1] : 0));
}
inline uint8_t byteAt(const Bytes& d, size_t at) { return at < d.size() ? d[at] : 0; }

}  // namespace vxr::wp::mac2
