// Word for Windows documents built byte by byte: the 384-byte information
// block, the text, the font names, and for a fast-saved twin the piece
// table that gathers the same text from pieces out of order.
#pragma once
#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace vxr::conv::ms::test {

struct WinWordSpec {
  int version = 2;
  std::string text = {};                // the main text
  std::string headers = {};             // the header text after it
  std::vector<std::string> fonts = {};  // names in the font table
  bool fastSaved = false;          // the text through a piece table, its pieces stored last first
  size_t pieces = 2;               // fast-saved: how many (at most 5000: the table's length is 16 bits)
  std::string pieceModifiers = {}; // fast-saved: a group of modifiers for the last piece
  // Footnotes: the main-text position of each reference (where the text
  // holds its 02h mark) and the note's text; the footnote stream holds
  // each as 02h, the text and 0Dh.
  std::vector<std::pair<uint32_t, std::string>> footnotes = {};
  // Annotations likewise (05h marks them); their stream follows the headers
  // (there are no macros), each text 05h, the text and 0Dh.
  std::vector<std::pair<uint32_t, std::string>> annotations = {};
  std::vector<std::string> strings = {};  // the associated strings, from string 0
  uint32_t created = 0;                   // version 2: the packed creation date
  // Character runs of the main text (plain files): from, to (characters)
  // and the flags byte (bit 0 bold, bit 1 italic), in one property page.
  std::vector<std::tuple<uint32_t, uint32_t, uint8_t>> runs = {};
  // Or character runs with whole property bytes (after the length byte).
  std::vector<std::tuple<uint32_t, uint32_t, std::string>> charRuns = {};
  // Paragraph runs: from, to and the property bytes after the length byte
  // (the style number, 6 bytes, the modifiers; padded to whole words).
  std::vector<std::tuple<uint32_t, uint32_t, std::string>> paraRuns = {};
  std::string styleSheet = {};  // table 1 as it stands (buildStyleSheet)
  // Sections: where each starts and its modifiers.
  std::vector<std::pair<uint32_t, std::string>> sections = {};
  // Heads and feet, in the header stream after `headers`, one a table entry.
  std::vector<std::string> heads = {};
  // Bytes after the text of a plain file (a picture), at 384 + all the streams.
  std::string tail = {};
};

// One style of a style sheet; a missing part is written as FFh.
struct StyleEntry {
  std::optional<std::string> name, characters, paragraph;
  uint8_t base = 0;
};

inline std::string buildStyleSheet(uint16_t builtIn, const std::vector<StyleEntry>& styles) {
  std::string t;
  t.push_back(static_cast<char>(builtIn & 0xFF));
  t.push_back(static_cast<char>(builtIn >> 8));
  for (int block = 0; block < 3; ++block) {
    std::string b(2, '\0');
    for (const StyleEntry& e : styles) {
      const std::optional<std::string>& part = block == 0 ? e.name : block == 1 ? e.characters : e.paragraph;
      if (!part) {
        b.push_back('\xFF');
        continue;
      }
      b.push_back(static_cast<char>(part->size()));
      b += *part;
    }
    b[0] = static_cast<char>(b.size() & 0xFF);
    b[1] = static_cast<char>(b.size() >> 8);
    t += b;
  }
  t.push_back(static_cast<char>(styles.size()));
  t.push_back(0);
  for (const StyleEntry& e : styles) {
    t.push_back(0);
    t.push_back(static_cast<char>(e.base));
  }
  return t;
}

inline void putWordAt(std::string& b, size_t at, uint16_t v) {
  b[at] = static_cast<char>(v & 0xFF);
  b[at + 1] = static_cast<char>(v >> 8);
}
inline void putLongAt(std::string& b, size_t at, uint32_t v) {
  putWordAt(b, at, static_cast<uint16_t>(v));
  putWordAt(b, at + 2, static_cast<uint16_t>(v >> 16));
}
inline void appendWord(std::string& b, uint16_t v) {
  b.push_back(static_cast<char>(v & 0xFF));
  b.push_back(static_cast<char>(v >> 8));
}
inline void appendLong(std::string& b, uint32_t v) {
  appendWord(b, static_cast<uint16_t>(v));
  appendWord(b, static_cast<uint16_t>(v >> 16));
}
// Each section's modifiers behind a count byte, as both machines keep them;
// the offsets of the blocks, for the section table.
inline std::vector<uint32_t> appendSectionModifiers(std::string& b,
                                                    const std::vector<std::pair<uint32_t, std::string>>& sections) {
  std::vector<uint32_t> offsets;
  for (const auto& [cp, modifiers] : sections) {
    offsets.push_back(static_cast<uint32_t>(b.size()));
    b.push_back(static_cast<char>(modifiers.size()));
    b += modifiers;
  }
  return offsets;
}

