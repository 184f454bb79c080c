/*
 * Builds sample documents of three DOS word-processor formats in memory, byte by byte. The small
 * fixtures fill in a description (text, patched fields, records) and pass it to their format's
 * builder; the large ones repeat a paragraph up to a requested size and use the same builders. The
 * fixture lists hand out builder functions, not finished bytes. Where a format holds pointers, its
 * builder works out counts and positions before it writes the tables that hold them. Lengths and
 * positions are stored in one or two bytes, so callers must stay within what those hold.
 */
#include "convert/doswp/tests/dosdocs_builder.h"

#include <algorithm>

namespace vxr::conv::doswp::test {

namespace {

// Overwrites in place and moves nothing behind it. A write past the end first grows the string
// with zeros, so a field outside its record makes that record longer.
void put(std::string& bytes, size_t at, const std::string& what) {
  if (bytes.size() < at + what.size()) bytes.resize(at + what.size(), '\0');
  bytes.replace(at, what.size(), what);
}

}  // namespace

// The version decides the bytes before the ruler: '4' has the spacing only, '6' has spacing,
// columns and pitch, and other versions have spacing and columns.
std::string officeWriterFormatLine(char version, const std::string& ruler, char spacing, char columns,
                                   uint8_t pitch) {
  std::string line = "\xB3";
  line += spacing;
  if (version != '4') line += columns;
  if (version == '6') line += static_cast<char>(pitch);
  return line + ruler + "\x11";
}

// The first 1536 bytes are three areas of 512: fields, head and foot; the body's own format line
// starts right behind them. The fields go in before the head and foot, so they must end below 512
// or the areas overwrite them.
std::string officeWriterDocument(const OfficeWriterDoc& doc) {
  std::string bytes(1536, ' ');
  put(bytes, 0, std::string(1, doc.version) + ".0");
  for (const auto& [at, what] : doc.fields) put(bytes, at, what);
  const std::string areaRuler = std::string(60, '-');
  const std::string head = officeWriterFormatLine(doc.version, areaRuler) + doc.head + "\xDE";
  const std::string foot = officeWriterFormatLine(doc.version, areaRuler) + doc.foot + "\xDE";
  put(bytes, 512, std::string(512, '\0'));
  // A head longer than its area is cut at 512 bytes, and its closing DEh is lost with the rest.
  // The foot is cut the same way.
  put(bytes, 512, head.substr(0, 512));
  put(bytes, 1024, std::string(512, '\0'));
  put(bytes, 1024, foot.substr(0, 512));
  bytes += officeWriterFormatLine(doc.version, doc.ruler) + doc.body;
  // Notes stand behind a single D0h, each as B8h, its number from 1 and its text. The body's mark
  // uses the same form, so B8h and "1" in the text belong to the first note.
  if (!doc.notes.empty()) {
    bytes += '\xD0';
    for (size_t i = 0; i < doc.notes.size(); ++i) bytes += "\xB8" + std::to_string(i + 1) + doc.notes[i];
  }
  return bytes + "\xDE";
}

namespace {

std::string letter50() {
  OfficeWriterDoc d;
  d.head = "Quarterly \x13report\x13\x04";
  d.foot = "Page #";
  d.body =
      "Dear reader,\x11\x11"
      "This letter is long enough to be wrapped by the reader itself at the right margin of its "
      "format line, \xFEtwice\xFE over, before the paragraph ends.\xB8" "1\x11"
      "Signed on &date.\x11"
      "Centred title\x04"
      "Second page text\x7F"
      "Last words.\x11";
  // The literal is split because a hex escape takes in every hex digit after it, and the b of
  // "bold" would become part of the 13h before it.
  d.notes = {"A note with \x13" "bold\x13 text.\x11"};
  d.fields = {{3, "LETTER"}, {487, "B"}};
  return officeWriterDocument(d);
}

std::string plain40() {
  OfficeWriterDoc d;
  d.version = '4';
  d.ruler = "-----\x10-----\x10" + std::string(30, '-');
  d.body = "one\x10two\x10three\x11\x15" "four\x11";
  d.fields = {{277, "60"}, {284, " 4"}};
  return officeWriterDocument(d);
}

// Two format lines inside the body change the layout midway: the first has a ruler of two
// bracketed spans, with DFh between their texts, and the second returns to one plain span.
std::string layout60() {
  OfficeWriterDoc d;
  d.version = '6';
  d.body = "Version six text in one paragraph.\x11" +
           officeWriterFormatLine('6', "[----------]--[----------]", 'Q', 'N') +
           "Left column\xDFRight column\x11" + officeWriterFormatLine('6', std::string(50, '-')) + "After.\x11";
  d.fields = {{370, "11000"}, {375, " 1000"}, {380, "  500"}, {413, "6"}};
  return officeWriterDocument(d);
}

// MultiMate: a format line, then paragraphs ended by AEh.
const std::string MM_FORMAT = "\xB3" "1" + std::string(9, '-') + "\xAF" + std::string(9, '-') + "\xAF" +
                              std::string(50, '-') + "\xAE";

// The loop takes page one past 700 bytes, more than the 510 text bytes of a block, so the fixture
// has a page that runs over two linked blocks.
std::string twoPage() {
  MultiMateDoc d;
  std::string first = MM_FORMAT + "\xD7" "Kit head\xD7" "Dear reader,\xAE\xAE";
  while (first.size() < 700)
    first += "This paragraph is long enough to be wrapped by the reader at the right margin of "
             "its format line, in \xB2" "bold\xB2 and \xFF\x01underlined\xFF\x03 words.\xAE";
  // The length 18 is given because the last byte is zero, which would otherwise end the literal.
  // The bytes 01 00 are the number multiMateNotes writes for its first note.
  first += std::string("A note follows\xFF\x11\x01\x00", 18) + " here. Dated &DATE& on page &PAGE&.\xAE";
  d.pages = {first, "Second page: one\xAF" "two\xAF" "three.\xAE" "\x13IX index;entry\x13" "End.\xAE"};
  d.summary = {{428, le16(1)}, {434, le16(66)}, {451, "\x06"}, {465, le16(1)}, {483, "\x37"}, {450, "\x06"}};
  return multiMateDocument(d);
}

std::string twoPageNotes() {
  // Attributes run beside the characters: 01 falls on the U and 03 on the blank after "Under". The
  // characters beyond them get zero.
  return multiMateNotes(0, {{"Under the line.", std::string(1, '\x01') + std::string(4, '\x00') + std::string(1, '\x03')}});
}

std::string advantage() {
  MultiMateDoc d;
  d.variant = 3;
  d.pages = {MM_FORMAT + "Advantage II text with a tab\xAF" "and a centred line:\xAE\x1D" "Title\xAE" "Last.\xAE"};
  return multiMateDocument(d);
}

// Samna: set-up, tables, the body and its end, then the records the
// tables point at (each run of paragraphs ended by a filler).
SamnaParagraph plainParagraph(const std::string& text, uint8_t ruler = 0) {
  // Rulers count from 1, so with two in the set-up the values are 1 and 2, and 0 picks neither.
  // The runs stay empty, which samnaParagraph turns into one plain run.
  SamnaParagraph p;
  p.header[0] = ruler;
  p.text = text;
  return p;
}

std::string report() {
  const std::string one = samnaRuler("L" + std::string(9, ' ') + "T" + std::string(9, ' ') + "N" + std::string(40, ' ') + "R");
  const std::string two = samnaRuler("L" + std::string(28, ' ') + "RL" + std::string(28, ' ') + "R");
  SamnaParagraph bold;
  bold.text = "A report with bold words and a tab\x1Ahere.";
  // The runs must add up to the text: 14 characters before "bold", 4 for the word, and the
  // remaining size less 18.
  bold.runs = {{0, 14}, {64, 4}, {0, static_cast<uint16_t>(bold.text.size() - 18)}};
  // The three bytes after 9Fh repeat the reference in the type 7 row below, which ties the mark to
  // its note.
  SamnaParagraph note = plainParagraph(std::string("A note follows\x9F\x01\x00\x01 here.", 24));
  SamnaParagraph page = plainParagraph("Page ");
  page.text += "#";
  page.runs = {{0, 5}, {1, 1}};
  SamnaParagraph left = plainParagraph("Left column text.", 2);
  SamnaParagraph right = plainParagraph("Right column text.");
  right.header[2] = 0x10;  // break before: the next column
  SamnaParagraph after = plainParagraph("After the columns.\x11", 1);
  // The last number in a table row is an index into this list: 13, 15 and 17. A record added or
  // removed ahead of those shifts them, and the rows must change with it.
  const std::vector<SamnaRecord> records = {
      {3, samnaSetUp({one, two}), {}},
      {8, "", {{0, 0, "", 13}}},
      {9, "", {{0, 0, "", 15}}},
      {7, "", {{0, 0, std::string("\x01\x00\x01", 3), 17}}},
      {254, "", {}},
      {1, samnaParagraph(plainParagraph("Samna report", 1)), {}},
      {1, samnaParagraph(bold), {}},
      {2, std::string(20, 'x'), {}},
      {1, samnaParagraph(note), {}},
      {1, samnaParagraph(left), {}},
      {1, samnaParagraph(right), {}},
      /* 11 */ {1, samnaParagraph(after), {}},
      {255, "", {}},
      /* 13: the head */ {1, samnaParagraph(plainParagraph("Running head")), {}},
      {2, "", {}},
      /* 15: the foot */ {1, samnaParagraph(page), {}},
      {2, "", {}},
      /* 17: the note */ {1, samnaParagraph(plainParagraph("The note's text.")), {}},
      {2, "", {}},
  };
  return samnaDocument(3, records);
}

std::string plus() {
  SamnaParagraph ends = plainParagraph("Ends with a hard line end.\x11");
  return samnaDocument(16, {{3, samnaSetUp({samnaRuler("L" + std::string(60, ' ') + "R")}), {}},
                            {254, "", {}},
                            {1, samnaParagraph(plainParagraph("Samna Word IV Plus.", 1)), {}},
                            {1, samnaParagraph(ends), {}},
                            {255, "", {}}});
}

}  // namespace

// The list is built on the first call and lives until the program ends, so callers may keep
// references to it.
const std::vector<DosFixture>& samnaFixtures() {
  static const std::vector<DosFixture> fixtures = {{"REPORT.SAM", &report, {}}, {"PLUS.SAM", &plus, {}}};
  return fixtures;
}

std::string largeSamnaDocument(size_t size) {
  SamnaParagraph p;
  p.text = "A paragraph of the benchmark with bold words in it and a tab\x1Ahere, long enough to fill a few lines of "
           "the view as the output pass lays it out.";
  p.runs = {{0, 30}, {64, 4}, {0, static_cast<uint16_t>(p.text.size() - 34)}};
  const std::string body = samnaParagraph(p);
  std::vector<SamnaRecord> records = {{3, samnaSetUp({samnaRuler("L" + std::string(60, ' ') + "R")}), {}},
                                      {254, "", {}}};
  // The 6 is what samnaDocument adds around each body: four bytes before it and two after. The
  // result passes `size` by the last paragraph, the other records and the block maps.
  for (size_t total = 0; total < size; total += body.size() + 6) records.push_back({1, body, {}});
  records.push_back({255, "", {}});
  return samnaDocument(3, records);
}

const std::vector<DosFixture>& multiMateFixtures() {
  static const std::vector<DosFixture> fixtures = {{"TWOPAGE.DOC", &twoPage, {{"TWOPAGE.FNT", &twoPageNotes}}},
                                                   {"ADVANT.DOC", &advantage, {}}};
  return fixtures;
}

// Variant 3 is used because its tables hold block numbers as words, where the others have one
// byte. Growth stops at 255 pages, so a request above about 4.6 million bytes gives a shorter
// document.
std::string largeMultiMateDocument(size_t size) {
  MultiMateDoc d;
  d.variant = 3;
  const std::string paragraph =
      "A paragraph of the benchmark, long enough to wrap at the right margin a few times over, with "
      "\xB2" "bold\xB2 and \xFF\x01underlined\xFF\x03 words in it and a tab\xAFhere.\xAE";
  // Pages of 36 blocks; the link tables hold 9435 blocks (about 4.8 MB).
  for (size_t total = 0; total < size && d.pages.size() < 255;) {
    // Each page starts with its own format line and stays below 36 * 510 bytes, so it never needs
    // a 37th block.
    std::string page = MM_FORMAT;
    while (page.size() + paragraph.size() < 36 * 510) page += paragraph;
    total += page.size();
    d.pages.push_back(page);
  }
  return multiMateDocument(d);
}

const std::vector<DosFixture>& officeWriterFixtures() {
  static const std::vector<DosFixture> fixtures = {
      {"LETTER50.OW", &letter50, {}}, {"PLAIN40.OW", &plain40, {}}, {"LAYOUT60.OW", &layout60, {}}};
  return fixtures;
}

std::string le16(uint16_t value) {
  return std::string{static_cast<char>(value & 0xFF), static_cast<char>(value >> 8)};
}

std::string multiMateDocument(const MultiMateDoc& doc) {
  constexpr size_t RECORD = 512, TEXT = 510;
  std::string summary(RECORD, '\0');
  put(summary, 0, "Kit doc             ");
  put(summary, 10, "  ");
  put(summary, 510, std::string(1, '\x01'));
  if (doc.variant >= 2) put(summary, 420, "\x07");
  if (doc.variant == 3) put(summary, 511, "\x03");
  // The caller's fields go in last and so win over the defaults above. They must end within the
  // 512 bytes, or every record behind the summary moves.
  for (const auto& [at, what] : doc.summary) put(summary, at, what);
  size_t blockCount = 0;
  for (const std::string& page : doc.pages) blockCount += std::max<size_t>((page.size() + TEXT - 1) / TEXT, 1);
  // Variant 3: index records from record 1, then the link records, then the blocks.
  const size_t indexRecords = doc.variant == 3 ? doc.pages.size() / 254 + 1 : 0;
  // Links are indexed by record number, so the table must also cover the summary, the index and
  // its own records. With one index record and 255 blocks, one link record falls short (258 > 255)
  // and two are enough (259 <= 510).
  size_t linkRecords = 0;
  if (doc.variant == 3)
    while (linkRecords * 255 < 1 + indexRecords + linkRecords + blockCount) ++linkRecords;
  const size_t firstBlock = doc.variant == 3 ? 1 + indexRecords + linkRecords : 2;
  std::vector<std::string> blocks;
  std::vector<uint16_t> firsts, links(doc.variant == 3 ? linkRecords * 255 : 256, 0);
  for (const std::string& page : doc.pages) {
    firsts.push_back(static_cast<uint16_t>(firstBlock + blocks.size()));
    // An empty page still goes round once and gets a block of zeros, which agrees with the minimum
    // of one in `blockCount`.
    for (size_t at = 0; at < std::max<size_t>(page.size(), 1); at += TEXT) {
      std::string block = page.substr(at, TEXT);
      block.resize(TEXT, '\0');
      const size_t number = firstBlock + blocks.size();
      const bool last = at + TEXT >= page.size();
      // A link names the page's next block, and 1 ends the chain, which is free for this because
      // text blocks start at 2 or later. A page of 700 bytes at block 2 gives links[2] = 3 and
      // links[3] = 1.
      if (number < links.size()) links[number] = static_cast<uint16_t>(last ? 1 : number + 1);
      blocks.push_back(std::string(2, '\0') + block);
    }
  }
  std::string bytes = summary;
  if (doc.variant == 3) {
    firsts.push_back(0xFFFF);
    for (size_t r = 0; r < indexRecords; ++r) {
      std::string index(RECORD, '\0');
      for (size_t n = 0; n < 254 && r * 254 + n < firsts.size(); ++n) put(index, 2 * n, le16(firsts[r * 254 + n]));
      // Index record r is record 1 + r of the file, so the next one is 2 + r. The last holds FFFFh
      // instead.
      put(index, 508, le16(r + 1 < indexRecords ? static_cast<uint16_t>(2 + r) : 0xFFFF));
      if (r == 0) put(index, 510, le16(static_cast<uint16_t>(1 + indexRecords)));
      bytes += index;
    }
    for (size_t r = 0; r < linkRecords; ++r) {
      std::string linkRecord(RECORD, '\0');
      for (size_t n = 0; n < 255; ++n) put(linkRecord, 2 * n, le16(links[r * 255 + n]));
      put(linkRecord, 510, le16(r + 1 < linkRecords ? static_cast<uint16_t>(2 + indexRecords + r) : 0xFFFF));
      bytes += linkRecord;
    }
  } else {
    // The other variants have one table record: 256 bytes of first blocks, then 256 bytes of
    // links. Every number is a single byte, so block numbers must stay below 256.
    std::string table(RECORD, '\0');
    for (size_t n = 0; n < firsts.size() && n < 255; ++n) table[n] = static_cast<char>(firsts[n]);
    for (size_t n = 0; n < 256; ++n) table[256 + n] = static_cast<char>(links[n]);
    bytes += table;
  }
  for (const std::string& block : blocks) bytes += block;
  return bytes;
}

// Entries are 14 bytes from offset 4, which leaves room for 130 notes in the smaller header and
// 256 in the larger. The texts must start right at the header's end.
std::string multiMateNotes(int variant, const std::vector<std::pair<std::string, std::string>>& notes) {
  const size_t header = variant == 0 ? 1824 : 3588;
  std::string bytes(header, '\0');
  std::string texts;
  for (size_t n = 0; n < notes.size(); ++n) {
    const auto& [characters, attributes] = notes[n];
    // The text offset counts bytes but the length counts characters, and each character takes two
    // bytes with its attribute. After a first note of 15 characters, the second starts at 30.
    std::string entry = le16(1) + le16(static_cast<uint16_t>(n + 1)) + std::string(4, '\0') +
                        le16(static_cast<uint16_t>(texts.size())) + le16(0) +
                        le16(static_cast<uint16_t>(characters.size()));
    put(bytes, 4 + 14 * n, entry);
    for (size_t i = 0; i < characters.size(); ++i) {
      texts += characters[i];
      texts += i < attributes.size() ? attributes[i] : '\0';
    }
  }
  return bytes + texts;
}

std::string samnaParagraph(const SamnaParagraph& p) {
  std::string body(p.header.begin(), p.header.end());
  body += le16(static_cast<uint16_t>(p.text.size())) + p.text;
  std::vector<std::pair<uint16_t, uint16_t>> runs = p.runs;
  // Without runs the whole text becomes one run of attribute 0, so even an empty text has a run,
  // of length 0.
  if (runs.empty()) runs.emplace_back(0, static_cast<uint16_t>(p.text.size()));
  body += le16(static_cast<uint16_t>(runs.size()));
  for (const auto& [attribute, length] : runs) body += le16(attribute) + le16(length);
  return body;
}

std::string samnaRuler(const std::string& stops, uint8_t top, uint8_t bottom, uint8_t spacing, uint8_t pitch) {
  return std::string{static_cast<char>(top), static_cast<char>(bottom), static_cast<char>(spacing),
                     static_cast<char>(pitch), static_cast<char>(stops.size())} +
         stops;
}

std::string samnaSetUp(const std::vector<std::string>& rulers, const std::string& block) {
  std::string body(1, static_cast<char>(rulers.size()));
  for (const std::string& r : rulers) body += r;
  // Six default bytes and 30 zeros make the 36-byte block: two-line spacing, pitch 10, margins at
  // columns 10 and 75, one inch at top and bottom. A shorter `block` replaces only the leading
  // bytes.
  std::string setup = "\x08\x50\x0A\x4B\x08\x08" + std::string(30, '\0');
  put(setup, 0, block.substr(0, 36));
  return body + setup.substr(0, 36);
}

// Works in two passes, because tables point at records further on: all the start offsets are
// summed first, and then the bytes are written. A record with rows ignores its `body`.
std::string samnaDocument(uint16_t version, const std::vector<SamnaRecord>& records) {
  constexpr size_t BLOCK = 512, GROUP = 254, MAPPED = 253;
  // Where each record starts in the stream: tables have a known size.
  std::vector<size_t> at;
  size_t offset = 0;
  for (const SamnaRecord& r : records) {
    at.push_back(offset);
    offset += 6 + (r.rows.empty() ? r.body.size() : 7 * r.rows.size());
  }
  std::string stream;
  for (const SamnaRecord& r : records) {
    std::string body = r.body;
    if (!r.rows.empty()) {
      body.clear();
      for (const SamnaRow& row : r.rows) {
        const size_t p = at[row.record];
        body += r.type == 7 ? (row.reference + std::string(3, '\0')).substr(0, 3)
                            : le16(row.page) + std::string(1, static_cast<char>(row.kind));
        // A position is split into logical block and offset, so 1300 becomes block 2, offset 276.
        // It counts in the record stream, without the map blocks.
        body += le16(static_cast<uint16_t>(p / BLOCK)) + le16(static_cast<uint16_t>(p % BLOCK));
      }
    }
    // The length word counts the body and the two zeros after it, but not the four bytes in front.
    // It must agree with the 6 added in the first pass, or the table positions go wrong.
    stream += "\xF5" + std::string(1, static_cast<char>(r.type)) + le16(static_cast<uint16_t>(body.size() + 2)) +
              body + std::string(2, '\0');
  }
  const size_t blocks = std::max<size_t>((stream.size() + BLOCK - 1) / BLOCK, 1);
  stream.resize(blocks * BLOCK, '\0');
  const size_t groups = (blocks + MAPPED - 1) / MAPPED;
  // Each group is a map block and up to 253 data blocks, and only the last may be short. 300 data
  // blocks make two groups: 254 blocks, then a map and 47, or 302 in all.
  std::string bytes((groups - 1) * GROUP * BLOCK + (1 + (blocks - (groups - 1) * MAPPED)) * BLOCK, '\0');
  for (size_t g = 0; g < groups; ++g) {
    std::string map = le16(0x531A) + le16(0) + le16(version);
    for (size_t k = 0; k < MAPPED; ++k) {
      const size_t logical = g * MAPPED + k;
      map += le16(logical < blocks ? static_cast<uint16_t>(g * GROUP + 1 + k) : 0);
    }
    put(bytes, g * GROUP * BLOCK, map);
  }
  // Places the blocks by the same rule as the map entries, and the two must change together:
  // logical block 253 is the first of the second group and lands in block 255 of the file.
  for (size_t b = 0; b < blocks; ++b)
    put(bytes, ((b / MAPPED) * GROUP + 1 + b % MAPPED) * BLOCK, stream.substr(b * BLOCK, BLOCK));
  return bytes;
}

std::vector<const std::vector<DosFixture>*> allDosFixtures() {
  return {&officeWriterFixtures(), &multiMateFixtures(), &samnaFixtures()};
}

std::string largeOfficeWriterDocument(size_t size) {
  OfficeWriterDoc d;
  const std::string paragraph =
      "A paragraph of the benchmark, long enough to wrap at the right margin a few times over, with "
      "\x13" "bold\x13 and \xFEunderlined\xFE words in it and a tab\x10here.\x11";
  d.body.reserve(size + paragraph.size());
  while (d.body.size() < size) d.body += paragraph;
  return officeWriterDocument(d);
}

}  // namespace vxr::conv::doswp::test
