// The codes of the Word reader's formatting: the properties in force are
// compared with those already written, and the differences become the
// character, paragraph and style codes.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "convert/engine/code_registry.h"
#include "convert/engine/engine.h"
#include "convert/microsoft/winword_props.h"

namespace vxr::conv::ms {

// The Macintosh font numbers' names; a number not listed is "Chicago".
const char* macFontName(uint16_t number);

class WinWordFormat {
 public:
  WinWordFormat(Engine& eng, const WordStyleSheet& sheet, const std::vector<std::string>& fonts, bool mac)
      : eng_(eng), out_(eng.io), sheet_(sheet), fonts_(fonts), mac_(mac) {}

  // Page geometry the paragraph codes measure against (twips).
  void setPage(int width, int left, int right, int tabWidth) {
    pageWidth_ = width;
    leftMargin_ = left;
    rightMargin_ = right;
    tabWidth_ = tabWidth;
  }

  // Every code goes through these, so that an open concealed text closes
  // first; text bytes through text(), which opens it again when hidden.
  void code(Code c);
  void begin(Code c);
  void end() { endRaw(); }
  void text(uint8_t byte);
  void closeConcealed();
  // Hidden text takes no room on the line.
  bool hiding() const { return !markHidden_ && (char_.flag(FLAG_HIDDEN) || char_.flag(FLAG_DELETED)); }
  int alignment() const { return alignment_; }
  void selectWidths(const WordCharProps& c);

  // Inside fields and running heads hidden text is marked, not carried.
  void setMarkHidden(bool on) { markHidden_ = on; }

  void writeCharChanges(const WordCharProps& now);
  // At a paragraph start: the style codes when the style changed, then the
  // paragraph's codes. Outside the main text no page break is written.
  void writeParaChanges(const WordParaProps& now, bool mainText);
  // The paragraph's alignment again after a forced line break or page break.
  void reopenAlignment();
  // At a paragraph end: an open centring or flush right is ended.
  void endAlignment();
  // The style definitions that open the output.
  void writeStyleSheet();
  // The style in use left (its style-use-end code and Normal's characters),
  // as at the end of a head or of the document.
  void closeStyle();
  // Back to plain: all attribute codes ended.
  void resetCharacters();

  // What the opening codes wrote: nothing is written again for them.
  void assumeWritten(const WordCharProps& c, const WordParaProps& p) {
    char_ = c;
    para_ = p;
    paraWritten_ = true;
  }
  const WordCharProps& writtenChar() const { return char_; }
  void clearPicture() { char_.picture = 0; }
  const WordParaProps& writtenPara() const { return para_; }
  int spaceAfterLines() const { return afterLines_; }

 private:
  void endRaw();
  void dec(int v);
  void hex(uint8_t b);
  void name(std::string_view s);
  void fontChange(const WordCharProps& was, const WordCharProps& now);
  void colourCode(uint8_t colour);
  void writeTabs(const std::vector<WordTab>& tabs);
  void writeIndents(const WordParaProps& now);
  WordCharProps styleCharacters(uint8_t number) const;
  void leaveStyle(uint8_t number);
  void enterStyle(uint8_t number);
  void alignmentCodes(const WordParaProps& now);
  void paragraphCodes(const WordParaProps& was, const WordParaProps& now, bool mainText, bool definition = false);
  void definitionParagraph(const WordParaProps& pa);

  Engine& eng_;
  Streams& out_;
  const WordStyleSheet& sheet_;
  const std::vector<std::string>& fonts_;
  const bool mac_;
  int pageWidth_ = 12240, leftMargin_ = 1800, rightMargin_ = 1800, tabWidth_ = 720;
  WordCharProps char_;      // as written
  WordParaProps para_;      // as written
  bool paraWritten_ = false;
  bool markHidden_ = false;
  int concealOpen_ = 0;     // 1 hidden text, 2 flag 21 text open in the output
  bool justified_ = false;
  int alignment_ = 0;       // 1 centre, 2 flush right open
  int afterLines_ = 0;
};

}  // namespace vxr::conv::ms