inline std::string buildWinWord(const WinWordSpec& s) {
  std::string b(384, '\0');
  putWordAt(b, 0, s.version == 1 ? 0xA59B : 0xA5DB);
  // The format numbers a real save writes (antiword looks at them).
  putWordAt(b, 2, s.version == 1 ? 0x21 : 0x2D);
  putWordAt(b, 12, s.version == 1 ? 0x21 : 0x2D);
  putWordAt(b, 6, 0x0409);
  putWordAt(b, 10, s.fastSaved ? 4 : 0);
  putLongAt(b, 24, 384);
  std::string notes;
  std::vector<uint32_t> noteStarts;
  for (const auto& [at, text] : s.footnotes) {
    noteStarts.push_back(static_cast<uint32_t>(notes.size()));
    notes += "\x02" + text + "\r";
  }
  noteStarts.push_back(static_cast<uint32_t>(notes.size()));
  putLongAt(b, 52, static_cast<uint32_t>(s.text.size()));
  putLongAt(b, 56, static_cast<uint32_t>(notes.size()));
  std::string headers = s.headers;
  std::vector<uint32_t> headStarts;
  for (const std::string& h : s.heads) {
    headStarts.push_back(static_cast<uint32_t>(headers.size()));
    headers += h;
  }
  headStarts.push_back(static_cast<uint32_t>(headers.size()));
  putLongAt(b, 60, static_cast<uint32_t>(headers.size()));
  std::string remarks;
  std::vector<uint32_t> remarkStarts;
  for (const auto& [at, text] : s.annotations) {
    remarkStarts.push_back(static_cast<uint32_t>(remarks.size()));
    remarks += "\x05" + text + "\r";
  }
  remarkStarts.push_back(static_cast<uint32_t>(remarks.size()));
  putLongAt(b, 68, static_cast<uint32_t>(remarks.size()));
  const std::string all = s.text + notes + headers + remarks;
  if (!s.fastSaved) {
    b += all + s.tail;
  } else {
    // Piece i holds the characters from i x size / n on; the last is stored first.
    const size_t n = s.pieces;
    const auto from = [&](size_t i) { return static_cast<uint32_t>(all.size() * i / n); };
    for (size_t i = n; i-- > 0;) b += all.substr(from(i), from(i + 1) - from(i));
    std::string complex;
    complex.push_back(1);  // a property record: group 0
    const std::string group = s.pieceModifiers.empty() ? std::string(2, '\0') : s.pieceModifiers;
    appendWord(complex, static_cast<uint16_t>(group.size()));
    complex += group;
    complex.push_back(2);
    appendLong(complex, static_cast<uint32_t>(4 + 12 * n));
    for (size_t i = 0; i <= n; ++i) appendLong(complex, from(i));
    for (size_t i = 0; i < n; ++i) {
      appendWord(complex, 0);
      appendLong(complex, static_cast<uint32_t>(384 + all.size() - from(i + 1)));
      appendWord(complex, i + 1 == n && !s.pieceModifiers.empty() ? 1 : 0);
    }
    putLongAt(b, s.version == 1 ? 256 + 18 : 268 + 18, static_cast<uint32_t>(b.size()));
    putWordAt(b, s.version == 1 ? 256 + 22 : 268 + 22, static_cast<uint16_t>(complex.size()));
    b += complex;
  }
  if (!s.fonts.empty()) {
    std::string table(2, '\0');
    for (const std::string& f : s.fonts) {
      table.push_back(static_cast<char>(f.size() + (s.version == 1 ? 2 : 3)));
      table.push_back(0);  // the family
      if (s.version != 1) table.push_back(0);  // the character set
      table += f;
      table.push_back(0);
    }
    putWordAt(table, 0, static_cast<uint16_t>(table.size()));
    putLongAt(b, 88 + 6 * 15, static_cast<uint32_t>(b.size()));
    putWordAt(b, 92 + 6 * 15, static_cast<uint16_t>(table.size()));
    b += table;
  }
  // The property pages of runs and their bin table (12 characters, 13
  // paragraphs): each page takes the runs that fit it, runs with the same
  // bytes sharing them.
  const auto addPage = [&](const std::vector<std::tuple<uint32_t, uint32_t, std::string>>& runs, int table,
                           bool paragraph) {
    std::string positions, numbers;
    for (size_t first = 0; first < runs.size();) {
      b.resize((b.size() + 511) / 512 * 512, '\0');
      appendLong(positions, 384 + std::get<0>(runs[first]));
      appendWord(numbers, static_cast<uint16_t>(b.size() / 512));
      std::string page(512, '\0');
      std::vector<std::pair<std::string, size_t>> placed;  // bytes on the page and where
      std::vector<size_t> offsets;
      size_t property = 511;
      for (size_t i = first; i < runs.size() && offsets.size() < 255; ++i) {
        std::string bytes = std::get<2>(runs[i]);
        if (paragraph && bytes.size() % 2 != 0) bytes.push_back(0);
        auto known = std::find_if(placed.begin(), placed.end(), [&](const auto& p) { return p.first == bytes; });
        const size_t at = known != placed.end() ? known->second : (property - bytes.size() - 1) & ~size_t{1};
        const size_t front = 4 * (offsets.size() + 2) + offsets.size() + 1;
        if (front > std::min(at, property)) break;
        if (known == placed.end()) {
          page[at] = static_cast<char>(paragraph ? bytes.size() / 2 : bytes.size());
          page.replace(at + 1, bytes.size(), bytes);
          placed.emplace_back(bytes, at);
          property = at;
        }
        offsets.push_back(at);
      }
      const size_t count = offsets.size();
      for (size_t k = 0; k < count; ++k) {
        putLongAt(page, 4 * k, 384 + std::get<0>(runs[first + k]));
        page[4 * (count + 1) + k] = static_cast<char>(offsets[k] / 2);
      }
      putLongAt(page, 4 * count, 384 + std::get<1>(runs[first + count - 1]));
      page[511] = static_cast<char>(count);
      b += page;
      first += count;
    }
    appendLong(positions, 384 + std::get<1>(runs.back()));
    putLongAt(b, 88 + 6 * static_cast<size_t>(table), static_cast<uint32_t>(b.size()));
    putWordAt(b, 92 + 6 * static_cast<size_t>(table), static_cast<uint16_t>(positions.size() + numbers.size()));
    b += positions + numbers;
  };
  std::vector<std::tuple<uint32_t, uint32_t, std::string>> charRuns = s.charRuns;
  for (const auto& [from, to, flags] : s.runs) charRuns.emplace_back(from, to, std::string(1, static_cast<char>(flags)));
  if (!charRuns.empty()) addPage(charRuns, 12, false);
  if (!s.paraRuns.empty()) addPage(s.paraRuns, 13, true);
  if (!s.styleSheet.empty()) {
    putLongAt(b, 88 + 6, static_cast<uint32_t>(b.size()));
    putWordAt(b, 92 + 6, static_cast<uint16_t>(s.styleSheet.size()));
    b += s.styleSheet;
  }
  if (!s.sections.empty()) {
    const std::vector<uint32_t> offsets = appendSectionModifiers(b, s.sections);
    std::string table;
    for (const auto& [cp, modifiers] : s.sections) appendLong(table, cp);
    appendLong(table, static_cast<uint32_t>(s.text.size()));
    for (uint32_t offset : offsets) {
      appendWord(table, 0);
      appendLong(table, offset);
    }
    putLongAt(b, 88 + 6 * 6, static_cast<uint32_t>(b.size()));
    putWordAt(b, 92 + 6 * 6, static_cast<uint16_t>(table.size()));
    b += table;
  }
  if (!s.heads.empty()) {
    std::string table;
    for (uint32_t at : headStarts) appendLong(table, at);
    putLongAt(b, 88 + 6 * 11, static_cast<uint32_t>(b.size()));
    putWordAt(b, 92 + 6 * 11, static_cast<uint16_t>(table.size()));
    b += table;
  }
  if (!s.strings.empty()) {
    std::string table(2, '\0');
    for (const std::string& str : s.strings) table += static_cast<char>(str.size()) + str;
    putWordAt(table, 0, static_cast<uint16_t>(table.size()));
    const size_t further = s.version == 1 ? 256 : 268;
    putLongAt(b, further + 12, static_cast<uint32_t>(b.size()));
    putWordAt(b, further + 16, static_cast<uint16_t>(table.size()));
    b += table;
  }
  if (s.created != 0 && s.version == 2) {
    std::string properties(52, '\0');
    putWordAt(properties, 10, 720);
    putLongAt(properties, 20, s.created);
    putLongAt(b, 268 + 6, static_cast<uint32_t>(b.size()));
    putWordAt(b, 268 + 10, static_cast<uint16_t>(properties.size()));
    b += properties;
  }
  if (!s.footnotes.empty()) {
    std::string references, texts;
    for (const auto& [at, text] : s.footnotes) appendLong(references, at);
    appendLong(references, static_cast<uint32_t>(s.text.size()));
    for (size_t i = 0; i < s.footnotes.size(); ++i) appendWord(references, 1);
    for (uint32_t at : noteStarts) appendLong(texts, at);
    putLongAt(b, 88 + 6 * 2, static_cast<uint32_t>(b.size()));
    putWordAt(b, 92 + 6 * 2, static_cast<uint16_t>(references.size()));
    b += references;
    putLongAt(b, 88 + 6 * 3, static_cast<uint32_t>(b.size()));
    putWordAt(b, 92 + 6 * 3, static_cast<uint16_t>(texts.size()));
    b += texts;
  }
  if (!s.annotations.empty()) {
    std::string references, texts;
    for (const auto& [at, text] : s.annotations) appendLong(references, at);
    appendLong(references, static_cast<uint32_t>(s.text.size()));
    references += std::string(30 * s.annotations.size(), '\0');  // the entries, not read
    for (uint32_t at : remarkStarts) appendLong(texts, at);
    putLongAt(b, 88 + 6 * 4, static_cast<uint32_t>(b.size()));
    putWordAt(b, 92 + 6 * 4, static_cast<uint16_t>(references.size()));
    b += references;
    putLongAt(b, 88 + 6 * 5, static_cast<uint32_t>(b.size()));
    putWordAt(b, 92 + 6 * 5, static_cast<uint16_t>(texts.size()));
    b += texts;
  }
  putLongAt(b, 32, static_cast<uint32_t>(b.size()));
  return b;
}

