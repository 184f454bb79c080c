// The Word for Windows 1.x/2.0 reader: the file information block, the four
// text streams (read through the piece table of a fast-saved file), the
// font table, the style sheet, the character and paragraph property pages,
// the footnotes and annotations and the character loop.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "convert/engine/engine.h"
#include "convert/microsoft/winword_props.h"

namespace vxr::conv::ms {

// The converters' entries: vxr_vwfw, and vxr_vwm4 for Word for the
// Macintosh 3.0-5.0, the same reader over the Macintosh file.
int convertWordForWindows(Engine& eng, int argc, char** argv);
int convertWordForMacintosh(Engine& eng, int argc, char** argv);

inline constexpr uint16_t WINWORD_SOURCE_FORMAT = 44, MACWORD_SOURCE_FORMAT = 54;
inline constexpr uint32_t MACWORD_HEADER_SIZE = 256;
inline constexpr size_t MACWORD_FURTHER_TABLES = 11;  // version 5, from offset 188
inline constexpr uint32_t WINWORD_IO_BUFFER = 2048;
inline constexpr uint32_t WINWORD_FIB_SIZE = 384;
inline constexpr uint16_t WINWORD_V1 = 0xA59B, WINWORD_V2 = 0xA5DB;
inline constexpr size_t WINWORD_MAX_FONTS = 200;

// The text streams, in the order of their character counts.
enum WinWordStream : int { STREAM_MAIN, STREAM_FOOTNOTES, STREAM_HEADERS, STREAM_ANNOTATIONS, STREAM_COUNT };

struct WinWordTable {
  uint32_t offset = 0;
  uint16_t length = 0;
};

// What the file information block and its tables say.
struct WinWordFile {
  int version = 0;  // 1 or 2; Macintosh 3, 4 or 5
  uint16_t flags = 0, language = 0;
  uint32_t textStart = 0, fileSize = 0;
  uint32_t counts[5] = {};  // main, footnotes, headers, macros, annotations
  WinWordTable tables[24], further[5];
  bool fastSaved() const { return (flags & 4) != 0; }
};

// Table numbers used.
inline constexpr int TABLE_STYLES = 1, TABLE_NOTE_REFERENCES = 2, TABLE_NOTE_TEXTS = 3, TABLE_ANNOTATION_REFERENCES = 4,
                     TABLE_ANNOTATION_TEXTS = 5, TABLE_SECTIONS = 6, TABLE_HEADERS = 11,
                     TABLE_CHARACTER_BINS = 12, TABLE_PARAGRAPH_BINS = 13,
                     TABLE_FONTS = 15;

// Where a stream's characters came from in the file: each stretch of
// characters from cp on is the file's text from fc on.
struct WinWordSegment {
  uint32_t cp, fc, length;
  uint16_t prm = 0;  // the piece's modifiers: a group by number (bit 0 set), or one in place
};
// A change of character or paragraph properties at a stream position: the
// property's bytes after their length (none: the defaults).
struct WinWordChange {
  uint32_t cp = 0;
  std::vector<uint8_t> bytes;
};

// A bin table: the file position from which each property page's runs
// apply, and the page's number.
struct WinWordBins {
  std::vector<uint32_t> positions;  // where each page's runs begin
  std::vector<uint16_t> pages;
  std::vector<bool> good;  // the page lies in the file and its runs fit it
};
inline constexpr int FURTHER_PROPERTIES = 1, FURTHER_STRINGS = 2, FURTHER_COMPLEX = 3;

// The footnotes: where each is referred to in the main text, whether its
// reference carries the flag, and where its text starts in the footnote
// stream (one more position: the end of the last).
struct WinWordNotes {
  std::vector<uint32_t> references;
  std::vector<uint8_t> flags;
  std::vector<uint32_t> texts;
};

// A section: where it starts in the main text and its modifiers.
struct WinWordSection {
  uint32_t cp;
  std::vector<uint8_t> modifiers;
};

struct WinWordPage {
  uint16_t height = 15840, width = 12240, top = 1440, left = 1800, bottom = 1440, right = 1800, tabWidth = 720;
  uint8_t flags0 = 0, flags1 = 0;
  uint16_t value = 0;
  uint32_t created = 0, revised = 0, printed = 0;  // packed date-times; 0 unset
};

// Reads the information block, the tables and the streams of a document;
// 0, 2, 8, 9 or 15.
class WinWordDocument {
 public:
  WinWordDocument(Engine& eng, bool macintosh) : mac(macintosh), eng_(eng) {}
  int read(int handle);

