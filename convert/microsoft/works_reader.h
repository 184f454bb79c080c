// The Works reader: a Works 1.0 or 2.0 word-processor document into the
// intermediate format. The text lies as plain bytes from offset 256; a
// directory of nine tables in the header leads to the property indexes,
// the running head and foot, footnotes and placed texts.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "convert/microsoft/word_skeleton.h"

namespace vxr::conv::ms {

// The converter's entry (vxr_vwor).
int convertWorks(Engine& eng, int argc, char** argv);

inline constexpr uint16_t WORKS_SOURCE_FORMAT = 39;
inline constexpr uint32_t WORKS_HEADER = 256;
inline constexpr size_t WORKS_TABLES = 9;

// The directory's tables by number.
enum WorksTable : size_t {
  WT_CHARACTER_INDEX,
  WT_PARAGRAPH_INDEX,
  WT_HEAD_TEXT,
  WT_FOOT_TEXT,
  WT_CHARACTER_1,
  WT_NOTE_REFERENCES,
  WT_NOTE_TEXTS,
  WT_PLACED_TEXT,
  WT_FURTHER,
};

const char* worksFontName(uint16_t font);

struct WorksNote {
  std::string mark;  // the reference mark, at most 10 characters
  std::string text;  // from the note's range of the file
};

struct WorksPlacedText {
  uint32_t position;  // document offset
  std::string text;
};

class WorksReader : public WordSkeleton {
 public:
  explicit WorksReader(Engine& eng) : WordSkeleton(eng) {}

  // Header, directory and tables; the document is left at offset 0.
  // 0, 2 or 9.
  int readWorksHeader(int document);
  void convert();

  // ---- text (works_text.cc)
  uint32_t nextBoundary() const override;
  void applyBoundaries() override;
  void handleByte(int b) override;
  void applyCharacterRun(const DosProperty& p) override;
  void applyParagraph(const DosProperty& p) override;
  void dispatchControlChar(int b);
  void paragraphEnd();
  void writePageSetUp();
  void writeRunningText(const std::string& text, bool foot);
  void writeFootnote();
  void writeHiddenText(const std::string& text, size_t most);
  void writeFileName();

  std::array<std::vector<uint8_t>, WORKS_TABLES> tables;
  std::vector<WorksNote> notes;
  size_t nextNote = 0;
  std::vector<WorksPlacedText> placed;
  size_t nextPlaced = 0;
  std::vector<std::string> characterOneTexts;
  size_t nextCharacterOne = 0;
  // The running paragraphs in the text: where the head and foot start, where
  // they end, and whether they are written (else skipped).
  uint32_t headAt = WORDDOS_NEVER, footAt = WORDDOS_NEVER, runningEnd = WORDDOS_NEVER;
  bool runningWritten = false;
  int runningOpen = 0;       // placement of the running paragraph open, or 0
  bool skipping = false;     // a running paragraph not written, up to its CR
  uint32_t textEnd = WORKS_HEADER;
  uint16_t top = 1440, bottom = 1440, left = 1800, right = 1800, pageLength = 15840, pageWidth = 12240;
  uint16_t headDistance = 720, footPosition = 15120;
  bool special = false;
  bool noteMarkWritten = false;
  bool setUpInNotes = false;
  std::string mark;          // the mark of the note being read
  int rightIndent = 0;       // columns
};

}  // namespace vxr::conv::ms