// A Word for the Macintosh 4.0 document saved in full (5.0 when the value
// at 188 is set): the 256-byte big-endian header and the text; each range
// ends one before its count.
struct MacWordSpec {
  std::string text = {};
  bool version5 = false;
  std::vector<std::tuple<uint32_t, uint32_t, uint8_t>> flagRuns = {};  // from, to, the flags byte
  std::vector<std::tuple<uint32_t, uint32_t, std::string>> byteRuns = {};  // or whole property bytes
  // Put after the streams (a picture): at 256 + text size + 1 when there
  // are no heads.
  std::string tail = {};
  // The header stream's entries (the head, the foot...), then the entry of
  // its closing mark, as a save writes them.
  std::vector<std::string> heads = {};
  std::vector<std::pair<uint32_t, std::string>> sections = {};  // where each starts, its modifiers
  std::vector<std::pair<uint32_t, uint16_t>> furtherTables = {};  // version 5: the tables at 188 on
};

inline std::string buildMacWord(const MacWordSpec& s) {
  std::vector<std::tuple<uint32_t, uint32_t, std::string>> runs = s.byteRuns;
  for (const auto& [from, to, flags] : s.flagRuns) runs.emplace_back(from, to, std::string(1, static_cast<char>(flags)));
  std::string b(256, '\0');
  const auto put16 = [&](size_t at, uint16_t v) {
    b[at] = static_cast<char>(v >> 8);
    b[at + 1] = static_cast<char>(v & 0xFF);
  };
  const auto put32 = [&](size_t at, uint32_t v) {
    put16(at, static_cast<uint16_t>(v >> 16));
    put16(at + 2, static_cast<uint16_t>(v));
  };
  const auto append32 = [](std::string& to, uint32_t v) {
    for (int i = 0; i < 4; ++i) to.push_back(static_cast<char>(v >> (24 - 8 * i)));
  };
  put16(0, 0xFE37);
  put32(20, 256);
  put32(36, static_cast<uint32_t>(s.text.size() + 1));
  if (s.version5) put32(188, 1);
  for (size_t k = 0; k < s.furtherTables.size(); ++k) {
    put32(188 + 6 * k, s.furtherTables[k].first);
    put16(192 + 6 * k, s.furtherTables[k].second);
  }
  put16(2, s.version5 ? 0x23 : 0x1C);  // the format numbers of the saving programs
  std::string headers;
  std::string headTable;
  for (const std::string& h : s.heads) {
    append32(headTable, static_cast<uint32_t>(headers.size()));
    headers += h;
  }
  if (!s.heads.empty()) {
    headers += "\r";
    append32(headTable, static_cast<uint32_t>(headers.size() - 1));
    append32(headTable, static_cast<uint32_t>(headers.size()));
    put32(44, static_cast<uint32_t>(headers.size()));
  }
  put32(24, static_cast<uint32_t>(256 + s.text.size() + 1 + headers.size()));
  b += s.text + "\r" + headers + s.tail;
  if (!runs.empty()) {  // one 512-byte page of runs; the flags' bits from the highest down
    b.resize((b.size() + 511) / 512 * 512, '\0');
    const uint32_t pageNumber = static_cast<uint32_t>(b.size() / 512);
    std::string page(512, '\0');
    const auto page32 = [&](size_t at, uint32_t v) {
      for (int i = 0; i < 4; ++i) page[at + static_cast<size_t>(i)] = static_cast<char>(v >> (24 - 8 * i));
    };
    for (size_t i = 0; i < runs.size(); ++i) page32(4 * i, 256 + std::get<0>(runs[i]));
    page32(4 * runs.size(), 256 + std::get<1>(runs.back()));
    size_t property = 511;
    for (size_t i = 0; i < runs.size(); ++i) {
      const std::string& bytes = std::get<2>(runs[i]);
      property = (property - bytes.size() - 1) & ~size_t{1};
      page[property] = static_cast<char>(bytes.size());
      page.replace(property + 1, bytes.size(), bytes);
      page[4 * (runs.size() + 1) + i] = static_cast<char>(property / 2);
    }
    page[511] = static_cast<char>(runs.size());
    b += page;
    put32(118, static_cast<uint32_t>(b.size()));
    put16(122, 10);
    b += std::string(10, '\0');
    put32(b.size() - 10, 256 + std::get<0>(runs.front()));
    put32(b.size() - 6, 256 + std::get<1>(runs.back()));
    put16(b.size() - 2, static_cast<uint16_t>(pageNumber));
  }
  if (!s.sections.empty()) {  // 6-byte entries: a word, then the modifiers' offset
    const std::vector<uint32_t> offsets = appendSectionModifiers(b, s.sections);
    std::string table;
    for (const auto& [cp, modifiers] : s.sections) append32(table, cp);
    append32(table, static_cast<uint32_t>(s.text.size() + 1));
    for (uint32_t offset : offsets) {
      table += std::string(2, '\0');
      append32(table, offset);
    }
    put32(88, static_cast<uint32_t>(b.size()));
    put16(92, static_cast<uint16_t>(table.size()));
    b += table;
  }
  if (!s.heads.empty()) {
    put32(112, static_cast<uint32_t>(b.size()));
    put16(116, static_cast<uint16_t>(headTable.size()));
    b += headTable;
  }
  put32(28, static_cast<uint32_t>(b.size()));
  return b;
}

