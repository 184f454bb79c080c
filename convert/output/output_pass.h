// The output pass: reads an intermediate document and lays it out in lines
// and pages as smart ASCII text (or, as kinds, HP PCL and PostScript).
//
// One OutputPass lives for one run. Its main loop reads the engine's input
// stream, collects text into a line buffer, lets the handlers of the codes
// shape lines and pages, and writes every finished page through the engine's
// output stream. Headers, footers and notes run the same loop nested, into
// buffers of their own.
#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "convert/engine/engine.h"
#include "convert/output/code_table.h"
#include "convert/output/exception_list.h"
#include "convert/output/pass_buffer.h"
#include "convert/output/pass_input.h"
#include "convert/output/postscript.h"

namespace vxr::conv {

class ColumnSection;

enum class OutputKind : uint8_t { PCL, POSTSCRIPT, SMART_ASCII };

constexpr bool isLineEnd(int b) { return b == 0x0D || b == 0x0A; }

// The kind chosen by the first character of /V: '0' PCL, '1' smart ASCII,
// '2' PostScript, anything else PCL.
OutputKind outputKindOf(std::string_view variant);
// "HPPCL", "ASCII (Very Smart)" or "PostScript".
const char* outputKindName(OutputKind kind);

inline constexpr int MAX_TAB_STOPS = 249;
inline constexpr int MAX_TEXT_COLUMNS = 50;
// Headers, footers and notes inside one another; deeper ones are bad data.
inline constexpr int MAX_NESTING = 16;
// The tab look-ahead measures at most this many characters.
inline constexpr int TAB_LOOK_AHEAD = 500;
// Bounds of what a document may ask of the layout. No real page comes near
// them; a value beyond is bad data and is held at the bound, so that a few
// bytes of input cannot ask for gigabytes of blanks.
inline constexpr int MAX_COLUMN = 1023;
inline constexpr int MAX_PAGE_LINES = 999;
inline constexpr int MAX_LINE_SPACING = 64;  // half lines

struct TabStop {
  int16_t position;  // column, from 0
  char kind;         // 'N' left, 'C' centre, 'R' right, 'D' decimal, 'V'
  uint8_t leader;
};

struct TabStops {
  int count = 0;
  std::array<TabStop, MAX_TAB_STOPS> stops{};
  void add(int position) {
    if (count < MAX_TAB_STOPS) stops[count++] = {static_cast<int16_t>(position), 'N', 0};
  }
};

// The page as the layout sees it; 16-bit values as the codes set them.
struct PageRecord {
  int16_t leftMargin = 0;
  int16_t rightMargin = 75;
  int16_t topMargin = 6;
  int16_t bottomMargin = 6;
  int16_t pageLength = 66;
  int16_t textLines = 54;  // recomputed at every page end
  int16_t lineOffset = 0;
  int16_t lineSpacing = 2;  // in half lines
  int16_t pitch = 10;
  int16_t pointSize = 12;
  int16_t justified = 0;
  int16_t underlineStyle = 0;
  std::string header, footer;
  int16_t headerLines = 0, footerLines = 0;
  int16_t linesAboveHeader = 0, linesBelowHeader = 0, linesAboveFooter = 0;
  std::string baseFont = "UcsCourier", currentFont = "UcsCourier";
};

// The line being collected. Nested runs (headers, notes) keep their own and
// hand the body's back untouched.
struct LineState {
  int column = 0;
  int paragraphLine = 1;
  bool hasText = false;
  bool centring = false;
  bool flushRight = false;
  int16_t firstLineIndent = 0;
  int16_t continuationIndent = 0;
  bool lastFlushFromHnl = true;  // the line after an HNL starts a paragraph
};

enum class LayoutMode : uint8_t { BODY, HEADER_FOOTER, FOOTNOTE, ENDNOTE };

class OutputPass {
 public:
  OutputPass(Engine& engine, OutputKind kind);
  ~OutputPass();
  OutputPass(const OutputPass&) = delete;
  OutputPass& operator=(const OutputPass&) = delete;