  const bool mac;  // a Word for the Macintosh file: big-endian, its own header
  int handle = -1; // the document, open while the text is converted
  WinWordFile file;
  WinWordPage page;
  std::vector<std::string> fonts;
  std::vector<std::string> strings;  // the associated strings (title, author...)
  WinWordNotes notes, annotations;  // annotations: no flags
  std::vector<WinWordSection> sections;
  std::vector<uint32_t> headers;     // where each head or foot starts in its stream, and where the last ends
  WordStyleSheet styles;
  WinWordBins characterBins, paragraphBins;
  std::array<int, STREAM_COUNT> streams{-1, -1, -1, -1};  // virtual buffers
  std::array<uint32_t, STREAM_COUNT> lengths{};           // characters in each
  std::vector<std::vector<uint8_t>> pieceGroups;           // the complex part's modifier groups
  // The modifiers of the piece that holds a stream position (none: empty).
  std::vector<uint8_t> pieceModifiers(int stream, uint32_t cp) const;
  const std::vector<WinWordSegment>& segments(int stream) const { return segments_[stream]; }
  // Property page `entry` of a bin table, or false when it lies outside the
  // file or its runs do not fit it.
  bool readPage(const WinWordBins& bins, size_t entry, std::vector<uint8_t>& page) const;
  size_t pageSize() const { return mac && file.version == 3 ? 128 : 512; }
  uint32_t dword(const std::vector<uint8_t>& b, size_t at) const;

 private:
  int readWindowsHeader(int handle);
  int readMacHeader(int handle);
  uint16_t word(const uint8_t* b, size_t at) const;
  uint32_t dword(const uint8_t* b, size_t at) const;
  uint16_t word(const std::vector<uint8_t>& b, size_t at) const;
  int readTable(int handle, const WinWordTable& t, std::vector<uint8_t>& into);
  int readFonts(const std::vector<uint8_t>& t);
  void readStrings(const std::vector<uint8_t>& t);
  void readProperties(const std::vector<uint8_t>& t);
  int readNotes(int handle);
  int readAnnotations(int handle);
  int readSections(int handle);
  int readBins(int handle, const WinWordTable& table, WinWordBins& into);
  std::vector<uint32_t> positions(const std::vector<uint8_t>& t, size_t entryBytes, std::vector<uint8_t>* entries) const;
  int copyText(int handle, uint32_t offset, uint32_t count, int stream, uint16_t prm = 0);
  int readPlainStreams(int handle);
  int readPieces(int handle, const std::vector<uint8_t>& complex);

  Engine& eng_;
  std::array<std::vector<WinWordSegment>, STREAM_COUNT> segments_;
};

// A stream's character or paragraph runs in text order, a property page
// read when the text reaches it: the page that covers a file position is
// the last one whose position is not above it. Text outside every run has
// the defaults.
class WinWordRuns {
 public:
  WinWordRuns(const WinWordDocument& doc, int stream, bool paragraph)
      : doc_(&doc), stream_(stream), paragraph_(paragraph) {}
  // The next change, or nullptr after the last.
  const WinWordChange* peek() { return ready() ? &queue_[head_] : nullptr; }
  void pop() {
    if (ready()) ++head_;
  }

 private:
  bool ready();
  bool nextRun(uint32_t& from, uint32_t& to, size_t& offset);
  void push(uint32_t fc, size_t offset);

  const WinWordDocument* doc_;
  int stream_;
  bool paragraph_;
  size_t segment_ = 0;
  bool inSegment_ = false;
  uint32_t covered_ = 0;  // the segment's file text up to here has its changes
  size_t first_ = 0;                        // the page that covers the segment's start
  size_t entry_ = 0, run_ = 0, runs_ = 0;  // the next page, the next run of the one loaded
  size_t loaded_ = SIZE_MAX;               // the page in page_
  std::vector<uint8_t> page_;
  // Text outside runs, then a run; their bytes keep their room.
  std::array<WinWordChange, 2> queue_;
  size_t head_ = 0, queued_ = 0;
};

}  // namespace vxr::conv::ms