inline std::string buildMacWord(const std::string& text, bool version5 = false,
                                const std::vector<std::tuple<uint32_t, uint32_t, uint8_t>>& flagRuns = {},
                                const std::vector<std::tuple<uint32_t, uint32_t, std::string>>& byteRuns = {},
                                const std::string& tail = {}) {
  return buildMacWord(MacWordSpec{.text = text, .version5 = version5, .flagRuns = flagRuns, .byteRuns = byteRuns, .tail = tail});
}

// A Word for the Macintosh 3.0 document saved in full: the FE34h header,
// 128-byte property pages (a character page of flag runs, a paragraph page
// of modifier runs) and one section with its modifiers.
inline std::string buildMacWord3(const std::string& text,
                                 const std::vector<std::tuple<uint32_t, uint32_t, uint8_t>>& flagRuns,
                                 const std::vector<std::tuple<uint32_t, uint32_t, std::string>>& paraRuns,
                                 const std::string& sectionModifiers) {
  std::string b(256, '\0');
  const auto put16 = [](std::string& to, size_t at, uint16_t v) {
    to[at] = static_cast<char>(v >> 8);
    to[at + 1] = static_cast<char>(v & 0xFF);
  };
  const auto put32 = [&](std::string& to, size_t at, uint32_t v) {
    put16(to, at, static_cast<uint16_t>(v >> 16));
    put16(to, at + 2, static_cast<uint16_t>(v));
  };
  put16(b, 0, 0xFE34);
  put32(b, 120, 256);
  put32(b, 124, static_cast<uint32_t>(text.size() + 1));
  b += text + "\r";
  // runs: from, to, property bytes; paragraph lengths count words.
  const auto addPage = [&](const std::vector<std::tuple<uint32_t, uint32_t, std::string>>& runs, bool paragraph,
                           size_t binsAt) {
    b.resize((b.size() + 127) / 128 * 128, '\0');
    const uint32_t pageNumber = static_cast<uint32_t>(b.size() / 128);
    std::string page(128, '\0');
    for (size_t i = 0; i < runs.size(); ++i) put32(page, 4 * i, 256 + std::get<0>(runs[i]));
    put32(page, 4 * runs.size(), 256 + std::get<1>(runs.back()));
    size_t property = 127;
    for (size_t i = 0; i < runs.size(); ++i) {
      std::string bytes = std::get<2>(runs[i]);
      if (paragraph && bytes.size() % 2 != 0) bytes.push_back(0);
      property = (property - bytes.size() - 1) & ~size_t{1};
      page[property] = static_cast<char>(paragraph ? bytes.size() / 2 : bytes.size());
      page.replace(property + 1, bytes.size(), bytes);
      page[4 * (runs.size() + 1) + i] = static_cast<char>(property / 2);
    }
    page[127] = static_cast<char>(runs.size());
    b += page;
    put32(b, binsAt, static_cast<uint32_t>(b.size()));
    put16(b, binsAt + 4, 10);
    std::string bins(10, '\0');
    put32(bins, 0, 256 + std::get<0>(runs.front()));
    put32(bins, 4, 256 + std::get<1>(runs.back()));
    put16(bins, 8, static_cast<uint16_t>(pageNumber));
    b += bins;
  };
  std::vector<std::tuple<uint32_t, uint32_t, std::string>> charRuns;
  for (const auto& [from, to, flags] : flagRuns) charRuns.emplace_back(from, to, std::string(1, static_cast<char>(flags)));
  if (!charRuns.empty()) addPage(charRuns, false, 84);
  if (!paraRuns.empty()) addPage(paraRuns, true, 90);
  const uint32_t modifiersAt = static_cast<uint32_t>(b.size());
  b.push_back(static_cast<char>(sectionModifiers.size()));
  b += sectionModifiers;
  std::string sections(14, '\0');
  put32(sections, 4, static_cast<uint32_t>(text.size() + 1));
  put32(sections, 10, modifiersAt);
  put32(b, 54, static_cast<uint32_t>(b.size()));
  put16(b, 58, static_cast<uint16_t>(sections.size()));
  b += sections;
  return b;
}