  // The exception list mode of the option word: /PE lists into the file,
  // /PC writes the names into the text.
  void setExceptionMode(bool list, bool inText) {
    listCodes_ = list;
    codesInText_ = inText;
  }
  ExceptionList& exceptionList() { return exceptions_; }

  // Reads the whole input and writes every page, the last one included.
  void layOutDocument();

  bool badData() const { return badData_ != 0; }
  const PageRecord& page() const { return page_; }
  const OutputCodeTable& codeTable() const { return table_; }

  static const OwnHandler OWN_HANDLERS[];
  static const size_t OWN_HANDLER_COUNT;

 private:
  enum class Stop : uint8_t { NEVER, HEADER_FOOTER_END, NOTE_END };

  // ---- main loop and dispatch (output_pass.cc)
  void mainLoop(PassBuffer& into, Stop stop);
  // The code after an ESC; returns its number, or -1 when there was none.
  int32_t dispatch(PassBuffer& into);
  // The three name characters into currentName_ and their code number; -2
  // when a control byte (given back) breaks the name off.
  int32_t readCodeName();
  void listCode(PassBuffer& into);
  void markBadData() { badData_ = 1; }
  // A value from the document held within its bounds (bad data beyond).
  int16_t bounded(int value, int low, int high);
  bool skipsNested(int32_t number) const;
  int getByte() { return in_.getByte(); }

  // ---- HP PCL additions to the layout (pcl.cc)
  bool pcl() const { return kind_ == OutputKind::PCL; }
  // The printer reset at the start of the output; nothing in smart ASCII.
  void writeStart();
  // ESC "9": margins cleared, written into a buffer.
  void putMarginReset(PassBuffer& into);
  void writePclLineStart(PassBuffer& to, int column);

  // ---- PostScript additions to the layout (postscript.cc)
  bool postscript() const { return kind_ == OutputKind::POSTSCRIPT; }
  void writePrologue();
  // A character of the text: as it is, or escaped and mapped in PostScript.
  void putText(PassBuffer& into, int c) {
    // Most text is letters that stand for themselves in every kind.
    if (!postscript() || (c < 0x7F && !PS_BACKSLASHED[static_cast<uint8_t>(c)])) into.putByte(static_cast<uint8_t>(c));
    else putPsCharacter(into, c);
  }
  void putPsCharacter(PassBuffer& into, int character);
  void putPsByte(PassBuffer& into, uint8_t byte);
  void putFontMarker(PassBuffer& into, bool reencoded, int size, std::string_view name);
  void writePsLineStart(PassBuffer& to, int column);
  void flushPostScript(PassBuffer& from, PassBuffer& to, int lineNumber);
  // The font name of a FONT_CHANGE, up to its end.
  void readPsFont(PassBuffer& b);
  void onBoldItalic(PassBuffer& b);
  void onRaiseLower(PassBuffer& b);
  // A line end in a buffer the line flush has written (PostScript moves
  // the print position with it).
  const char* flushedLineEnd() const { return postscript() ? " _nl\r\n" : "\r\n"; }

  // ---- lines, tabs and pages (layout.cc)
  void lineSpacing(PassBuffer& into);
  PassBuffer& targetBuffer();
  void flushLine(PassBuffer& from, PassBuffer& to, bool fromHnl);
  void writeLineStart(PassBuffer& to, int lineNumber);
  int tabFill(char forcedKind);
  int measureAhead(char kind);
  void putTab(PassBuffer& into, char forcedKind);
  void pageEnd(PassBuffer& line);
  // Writes one page; returns the first byte of the text left for the next
  // page (-1 when the text fitted). The byte left from the page before comes in.
  int writePage(int carried);
  void writeNewLines(int count);
  void writeRunningText(const std::string& text);
  void writeNumber(PassBuffer& into, unsigned value);

