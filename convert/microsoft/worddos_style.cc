// The style sheet a Word for DOS document names: found beside the
// document when its own path does not lead to it, read as a regular file
// only and within its size, its styles defined once and used by code.
#include <algorithm>

#include "convert/engine/idf_write.h"
#include "convert/engine/role_crosswalk.h"
#include "convert/microsoft/worddos_reader.h"

namespace vxr::conv::ms {

namespace {

// Loads the style sheet and writes its styles out. readStyleSheet goes through the sheet twice:
// the 32-byte entries give codes and names, then the property pages are matched to those entries
// by position and fill the property of each style found. writeStyleDefinitions relies on that and
// writes codes 0 to 103, character styles below 30 and paragraph styles from there on. While the
// text is read, styled swaps a run for its style's property, and useStyle writes where the use of
// a style starts and ends.
constexpr uint32_t PAGE = WORDDOS_PAGE;
constexpr uint32_t ENTRY_SIZE = 32, NAME_BYTES = 28;
// The count byte lies at 127, behind a 4-byte position and the entries of 6 bytes, so a page holds
// at most (127 - 4) / 6 = 20.
constexpr int PAGE_ENTRY_COUNT = 127, PAGE_MAX_ENTRIES = (PAGE_ENTRY_COUNT - 4) / 6;
constexpr uint32_t MAX_SHEET = 1u << 20;  // far above any real sheet
constexpr int LAST_DEFINED = 103;         // codes 104-127 may be used, never defined

std::string afterLastSeparator(const std::string& name) {
  const size_t cut = name.find_last_of("\\:");
  return cut == std::string::npos ? name : name.substr(cut + 1);
}

std::string directoryOf(const std::string& path) {
  const size_t cut = path.find_last_of("\\/:");
  return cut == std::string::npos ? std::string() : path.substr(0, cut + 1);
}

}  // namespace

// A regular file only: a device (CON waits for input) or a FIFO is no
// style sheet.
int WordDosReader::openStyleSheet(const std::string& document) {
  const std::string& name = header.styleSheet;
  const std::string base = afterLastSeparator(name);
  // Tried in this order: the name as stored, its last part beside the document, then that part
  // alone. A file that exists but does not open is passed over for the next.
  for (const std::string& path : {name, directoryOf(document) + base, base}) {
    if (path.empty() || eng.files.fileExists(path.c_str()) != 0) continue;
    const int handle = eng.files.openFile(path.c_str(), OPEN_READ);
    if (handle >= 0) {
      sheetSize = eng.files.getFileSize(path.c_str());
      return handle;
    }
  }
  return -1;
}

void WordDosReader::readStyleSheet(const std::string& document) {
  if (header.styleSheet.empty()) return;
  const int file = openStyleSheet(document);
  if (file < 0) return;
  std::vector<uint8_t> sheet(std::min(sheetSize, MAX_SHEET));
  const int32_t got = eng.files.readFile(file, sheet.data(), static_cast<uint32_t>(sheet.size()));
  eng.files.closeFile(file);
  // A failed read leaves the buffer empty, and the size test below then returns before the header
  // words are read.
  sheet.resize(got > 0 ? static_cast<size_t>(got) : 0);
  if (sheet.size() < PAGE) return;
  const size_t pages = sheet.size() / PAGE;

  // The ends are cut to the whole pages read, so the loops below stay inside the buffer.
  // charPagesEnd is just compared with page numbers and needs no cut.
  const uint32_t entryEnd = std::min<uint32_t>(loadWord(&sheet[14], 0), static_cast<uint32_t>(pages * PAGE));
  const uint32_t charPagesEnd = loadWord(&sheet[18], 0);
  const uint32_t propertyEnd = std::min<uint32_t>(loadWord(&sheet[20], 0), static_cast<uint32_t>(pages));
  // Entry k lies at 128 + 32k, four to a page.
  std::array<int, 128> codeAt{};  // entry index + 1 of each code, 0 none
  std::vector<int> entryCode;
  for (uint32_t at = PAGE; at + ENTRY_SIZE <= entryEnd; at += ENTRY_SIZE) {
    const uint8_t* e = &sheet[at];
    // Seven bits keep the code within the 128 styles. A code that comes twice takes the later
    // name.
    const int code = e[0] & 0x7F;
    std::string styleName(reinterpret_cast<const char*>(e + 3), NAME_BYTES);
    while (!styleName.empty() && (styleName.back() == ' ' || styleName.back() == '\0' || styleName.back() == '\n'))
      styleName.pop_back();
    if (styleName.find('\0') != std::string::npos) styleName.resize(styleName.find('\0'));
    if (styleName.empty()) styleName = std::string(reinterpret_cast<const char*>(e + 1), 2);
    styles[code].name = styleName;
    styles[code].known = true;
    entryCode.push_back(code);
    codeAt[code] = static_cast<int>(entryCode.size());
  }
  // Rounds up to the first page after the entries: five of them end at 288, so property pages
  // start at 3.
  const uint32_t entryPages = (entryEnd + PAGE - 1) / PAGE;
  // Property pages: a run that starts at an entry's position holds that
  // entry's property; character pages serve codes 0-29 only.
  for (uint32_t pg = std::max<uint32_t>(entryPages, 1); pg < propertyEnd; ++pg) {
    const uint8_t* p = &sheet[pg * PAGE];
    const bool characterPage = pg < charPagesEnd;
    uint32_t start = loadLong(p, 0);
    const int count = std::min<int>(p[PAGE_ENTRY_COUNT], PAGE_MAX_ENTRIES);
    for (int i = 0; i < count; ++i) {
      const uint8_t* e = p + 4 + 6 * i;
      const uint32_t end = loadLong(e, 0);
      const uint16_t offset = loadWord(e + 4, 0);
      // A start of 192 gives (192 - 128) / 32 = entry 2; one that falls between entries becomes ~0
      // and fails the test below.
      const uint32_t index = start >= PAGE && (start - PAGE) % ENTRY_SIZE == 0 ? (start - PAGE) / ENTRY_SIZE : ~0u;
      // Runs follow one another, so start has to move on before the tests can skip this entry;
      // otherwise the next run would begin at the wrong place.
      start = end;
      if (index >= entryCode.size() || offset == 0xFFFF || 4u + offset >= PAGE_ENTRY_COUNT) continue;
      const int code = entryCode[index];
      if (characterPage != (code < 30)) continue;
      const uint32_t at = 4u + offset;
      DosProperty& property = styles[code].property;
      property.isDefault = false;
      // Cut so that the copy ends before the count byte: at 120 a length of 10 becomes 127 - 120 -
      // 1 = 6.
      property.length = static_cast<uint8_t>(std::min<uint32_t>(p[at], PAGE_ENTRY_COUNT - at - 1));
      std::copy(p + at + 1, p + at + 1 + property.length, property.bytes.begin());
    }
  }
}

void WordDosReader::writeStyleName(const DosStyle& style, int code) {
  Streams& io = eng.io;
  for (char c : style.name) {
    const auto b = static_cast<uint8_t>(c);
    if (b >= 0x80) {
      beginCode(io, roleCode("extended-character"));
      writeHexByteParam(io, b);
      endCode(io);
    } else {
      io.putByte(b < 0x20 ? ' ' : b);
    }
  }
  io.putByte(IDF_US);
  writeDecimalParam(io, static_cast<uint16_t>(code));
}

void WordDosReader::writeStyleDefinitions() {
  Streams& io = eng.io;
  for (int code = 0; code <= LAST_DEFINED; ++code) {
    const DosStyle& style = styles[code];
    if (!style.known || style.name.empty()) continue;
    const DosProperty& p = style.property;
    beginCode(io, roleCode("style-definition"));
    writeStyleName(style, code);
    if (code < 30) {
      const uint16_t a = characterAttributes(p);
      for (const auto& row : attributeRows())
        if (a & row.bit) writeCode(io, row.start);
      // Size 0 becomes 4, which also keeps 240 / size from dividing by zero; the fallback of 24
      // gives 10 there.
      uint8_t size = p.at(2, 24);
      if (size == 0) size = 4;
      const uint8_t font = static_cast<uint8_t>(p.at(1) >> 2);
      beginCode(io, roleCode("font-change"));
      writeDecimalParam(io, 10);
      writeDecimalParam(io, 0);
      writeDecimalParam(io, static_cast<uint16_t>(240 / size));
      writeDecimalParam(io, font);
      writeDecimalParam(io, static_cast<uint16_t>(size * 10));
      writeTextParam(io, fontName(font));
      endCode(io);
      writeCode(io, roleCode("style-separator"));
      for (const auto& row : attributeRows())
        if (a & row.bit) writeCode(io, row.end);
    } else {
      // Spacing falls back to 0 here, not to 240 as in applyParagraph, so that a style that says
      // nothing differs from one that asks for 240.
      const uint16_t before = p.word(12, 0), after = p.word(14, 0), spacing = p.word(10, 0), right = p.word(4, 0);
      if (before != 0) writeSpaceCode(roleCode("space-before"), before);
      const int align = p.at(1) & 3;
      if (align == 1 || align == 2) {
        writeCode(io, align == 1 ? Code::CENTER_MARKER : Code::FLUSH_RIGHT_MARKER);
        beginCode(io, align == 1 ? roleCode("centre-start") : roleCode("flush-right-start"));
        writeDecimalParam(io, align == 1 ? 0 : 10);
        writeDecimalParam(io, 10);
        writeDecimalParam(io, 35);
        endCode(io);
      } else if (align == 3) {
        writeCode(io, roleCode("justify-start"));
      }
      if (p.at(1) & 4) writeCode(io, roleCode("keep-marker"));
      if (right != 0) {
        beginCode(io, roleCode("right indent"));
        writeDecimalParam(io, static_cast<uint16_t>((right + 120) / 240));
        writeDecimalParam(io, right);
        endCode(io);
      }
      if (spacing != 240 && spacing >= 60) {
        beginCode(io, roleCode("line-spacing"));
        writeDecimalParam(io, 2);
        writeDecimalParam(io, static_cast<uint16_t>((spacing + 60) / 120));
        writeDecimalParam(io, spacing);
        endCode(io);
      }
      if (after != 0) writeSpaceCode(roleCode("space-after"), after);
      writeCode(io, roleCode("style-separator"));
      // After the separator a stated spacing goes back to 2 half-lines, 240 twips.
      if (spacing != 0) {
        beginCode(io, roleCode("line-spacing"));
        writeDecimalParam(io, 0);
        writeDecimalParam(io, 2);
        writeDecimalParam(io, 240);
        endCode(io);
      }
    }
    io.putByte(IDF_US);
    endCode(io);
  }
}

// Writes the exact twips and then the rounded lines: 360 gives (360 + 120) / 240 = 2.
void WordDosReader::writeSpaceCode(Code code, uint16_t twips) {
  Streams& io = eng.io;
  beginCode(io, code);
  writeDecimalParam(io, twips);
  writeDecimalParam(io, static_cast<uint16_t>((twips + 120) / 240));
  endCode(io);
}

// A styled run of length 1 takes its style's property; the use of the
// style is framed by its start and end codes.
const DosProperty& WordDosReader::styled(const DosProperty& p, int& code) {
  code = -1;
  if (p.isDefault || !(p.at(0) & 1) || p.length != 1) return p;
  // Bit 0 marks a style and the other seven give its code, 0 to 127: 0x3D names style 30. An
  // unknown style leaves the run as it is, with code at -1.
  const int c = p.at(0) >> 1;
  if (!styles[c].known) return p;
  code = c;
  return styles[c].property;
}

// Closes the style in use before it opens the new one; -1 just closes. inUse is a reference, so
// character and paragraph styles are followed apart by the same code.
void WordDosReader::useStyle(int& inUse, int code) {
  if (inUse == code) return;
  Streams& io = eng.io;
  if (inUse >= 0) {
    beginCode(io, roleCode("style-use-end"));
    writeStyleName(styles[inUse], inUse);
    endCode(io);
  }
  if (code >= 0) {
    beginCode(io, roleCode("style-use-start"));
    writeStyleName(styles[code], code);
    endCode(io);
  }
  inUse = code;
}

}  // namespace vxr::conv::ms