// The test kit's documents: a version 1 and a version 2 document with a
// note, an annotation and a summary, the fast-saved twin, a styled document
// with sections, a head and a table, and Macintosh 3.0, 4.0 and 5.0 documents
// (one with a head and a foot).
struct KitDocument {
  std::string name;
  std::string bytes;
  bool mac = false;
};

inline std::vector<KitDocument> kitDocuments() {
  const std::string text = "A Word document of the test kit.\r\nIts second paragraph\x02 with a note\x05.\r";
  WinWordSpec two{.text = text,
                  .fonts = {"Times New Roman", "Arial"},
                  .footnotes = {{static_cast<uint32_t>(text.find('\x02')), "The note's text."}},
                  .annotations = {{static_cast<uint32_t>(text.find('\x05')), "A remark."}},
                  .strings = {"", "KIT.DOT", "A kit document", "", "", "", "The kit"},
                  .runs = {{0, 6, 1}, {6, 15, 2}, {15, static_cast<uint32_t>(text.size()), 0}}};
  WinWordSpec one = two;
  one.version = 1;
  WinWordSpec fast = two;
  fast.fastSaved = true;
  fast.runs.clear();  // the kit's runs are for the text in one piece
  // Styles, two sections (the second in two columns with a head), a table.
  const auto b = [](std::initializer_list<int> v) {
    std::string out;
    for (int x : v) out.push_back(static_cast<char>(x));
    return out;
  };
  const std::string layout = b({0, 0, 0, 0, 0, 0, 0});
  const std::string cells = b({154, 27, 0, 2, 0, 0, 0x40, 0x0B, 0x80, 0x16}) + std::string(20, '\0');
  const std::string styledText = "A heading\rA quotation, centred.\r" "one\x07" "two\x07" "\x07" "\fIn columns: the second section holds two of them, and a head"
      " above them that antiword does not show. A second sentence runs on to fill the first column's lines, and a"
      " third one with \x93quotes\x94, a caf\xE9 and a hard\xA0space follows it.\rThe last paragraph ends the document.\r";
  const auto at = [&](const char* piece) { return static_cast<uint32_t>(styledText.find(piece)); };
  const uint32_t end = static_cast<uint32_t>(styledText.size());
  WinWordSpec styled{
      .text = styledText,
      .fonts = {"Times New Roman", "Arial"},
      .charRuns = {{0, 2, ""}, {2, 9, b({1, 0, 6, 0, 1, 0, 28, 0})}, {9, end, ""}},
      .paraRuns = {{0, at("A q"), b({254}) + layout.substr(1)},
                   {at("A q"), at("one"), b({1}) + layout.substr(1) + b({5, 1})},
                   {at("one"), at("two"), layout + b({24, 1})},
                   {at("two"), at("\x07\f"), layout + b({24, 1})},
                   {at("\x07\f"), at("\f"), layout + b({24, 1, 25, 1}) + cells},
                   {at("\f"), end, layout}},
      .styleSheet = buildStyleSheet(0, {{.name = "", .characters = "", .paragraph = layout, .base = 222},
                                        {.name = "Quote", .characters = b({2, 0, 4, 0, 0, 0, 24, 0}),
                                         .paragraph = b({1}) + layout.substr(1), .base = 0}}),
      .sections = {{0, ""}, {at("In"), b({119, 1, 0, 120, 0xD0, 0x02, 128, 2})}},
      .heads = {"The head of the columns\r"}};
  return {{"STYLED.DOC", buildWinWord(styled)},
          {"WINWORD2.DOC", buildWinWord(two)},
          {"WINWORD1.DOC", buildWinWord(one)},
          {"FASTSAVE.DOC", buildWinWord(fast)},
          {"MACWORD3", buildMacWord3("A Word for the Macintosh 3.0 document in two columns.", {{0, 6, 0x80}, {6, 52, 0}},
                                     {{0, 52, std::string(7, '\0') + "\x05\x01"}}, std::string("\x38\x00\x01", 3)),
           true},
          {"MACWORD4", buildMacWord("A Word for the Macintosh 4.0 document.\r"), true},
          {"MACWORD5", buildMacWord("A Word for the Macintosh 5.0 document.\r", true), true},
          {"MACHEADS",
           buildMacWord({.text = "A Word for the Macintosh 5.0 document with a head and a foot on every page.\r",
                         .version5 = true,
                         .heads = {"The head of every page\r", "Its foot, page one\r"},
                         .sections = {{0, std::string("\x83\x02\xD0\x84\x02\xD0", 6)}}}),
           true}};
}

}  // namespace vxr::conv::ms::test