  // ---- handlers (handlers.cc)
  void onHardNewLine(PassBuffer& b);
  void onSoftNewLine(PassBuffer& b);
  void onNewPage(PassBuffer& b);
  void onTab(PassBuffer& b);
  void onDecimalTab(PassBuffer& b);
  void onFlushRight(PassBuffer& b);
  void onEndFlushRight(PassBuffer& b);
  void onCenter(PassBuffer& b);
  void onEndCenter(PassBuffer& b);
  void onIndent(PassBuffer& b);
  void onMarginRelease(PassBuffer& b);
  void onJustifyFull(PassBuffer& b);
  void onJustifyLeft(PassBuffer& b);
  void onHyphen(PassBuffer& b);
  void onHyphenAtLineEnd(PassBuffer& b);
  void onSoftHyphen(PassBuffer& b);
  void showSoftHyphen(PassBuffer& b);
  void onHardSpace(PassBuffer& b);
  void onExtendedChar(PassBuffer& b);
  void onControlChar(PassBuffer& b);
  void onPageNumber(PassBuffer& b);
  void onMargins(PassBuffer& b);
  void onTopMargin(PassBuffer& b);
  void onBottomMargin(PassBuffer& b);
  void onPageSize(PassBuffer& b);
  void onPageOffset(PassBuffer& b);
  void onLineSpacing(PassBuffer& b);
  void onUnderlineMode(PassBuffer& b);
  void onFontChange(PassBuffer& b);
  void onTabStops(PassBuffer& b);
  void onTabStopsShort(PassBuffer& b);
  void onTabStopKinds(PassBuffer& b);
  void readStopBitmap(int bytes);
  void onNoLayoutEffect(PassBuffer& b);
  void onHiddenText(PassBuffer& b);
  void putCharacter(PassBuffer& into, int value);

  // ---- headers, footers and notes (nested.cc)
  void onHeader(PassBuffer& b);
  void onFooter(PassBuffer& b);
  void onEndOfHeaderFooter(PassBuffer& b);
  void onNote(PassBuffer& b);
  void onFootnote(PassBuffer& b);
  void runningText(bool isHeader);
  void note(PassBuffer& line, bool endnote);
  bool enterNested();
  class NestedText;

  // ---- text columns (columns.cc)
  void onColumnDefinition(PassBuffer& b);
  void onColumnsOn(PassBuffer& b);
  void onColumnsOff(PassBuffer& b);
  void copyCode(int32_t number, PassBuffer& into);

  Engine& engine_;
  PassInput in_;
  Streams& out_;  // the output file
  const OutputKind kind_;
  OutputCodeTable table_;
  ExceptionList exceptions_;
  bool listCodes_ = false;
  bool codesInText_ = false;

  PageRecord page_;
  LineState line_;
  LayoutMode mode_ = LayoutMode::BODY;
  int lineCounter_ = 1;
  int nesting_ = 0;
  uint16_t badData_ = 0;
  bool positionReset_ = true;  // the printer kinds send the line position again
  unsigned pageNumber_ = 1;
  unsigned footnoteNumber_ = 1;
  unsigned endnoteNumber_ = 1;
  int footnoteLines_ = 0;
  int endnoteLines_ = 0;
  int32_t currentCode_ = -1;  // the code the loop handled last
  // A soft hyphen waiting for a line end: the buffer and its size then.
  const PassBuffer* softHyphenIn_ = nullptr;
  uint32_t softHyphenAt_ = 0;
  std::array<uint8_t, 3> currentName_{};  // the code being handled
  int32_t currentNumber_ = -1;

  TabStops tabs_;
  TabStops savedTabs_;
  bool columnsOn_ = false;
  std::unique_ptr<ColumnSection> section_;  // the columns being read
  int columnCount_ = 0;
  std::array<int16_t, MAX_TEXT_COLUMNS> columnStarts_{};

  // PostScript: attributes on (underline, double, raised, lowered), bold and
  // italic, the base font's row, the last x position a body line set, the
  // fonts re-encoded so far.
  uint8_t psAttributes_ = 0;
  uint8_t psStyle_ = 0;
  int psBaseRow_ = 0;
  int psLastX_ = -1;
  PsFontTable psFonts_;

  // The five buffers of the pass, opened with it.
  PassBuffer pageText_;
  PassBuffer lineBuffer_;
  PassBuffer headerFooter_;
  PassBuffer footnotes_;
  PassBuffer endnotes_;
};

// The program's entry: start-up, the layout, the end.
int runOutputPass(Engine& engine, int argc, char** argv);

}  // namespace vxr::conv
